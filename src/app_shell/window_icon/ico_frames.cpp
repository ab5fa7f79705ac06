#include "app_shell/window_icon/ico_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace pinnacove::window_icon {
namespace {

std::uint16_t U16(std::string_view data, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
}

std::uint32_t U32(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(U16(data, at)) | (static_cast<std::uint32_t>(U16(data, at + 2)) << 16);
}

std::int32_t I32(std::string_view data, std::size_t at) {
    return static_cast<std::int32_t>(U32(data, at));
}

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

Error BadIco(const std::string& cause) {
    return Err("Failed to read ICO file: " + cause);
}
Error BadBitmap(const std::string& cause) {
    return Err("Failed to decode ICO bitmap frame: " + cause);
}

std::uint32_t EdgeFor(double scaleFactor, double base, std::uint32_t low, std::uint32_t high) {
    if (!std::isfinite(scaleFactor) || scaleFactor <= 0) return low;
    const double wanted = std::round(scaleFactor * base);  // half away from zero
    if (wanted <= low) return low;
    if (wanted >= high) return high;
    return static_cast<std::uint32_t>(wanted);
}

}  // namespace

Result<std::vector<IcoFrame>> ReadIcoDirectory(std::string_view file) {
    if (file.size() < kHeaderSize) return BadIco("the header is cut short");
    if (U16(file, 0) != 0 || U16(file, 2) != 1) return BadIco("not an icon file");
    const std::size_t count = U16(file, 4);
    if (file.size() < kHeaderSize + count * kEntrySize) return BadIco("the directory is cut short");
    std::vector<IcoFrame> frames;
    frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        IcoFrame frame;
        const auto width = static_cast<unsigned char>(file[at]);
        const auto height = static_cast<unsigned char>(file[at + 1]);
        frame.width = width == 0 ? 256 : width;
        frame.height = height == 0 ? 256 : height;
        frame.size = U32(file, at + 8);
        frame.offset = U32(file, at + 12);
        if (frame.offset > file.size() || frame.size > file.size() - frame.offset) {
            return BadIco("frame " + std::to_string(i) + " lies outside the file");
        }
        frames.push_back(frame);
    }
    return frames;
}

Result<std::size_t> ChooseSquareFrame(const std::vector<IcoFrame>& frames, std::uint32_t edge) {
    const auto distance = [edge](const IcoFrame& frame) {
        return frame.width > edge ? frame.width - edge : edge - frame.width;
    };
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const IcoFrame& frame = frames[i];
        if (frame.width != frame.height) continue;
        if (!chosen) {
            chosen = i;
            continue;
        }
        const IcoFrame& best = frames[*chosen];
        if (distance(frame) < distance(best) || (distance(frame) == distance(best) && frame.width > best.width)) {
            chosen = i;
        }
    }
    if (!chosen) return Err("logo.ico has no square frames");
    return *chosen;
}

std::uint32_t WindowIconEdge(double scaleFactor) {
    return EdgeFor(scaleFactor, 32, 32, 256);
}
std::uint32_t TrayIconEdge(double scaleFactor) {
    return EdgeFor(scaleFactor, 16, 16, 64);
}

bool IsPngData(std::string_view data) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

Result<framework::IconImage> DecodeBitmapFrame(std::string_view data) {
    if (data.size() < kInfoHeaderSize || U32(data, 0) < kInfoHeaderSize) return BadBitmap("the header is cut short");
    const std::size_t headerSize = U32(data, 0);
    const std::int32_t width = I32(data, 4);
    const std::int32_t doubledHeight = I32(data, 8);
    const unsigned bits = U16(data, 14);
    const std::uint32_t compression = U32(data, 16);
    std::uint32_t paletteCount = U32(data, 32);
    // An icon's height counts the colour rows and the mask rows; a frame is at most 256 wide.
    if (width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight > 512 || doubledHeight % 2 != 0) {
        return BadBitmap("unusable dimensions");
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return BadBitmap(std::to_string(bits) + " bits per pixel are not supported");
    }
    if (compression != 0 && !(compression == 3 && bits == 32)) return BadBitmap("compressed frames are not supported");
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(doubledHeight / 2);
    if (bits <= 8) {
        if (paletteCount == 0 || paletteCount > (1u << bits)) paletteCount = 1u << bits;
    } else {
        paletteCount = 0;
    }
    // BI_BITFIELDS with the plain 40-byte header puts three masks before the pixels; icons
    // use the standard BGRA order, so they are skipped.
    const std::size_t masks = compression == 3 && headerSize == kInfoHeaderSize ? 12 : 0;
    const std::size_t paletteAt = headerSize + masks;
    const std::size_t pixelsAt = paletteAt + paletteCount * 4;
    const std::size_t colorStride = ((w * bits + 31) / 32) * 4;
    const std::size_t maskStride = ((w + 31) / 32) * 4;
    const std::size_t maskAt = pixelsAt + colorStride * h;
    // Some writers leave the mask out of 32-bit frames, whose alpha says everything.
    const bool hasMask = data.size() >= maskAt + maskStride * h;
    if (data.size() < maskAt || (!hasMask && bits != 32)) return BadBitmap("the pixel data is cut short");

    framework::IconImage image;
    image.width = static_cast<std::uint32_t>(w);
    image.height = static_cast<std::uint32_t>(h);
    image.rgba.resize(w * h * 4);
    bool anyAlpha = false;
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t source = pixelsAt + (h - 1 - row) * colorStride;  // rows are stored bottom-up
        for (std::size_t x = 0; x < w; ++x) {
            std::uint8_t* out = &image.rgba[(row * w + x) * 4];
            std::size_t bgra = 0;
            std::uint8_t alpha = 255;
            if (bits == 32) {
                bgra = source + x * 4;
                alpha = static_cast<std::uint8_t>(data[bgra + 3]);
                anyAlpha = anyAlpha || alpha != 0;
            } else if (bits == 24) {
                bgra = source + x * 3;
            } else {
                const std::size_t bit = x * bits;
                const auto byte = static_cast<unsigned char>(data[source + bit / 8]);
                const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= paletteCount) return BadBitmap("a pixel names a colour outside the palette");
                bgra = paletteAt + index * 4;
            }
            out[0] = static_cast<std::uint8_t>(data[bgra + 2]);
            out[1] = static_cast<std::uint8_t>(data[bgra + 1]);
            out[2] = static_cast<std::uint8_t>(data[bgra]);
            out[3] = alpha;
        }
    }
    // Frames without an alpha channel (or with an all-zero one) take their transparency from
    // the mask: a set bit is a transparent pixel.
    if (hasMask && (bits != 32 || !anyAlpha)) {
        for (std::size_t row = 0; row < h; ++row) {
            const std::size_t source = maskAt + (h - 1 - row) * maskStride;
            for (std::size_t x = 0; x < w; ++x) {
                const auto byte = static_cast<unsigned char>(data[source + x / 8]);
                const bool transparent = (byte >> (7 - x % 8)) & 1;
                image.rgba[(row * w + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    return image;
}

Result<framework::IconImage> LoadIcoFrame(std::string_view file, std::uint32_t edge, const PngDecoder& decodePng) {
    auto frames = ReadIcoDirectory(file);
    if (!frames) return std::move(frames).takeError();
    auto chosen = ChooseSquareFrame(*frames, edge);
    if (!chosen) return std::move(chosen).takeError();
    const IcoFrame& frame = (*frames)[*chosen];
    const std::string_view data = file.substr(frame.offset, frame.size);
    if (!IsPngData(data)) return DecodeBitmapFrame(data);
    if (!decodePng) return Err("Failed to decode ICO PNG frame: no PNG decoder on this system");
    return decodePng(data);
}

}  // namespace pinnacove::window_icon
