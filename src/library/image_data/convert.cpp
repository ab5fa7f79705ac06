#include "library/image_data/convert.h"

#include <cstring>

namespace pinnacove::icons::image_data {

namespace {

// 0..65535 to 0..255, rounded to nearest.
std::uint8_t To8(std::uint16_t value) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) * 255u + 32767u) / 65535u);
}

}  // namespace

std::vector<std::uint8_t> ToRgba8(const Image& image) {
    if (!image.Valid()) return {};
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    const std::size_t channels = image.channels;
    std::vector<std::uint8_t> out(count * 4);
    if (channels == 4 && image.bitDepth == 8) {
        std::memcpy(out.data(), image.pixels.data(), out.size());
        return out;
    }
    std::uint8_t sample[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t index = i * channels + c;
            if (image.bitDepth == 16) {
                std::uint16_t value;
                std::memcpy(&value, image.pixels.data() + index * 2, 2);
                sample[c] = To8(value);
            } else {
                sample[c] = image.pixels[index];
            }
        }
        std::uint8_t* pixel = &out[i * 4];
        if (channels <= 2) {
            pixel[0] = pixel[1] = pixel[2] = sample[0];
            pixel[3] = channels == 2 ? sample[1] : 255;
        } else {
            pixel[0] = sample[0];
            pixel[1] = sample[1];
            pixel[2] = sample[2];
            pixel[3] = channels == 4 ? sample[3] : 255;
        }
    }
    return out;
}

Image Rgba8Image(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> rgba) {
    Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.bitDepth = 8;
    image.pixels = std::move(rgba);
    return image;
}

}  // namespace pinnacove::icons::image_data
