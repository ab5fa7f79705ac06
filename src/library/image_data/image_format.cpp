#include "library/image_data/image_format.h"

#include <array>
#include <cstring>

#include "library/image_data/base64.h"

namespace pinnacove::icons::image_data {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
    if (bytes.size() < at + prefix.size()) return false;
    return std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::optional<ImageFormat> DetectImageFormat(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::kPng;
    if (StartsWith(bytes, "\xFF\xD8\xFF"sv)) return ImageFormat::kJpeg;
    if (StartsWith(bytes, "GIF87a"sv) || StartsWith(bytes, "GIF89a"sv)) return ImageFormat::kGif;
    if (StartsWith(bytes, "RIFF"sv) && StartsWith(bytes, "WEBP"sv, 8)) return ImageFormat::kWebp;
    if (StartsWith(bytes, "MM\x00\x2A"sv) || StartsWith(bytes, "II\x2A\x00"sv)) return ImageFormat::kTiff;
    if (StartsWith(bytes, "BM"sv)) return ImageFormat::kBmp;
    if (StartsWith(bytes, "\x00\x00\x01\x00"sv)) return ImageFormat::kIco;
    return std::nullopt;
}

std::string_view MimeType(ImageFormat format) {
    switch (format) {
        case ImageFormat::kPng:
            return "image/png";
        case ImageFormat::kJpeg:
            return "image/jpeg";
        case ImageFormat::kGif:
            return "image/gif";
        case ImageFormat::kWebp:
            return "image/webp";
        case ImageFormat::kTiff:
            return "image/tiff";
        case ImageFormat::kBmp:
            return "image/bmp";
        case ImageFormat::kIco:
            return "image/x-icon";
    }
    return "application/octet-stream";
}

std::optional<std::string> ImageDataUri(std::span<const std::uint8_t> bytes) {
    const auto format = DetectImageFormat(bytes);
    if (!format) return std::nullopt;
    return "data:" + std::string(MimeType(*format)) + ";base64," + EncodeBase64(bytes);
}

std::string PngDataUri(std::span<const std::uint8_t> png) {
    return "data:image/png;base64," + EncodeBase64(png);
}

}  // namespace pinnacove::icons::image_data
