#pragma once
// The measurements by which icon pictures are judged: whether a picture shows anything, how
// it ranks by size and shape, and how much detail it has (which sets how hard it is
// sharpened). Each reads a sparse grid of pixels, at most about 256 along a side.
#include <cstdint>
#include <span>

#include "library/image_data/image.h"

namespace pinnacove::web_images {

// max(1, longer side >> 7): the distance between sampled pixels.
std::int32_t SampleStep(std::int32_t width, std::int32_t height);

// Some pixel of the grid x, y = 0, step, 2 step, ... has alpha (as 8 bits) above 15. A picture
// without alpha is opaque; one with a side of 0 has no samples and is invisible.
bool IsVisible(const icons::image_data::Image& image);

// 0, 1 or 2 from the sides: a strip (longer side at least 5 times the shorter) is 0; else one
// point each for a shorter side above 50 and a longer side above 100.
std::uint8_t SizeQuality(std::uint32_t minSide, std::uint32_t maxSide);

// minSide * 1000 / maxSide, rounded down; 0 when maxSide is 0.
std::uint16_t AspectPermille(std::uint32_t minSide, std::uint32_t maxSide);

// Mean absolute luma difference between the visible points of the grid x, y = step, 2 step,
// ... and their neighbours step to the left and step above, on 8-bit straight RGBA; 0 for a
// side below 2 or no visible point.
float DetailOf(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height);

struct SharpenSettings {
    float sigma = 0.0f;
    std::int32_t threshold = 0;
};

// Small or flat pictures are sharpened more: (1.2, 1) below a 65-pixel side or detail 6,
// (1.05, 1) below 129 or detail 14, else (0.9, 2).
SharpenSettings SharpenSettingsFor(std::uint32_t shorterSide, float detail);

}  // namespace pinnacove::web_images
