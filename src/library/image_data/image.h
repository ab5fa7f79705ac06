#pragma once
// A decoded picture: rows top to bottom, interleaved samples of 8 or 16 bits (16-bit samples
// in the machine's byte order), with 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA)
// channels, kept as the file had them so that a re-encoded picture keeps its depth.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pinnacove::icons::image_data {

struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t channels = 4;
    std::uint8_t bitDepth = 8;
    std::vector<std::uint8_t> pixels;

    std::size_t BytesPerSample() const { return bitDepth == 16 ? 2 : 1; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * channels * BytesPerSample(); }
    bool Valid() const {
        return width > 0 && height > 0 && channels >= 1 && channels <= 4 && (bitDepth == 8 || bitDepth == 16) &&
               pixels.size() == RowBytes() * static_cast<std::size_t>(height);
    }
};

// Outside data never decodes unbounded: files above kMaxEncodedBytes are refused before
// they are read or decoded, and pictures whose header announces more than kMaxPixels
// pixels (or an edge beyond kMaxEdge) are refused before their pixels are decoded.
inline constexpr std::size_t kMaxEncodedBytes = 64u * 1024u * 1024u;
inline constexpr std::uint64_t kMaxPixels = 32u * 1024u * 1024u;
inline constexpr std::int64_t kMaxEdge = 32768;

}  // namespace pinnacove::icons::image_data
