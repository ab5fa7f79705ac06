#include "web_images/website_icons/icon_measure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pinnacove::web_images {

using icons::image_data::Image;

namespace {

// The alpha of one pixel as 8 bits; 255 for a layout without alpha.
std::uint8_t Alpha8(const Image& image, std::int32_t x, std::int32_t y) {
    if (image.channels != 2 && image.channels != 4) return 255;
    const std::size_t index =
        (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * image.channels + image.channels - 1;
    if (image.bitDepth == 16) {
        std::uint16_t value;
        std::memcpy(&value, image.pixels.data() + index * 2, 2);
        return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) * 255u + 32767u) / 65535u);
    }
    return image.pixels[index];
}

std::uint32_t Luma(const std::uint8_t* pixel) {
    return (77u * pixel[0] + 150u * pixel[1] + 29u * pixel[2]) >> 8;
}

}  // namespace

std::int32_t SampleStep(std::int32_t width, std::int32_t height) {
    return std::max<std::int32_t>(1, std::max(width, height) >> 7);
}

bool IsVisible(const Image& image) {
    if (!image.Valid()) return false;
    const std::int32_t step = SampleStep(image.width, image.height);
    for (std::int32_t y = 0; y < image.height; y += step)
        for (std::int32_t x = 0; x < image.width; x += step)
            if (Alpha8(image, x, y) > 15) return true;
    return false;
}

std::uint8_t SizeQuality(std::uint32_t minSide, std::uint32_t maxSide) {
    const std::uint64_t fiveTimes = std::min<std::uint64_t>(static_cast<std::uint64_t>(minSide) * 5, UINT32_MAX);
    if (maxSide >= fiveTimes) return 0;
    return static_cast<std::uint8_t>((minSide > 50 ? 1 : 0) + (maxSide > 100 ? 1 : 0));
}

std::uint16_t AspectPermille(std::uint32_t minSide, std::uint32_t maxSide) {
    if (maxSide == 0) return 0;
    return static_cast<std::uint16_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(minSide) * 1000 / maxSide, 1000));
}

float DetailOf(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
    if (width < 2 || height < 2 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return 0.0f;
    const std::int32_t step = SampleStep(width, height);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return rgba.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    };
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    for (std::int32_t y = step; y < height; y += step) {
        for (std::int32_t x = step; x < width; x += step) {
            const std::uint8_t* pixel = at(x, y);
            if (pixel[3] <= 15) continue;
            const auto luma = static_cast<std::int64_t>(Luma(pixel));
            sum += static_cast<std::uint64_t>(std::llabs(luma - static_cast<std::int64_t>(Luma(at(x - step, y)))) +
                                              std::llabs(luma - static_cast<std::int64_t>(Luma(at(x, y - step)))));
            count += 2;
        }
    }
    return count == 0 ? 0.0f : static_cast<float>(sum) / static_cast<float>(count);
}

SharpenSettings SharpenSettingsFor(std::uint32_t shorterSide, float detail) {
    if (shorterSide < 65 || detail < 6.0f) return {1.2f, 1};
    if (shorterSide < 129 || detail < 14.0f) return {1.05f, 1};
    return {0.9f, 2};
}

}  // namespace pinnacove::web_images
