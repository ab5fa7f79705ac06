#pragma once
// The portable half of turning shell bitmaps and icons into PNG data URIs: the byte order
// swap, the rule that takes an icon's transparency from its mask, and the choice of the
// system image list by requested size. The Win32 half (shell_image.h) reads the pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pinnacove::icons {

// A bitmap as read from the system: width x height x 4 bytes, rows top to bottom.
struct PixelBuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// Swaps bytes 0 and 2 of every 4-byte pixel (blue-green-red-alpha <-> red-green-blue-alpha).
void SwapRedBlue(std::span<std::uint8_t> pixels);
bool AnyAlpha(std::span<const std::uint8_t> pixels);

// Blue-green-red-alpha bytes to a PNG data URI; nothing when every alpha is 0 (an empty
// picture) or the bytes do not fit the size.
std::optional<std::string> BitmapPixelsToPngDataUri(std::span<const std::uint8_t> bgra, std::uint32_t width,
                                                    std::uint32_t height);

// An icon's colour pixels (already RGBA) whose alpha is 0 everywhere take their alpha from
// the mask: pixel i is opaque when the blue byte of mask pixel i is 0 or lies beyond the
// mask. Without a usable mask (missing, another width, fewer rows) every pixel is opaque.
// Colour pixels with any non-zero alpha are left as they are.
void ApplyIconMask(PixelBuffer& colorRgba, const std::optional<PixelBuffer>& mask);

// The system image lists and the edge of their images.
enum class ImageListSize : std::uint8_t { kSmall, kLarge, kExtraLarge, kJumbo };
ImageListSize ImageListForSize(std::uint32_t requestedSize);
std::uint32_t ImageListEdge(ImageListSize list);

}  // namespace pinnacove::icons
