#pragma once
// Writing PNG files into memory with libpng: fast compression and adaptive per-row filters.
// 8-bit RGBA for shell icons; any Image (grey, grey and alpha, RGB, RGBA at 8 or 16 bits)
// for fitted pictures, written in its own colour type and depth.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/image_data/image.h"

namespace pinnacove::icons::image_data {

// Nothing when width or height is zero, the byte count is not width x height x 4, or the
// encoder fails.
std::optional<std::vector<std::uint8_t>> EncodePngRgba8(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                        std::uint32_t height);
std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image);

// "data:image/png;base64,..." of RGBA bytes, or nothing under the rules of EncodePngRgba8.
std::optional<std::string> RgbaToPngDataUri(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height);

}  // namespace pinnacove::icons::image_data
