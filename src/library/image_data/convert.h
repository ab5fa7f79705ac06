#pragma once
// Any Image layout as 8-bit straight RGBA: grey spreads to the three colours, a missing alpha
// is opaque, 16-bit samples are rounded to 8 bits. For measuring and filtering a picture
// without touching the Image that keeps its own layout.
#include <cstdint>
#include <vector>

#include "library/image_data/image.h"

namespace pinnacove::icons::image_data {

// width x height x 4 bytes, rows top to bottom; empty for an invalid Image.
std::vector<std::uint8_t> ToRgba8(const Image& image);

// An 8-bit RGBA Image holding the given samples.
Image Rgba8Image(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> rgba);

}  // namespace pinnacove::icons::image_data
