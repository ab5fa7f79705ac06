#pragma once
// Small pictures for the website icon tests, written with our own PNG encoder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/image_data/image.h"

namespace pinnacove::web_images::testing {

using icons::image_data::Image;

// An 8-bit RGBA picture filled with one colour.
Image Filled(std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
void SetPixel(Image& image, std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              std::uint8_t a);
const std::uint8_t* PixelAt(const Image& image, std::int32_t x, std::int32_t y);

std::vector<std::uint8_t> Png(const Image& image);
std::string PngUri(const Image& image);
std::vector<std::uint8_t> Bytes(std::string_view text);

// A PNG whose header announces width x height pixels, with no pixel data behind it.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height);

// The picture of a "data:image/png;base64," text.
Image DecodePngUri(const std::string& uri);

}  // namespace pinnacove::web_images::testing
