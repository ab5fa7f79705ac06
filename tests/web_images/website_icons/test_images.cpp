#include "web_images/website_icons/test_images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "library/image_data/base64.h"
#include "library/image_data/decode.h"
#include "library/image_data/image_format.h"
#include "library/image_data/png_encode.h"

namespace pinnacove::web_images::testing {

namespace image_data = icons::image_data;

Image Filled(std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.bitDepth = 8;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r, image.pixels[i + 1] = g, image.pixels[i + 2] = b, image.pixels[i + 3] = a;
    }
    return image;
}

void SetPixel(Image& image, std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              std::uint8_t a) {
    std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

const std::uint8_t* PixelAt(const Image& image, std::int32_t x, std::int32_t y) {
    return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.channels];
}

std::vector<std::uint8_t> Png(const Image& image) {
    auto png = image_data::EncodePng(image);
    EXPECT_TRUE(png);
    return png.value_or(std::vector<std::uint8_t>{});
}

std::string PngUri(const Image& image) {
    return image_data::PngDataUri(Png(image));
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto put32 = [&out](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(v >> shift));
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    put32(13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    put32(static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    const std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    out.insert(out.end(), std::begin(end), std::end(end));
    return out;
}

Image DecodePngUri(const std::string& uri) {
    EXPECT_TRUE(uri.starts_with("data:image/png;base64,")) << uri.substr(0, 40);
    auto bytes = image_data::DecodeIconBase64(uri);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    EXPECT_EQ(image_data::DetectImageFormat(*bytes), image_data::ImageFormat::kPng);
    auto image = image_data::DecodeImage(*bytes);
    EXPECT_TRUE(image) << image.error();
    return image ? std::move(*image) : Image{};
}

}  // namespace pinnacove::web_images::testing
