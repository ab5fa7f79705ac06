#include "library/image_data/resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace pinnacove::icons::image_data {

namespace {

constexpr double kLobes = 3.0;

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double Lanczos3(double x) {
    if (std::abs(x) >= kLobes) return 0.0;
    return Sinc(x) * Sinc(x / kLobes);
}

std::int32_t RoundHalfAway(double value) {
    const double rounded = std::round(value);  // std::round rounds halves away from zero
    if (!(rounded >= 1.0)) return 1;
    if (rounded > static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

// For every output position along one axis: the first input index and its weights.
struct Taps {
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> count;
    std::vector<float> weights;  // `support` weights per output position
    std::int32_t support = 0;
};

Taps ComputeTaps(std::int32_t inSize, std::int32_t outSize) {
    const double ratio = static_cast<double>(inSize) / outSize;
    // Downscaling widens the filter so that every input pixel contributes.
    const double filterScale = std::max(1.0, ratio);
    const double radius = kLobes * filterScale;
    Taps taps;
    taps.support = static_cast<std::int32_t>(std::ceil(radius)) * 2 + 2;
    taps.first.resize(outSize);
    taps.count.resize(outSize);
    taps.weights.assign(static_cast<std::size_t>(outSize) * taps.support, 0.0f);
    for (std::int32_t o = 0; o < outSize; ++o) {
        const double center = (o + 0.5) * ratio;
        const auto left = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(center - radius)));
        const auto right = std::min<std::int32_t>(inSize, static_cast<std::int32_t>(std::ceil(center + radius)));
        const std::int32_t n = std::min(right - left, taps.support);
        double sum = 0.0;
        std::vector<double> w(static_cast<std::size_t>(std::max(n, 0)));
        for (std::int32_t k = 0; k < n; ++k) {
            w[k] = Lanczos3((left + k + 0.5 - center) / filterScale);
            sum += w[k];
        }
        taps.first[o] = left;
        taps.count[o] = n;
        for (std::int32_t k = 0; k < n; ++k)
            taps.weights[static_cast<std::size_t>(o) * taps.support + k] =
                static_cast<float>(sum != 0.0 ? w[k] / sum : 0.0);
    }
    return taps;
}

float ReadSample(const Image& image, std::size_t index) {
    if (image.bitDepth == 16) {
        std::uint16_t value;
        std::memcpy(&value, image.pixels.data() + index * 2, 2);
        return value;
    }
    return image.pixels[index];
}

}  // namespace

std::pair<std::int32_t, std::int32_t> FitSize(std::int32_t width, std::int32_t height, std::int32_t edge) {
    edge = std::max(edge, 1);
    if (width <= 0 || height <= 0) return {edge, edge};
    const double factor = std::min(static_cast<double>(edge) / width, static_cast<double>(edge) / height);
    return {RoundHalfAway(width * factor), RoundHalfAway(height * factor)};
}

Image ResizeLanczos3(const Image& source, std::int32_t width, std::int32_t height) {
    const std::size_t channels = source.channels;
    const Taps horizontal = ComputeTaps(source.width, width);
    const Taps vertical = ComputeTaps(source.height, height);

    // Horizontal pass into floats: source.height rows of `width` pixels.
    std::vector<float> middle(static_cast<std::size_t>(width) * source.height * channels);
    for (std::int32_t y = 0; y < source.height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                float sum = 0.0f;
                const float* w = &horizontal.weights[static_cast<std::size_t>(x) * horizontal.support];
                for (std::int32_t k = 0; k < horizontal.count[x]; ++k) {
                    const std::size_t index =
                        (static_cast<std::size_t>(y) * source.width + horizontal.first[x] + k) * channels + c;
                    sum += w[k] * ReadSample(source, index);
                }
                middle[(static_cast<std::size_t>(y) * width + x) * channels + c] = sum;
            }
        }
    }

    Image out;
    out.width = width;
    out.height = height;
    out.channels = source.channels;
    out.bitDepth = source.bitDepth;
    out.pixels.resize(out.RowBytes() * height);
    const float maxValue = source.bitDepth == 16 ? 65535.0f : 255.0f;
    for (std::int32_t y = 0; y < height; ++y) {
        const float* w = &vertical.weights[static_cast<std::size_t>(y) * vertical.support];
        for (std::int32_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < channels; ++c) {
                float sum = 0.0f;
                for (std::int32_t k = 0; k < vertical.count[y]; ++k) {
                    sum +=
                        w[k] * middle[((static_cast<std::size_t>(vertical.first[y]) + k) * width + x) * channels + c];
                }
                const float clamped = std::clamp(std::round(sum), 0.0f, maxValue);
                const std::size_t index = (static_cast<std::size_t>(y) * width + x) * channels + c;
                if (source.bitDepth == 16) {
                    const auto value = static_cast<std::uint16_t>(clamped);
                    std::memcpy(out.pixels.data() + index * 2, &value, 2);
                } else {
                    out.pixels[index] = static_cast<std::uint8_t>(clamped);
                }
            }
        }
    }
    return out;
}

Image FitInto(const Image& source, std::int32_t edge) {
    edge = std::max(edge, 1);
    if (source.width == edge && source.height == edge) return source;
    const auto [width, height] = FitSize(source.width, source.height, edge);
    return ResizeLanczos3(source, width, height);
}

}  // namespace pinnacove::icons::image_data
