#pragma once
// The picture formats the icon cache accepts, told only by the signature at the start of the
// data (never by a file extension or a declared type), and the data URIs built from them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pinnacove::icons::image_data {

enum class ImageFormat : std::uint8_t { kPng, kJpeg, kGif, kWebp, kTiff, kBmp, kIco };

std::optional<ImageFormat> DetectImageFormat(std::span<const std::uint8_t> bytes);
std::string_view MimeType(ImageFormat format);

// "data:<mime type>;base64,<data>" for bytes of an accepted format, as they are; nothing for
// any other data.
std::optional<std::string> ImageDataUri(std::span<const std::uint8_t> bytes);
// "data:image/png;base64,<data>" for bytes the caller knows to be a PNG file.
std::string PngDataUri(std::span<const std::uint8_t> png);

}  // namespace pinnacove::icons::image_data
