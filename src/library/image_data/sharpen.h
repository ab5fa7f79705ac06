#pragma once
// Unsharp masking of 8-bit RGBA: every channel (alpha too) is blurred with a Gaussian, and a
// sample moves away from its blurred value (2c - b, clamped) only where they differ by more
// than the threshold. The kernel reaches ceil(3 sigma) pixels each way and the picture's
// edge pixels are repeated beyond it; the blurred value is rounded to a whole sample before
// it is compared.
#include <cstdint>
#include <span>
#include <vector>

namespace pinnacove::icons::image_data {

// The normalised kernel, centre in the middle; one tap for a sigma that is not above 0.
std::vector<float> GaussianKernel(float sigma);

// Rounded Gaussian blur of width x height RGBA samples.
std::vector<std::uint8_t> GaussianBlurRgba8(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                                            float sigma);

// Sharpens in place; a span that is not width x height x 4 bytes is left as it is.
void UnsharpMaskRgba8(std::span<std::uint8_t> rgba, std::int32_t width, std::int32_t height, float sigma,
                      std::int32_t threshold);

}  // namespace pinnacove::icons::image_data
