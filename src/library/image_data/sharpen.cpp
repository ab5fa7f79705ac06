#include "library/image_data/sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pinnacove::icons::image_data {

std::vector<float> GaussianKernel(float sigma) {
    if (!(sigma > 0.0f) || !std::isfinite(sigma)) return {1.0f};
    const auto radius = static_cast<std::int32_t>(std::ceil(3.0f * sigma));
    std::vector<float> kernel(static_cast<std::size_t>(radius) * 2 + 1);
    double sum = 0.0;
    for (std::int32_t k = -radius; k <= radius; ++k) {
        const double w = std::exp(-(static_cast<double>(k) * k) / (2.0 * sigma * sigma));
        kernel[static_cast<std::size_t>(k + radius)] = static_cast<float>(w);
        sum += w;
    }
    for (float& w : kernel) w = static_cast<float>(w / sum);
    return kernel;
}

std::vector<std::uint8_t> GaussianBlurRgba8(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                                            float sigma) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return {};
    const std::vector<float> kernel = GaussianKernel(sigma);
    const auto radius = static_cast<std::int32_t>(kernel.size() / 2);
    const auto w = static_cast<std::size_t>(width);

    // Horizontal pass into floats, then the vertical one; edge pixels repeat.
    std::vector<float> middle(rgba.size());
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        float* out = middle.data() + static_cast<std::size_t>(y) * w * 4;
        for (std::int32_t x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::int32_t k = -radius; k <= radius; ++k) {
                const std::size_t sx = static_cast<std::size_t>(std::clamp(x + k, 0, width - 1));
                const float weight = kernel[static_cast<std::size_t>(k + radius)];
                for (int c = 0; c < 4; ++c) sum[c] += weight * row[sx * 4 + c];
            }
            for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(x) * 4 + c] = sum[c];
        }
    }
    std::vector<std::uint8_t> blurred(rgba.size());
    std::vector<float> sum(w * 4);
    for (std::int32_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::int32_t k = -radius; k <= radius; ++k) {
            const std::size_t sy = static_cast<std::size_t>(std::clamp(y + k, 0, height - 1));
            const float weight = kernel[static_cast<std::size_t>(k + radius)];
            const float* row = middle.data() + sy * w * 4;
            for (std::size_t i = 0; i < w * 4; ++i) sum[i] += weight * row[i];
        }
        std::uint8_t* out = blurred.data() + static_cast<std::size_t>(y) * w * 4;
        for (std::size_t i = 0; i < w * 4; ++i)
            out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return blurred;
}

void UnsharpMaskRgba8(std::span<std::uint8_t> rgba, std::int32_t width, std::int32_t height, float sigma,
                      std::int32_t threshold) {
    const std::vector<std::uint8_t> blurred = GaussianBlurRgba8(rgba, width, height, sigma);
    if (blurred.size() != rgba.size()) return;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const int c = rgba[i];
        const int b = blurred[i];
        if (std::abs(c - b) > threshold) rgba[i] = static_cast<std::uint8_t>(std::clamp(2 * c - b, 0, 255));
    }
}

}  // namespace pinnacove::icons::image_data
