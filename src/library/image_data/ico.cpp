#include "library/image_data/ico.h"

#include <cstring>

#include "library/image_data/decode.h"
#include "library/image_data/image_format.h"

namespace pinnacove::icons::image_data {

namespace {

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct Entry {
    std::uint32_t width = 0;  // the directory's 0 stands for 256
    std::uint32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// A DIB as icons store it: BITMAPINFOHEADER, colour table, XOR rows bottom-up, AND mask
// rows; the header's height counts both halves.
Result<Image> DecodeIconDib(std::span<const std::uint8_t> dib, const DecodeLimits& limits) {
    if (dib.size() < 40) return Err("icon bitmap header is truncated");
    const std::uint32_t headerSize = U32(dib, 0);
    if (headerSize < 40 || headerSize > dib.size()) return Err("icon bitmap header is invalid");
    const auto width = static_cast<std::int32_t>(U32(dib, 4));
    const auto doubledHeight = static_cast<std::int32_t>(U32(dib, 8));
    const std::uint16_t bitCount = U16(dib, 14);
    const std::uint32_t compression = U32(dib, 16);
    std::uint32_t colorsUsed = U32(dib, 32);
    if (width <= 0 || doubledHeight <= 0) return Err("icon bitmap has no pixels");
    const std::int32_t height = doubledHeight / 2;
    if (auto status = CheckDimensions(width, height, limits); !status) return std::move(status).takeError();
    if (compression != 0 && !(compression == 3 && bitCount == 32))
        return Err("compressed icon bitmaps are not supported");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return Err("icon bitmap bit depth " + std::to_string(bitCount) + " is not supported");

    std::size_t at = headerSize;
    if (compression == 3) at += 12;  // three colour masks; 32-bit icons are BGRA regardless
    std::vector<std::uint8_t> palette;
    if (bitCount <= 8) {
        const std::uint32_t maxColors = 1u << bitCount;
        if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
        const std::size_t paletteBytes = static_cast<std::size_t>(colorsUsed) * 4;
        if (at + paletteBytes > dib.size()) return Err("icon colour table is truncated");
        palette.assign(dib.begin() + static_cast<std::ptrdiff_t>(at),
                       dib.begin() + static_cast<std::ptrdiff_t>(at + paletteBytes));
        at += paletteBytes;
    }
    const std::size_t xorStride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    const std::size_t andStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t xorBytes = xorStride * height;
    if (at + xorBytes > dib.size()) return Err("icon bitmap pixels are truncated");
    const std::size_t andAt = at + xorBytes;
    // Some 32-bit icons leave the mask out; they carry their transparency in alpha.
    const bool hasMask = andAt + andStride * height <= dib.size();

    Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    bool anyAlpha = false;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t row = at + xorStride * static_cast<std::size_t>(height - 1 - y);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* out = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            std::uint8_t b = 0, g = 0, r = 0, a = 255;
            if (bitCount == 32) {
                const std::size_t p = row + static_cast<std::size_t>(x) * 4;
                b = dib[p], g = dib[p + 1], r = dib[p + 2], a = dib[p + 3];
                if (a != 0) anyAlpha = true;
            } else if (bitCount == 24) {
                const std::size_t p = row + static_cast<std::size_t>(x) * 3;
                b = dib[p], g = dib[p + 1], r = dib[p + 2];
            } else {
                const std::size_t bitIndex = static_cast<std::size_t>(x) * bitCount;
                const std::uint8_t byte = dib[row + bitIndex / 8];
                const unsigned shift = 8 - bitCount - (bitIndex % 8);
                const std::uint32_t index = (byte >> shift) & ((1u << bitCount) - 1);
                if (index * 4 + 3 < palette.size()) {
                    b = palette[index * 4], g = palette[index * 4 + 1], r = palette[index * 4 + 2];
                }
            }
            out[0] = r, out[1] = g, out[2] = b, out[3] = a;
        }
    }
    // Without alpha in the colour pixels, the AND mask says which pixels are transparent.
    if (!(bitCount == 32 && anyAlpha) && hasMask) {
        for (std::int32_t y = 0; y < height; ++y) {
            const std::size_t row = andAt + andStride * static_cast<std::size_t>(height - 1 - y);
            for (std::int32_t x = 0; x < width; ++x) {
                const bool transparent = (dib[row + x / 8] >> (7 - x % 8)) & 1;
                image.pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    } else if (bitCount == 32 && !anyAlpha) {
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    }
    return image;
}

}  // namespace

Result<Image> DecodeIco(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (bytes.size() < 6 || U16(bytes, 0) != 0 || U16(bytes, 2) != 1) return Err("invalid icon header");
    const std::uint16_t count = U16(bytes, 4);
    if (count == 0) return Err("icon file holds no images");
    if (6 + static_cast<std::size_t>(count) * 16 > bytes.size()) return Err("icon directory is truncated");

    std::optional<Entry> best;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + static_cast<std::size_t>(i) * 16;
        Entry entry;
        entry.width = bytes[at] == 0 ? 256 : bytes[at];
        entry.height = bytes[at + 1] == 0 ? 256 : bytes[at + 1];
        entry.bitCount = U16(bytes, at + 6);
        entry.size = U32(bytes, at + 8);
        entry.offset = U32(bytes, at + 12);
        if (entry.size == 0 || static_cast<std::uint64_t>(entry.offset) + entry.size > bytes.size()) continue;
        const auto area = static_cast<std::uint64_t>(entry.width) * entry.height;
        if (!best || area > static_cast<std::uint64_t>(best->width) * best->height ||
            (area == static_cast<std::uint64_t>(best->width) * best->height && entry.bitCount > best->bitCount)) {
            best = entry;
        }
    }
    if (!best) return Err("icon directory names no readable image");
    const auto data = bytes.subspan(best->offset, best->size);
    if (DetectImageFormat(data) == ImageFormat::kPng) return DecodeImage(data, limits);
    return DecodeIconDib(data, limits);
}

}  // namespace pinnacove::icons::image_data
