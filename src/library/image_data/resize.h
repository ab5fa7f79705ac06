#pragma once
// Fitting a picture into a square: the size rule (aspect kept, rounded half away from zero,
// at least 1) and a separable Lanczos resampler with three lobes that keeps the picture's
// channels and bit depth.
#include <cstdint>
#include <utility>

#include "library/image_data/image.h"

namespace pinnacove::icons::image_data {

// The size a width x height picture gets when fitted inside edge x edge (edge at least 1).
std::pair<std::int32_t, std::int32_t> FitSize(std::int32_t width, std::int32_t height, std::int32_t edge);

// The picture scaled to width x height with a three-lobe Lanczos filter (no premultiplying).
Image ResizeLanczos3(const Image& source, std::int32_t width, std::int32_t height);

// The picture fitted inside edge x edge; a picture already edge x edge is returned as it is.
Image FitInto(const Image& source, std::int32_t edge);

}  // namespace pinnacove::icons::image_data
