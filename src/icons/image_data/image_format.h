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

// True when the last path component's extension names a picture (png, jpg, jpeg, gif, bmp,
// ico, tif, tiff, webp; ASCII case ignored).
bool HasImageExtension(std::string_view path);

// The extension of the last component of `path` (after its last dot; none for a name
// without a dot or whose only dot leads), as written.
std::optional<std::string_view> PathExtension(std::string_view path);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace pinnacove::icons::image_data
