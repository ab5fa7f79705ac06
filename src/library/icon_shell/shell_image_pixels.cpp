/*
 * Works on plain bytes, four to a pixel, without calling the system. Colour bytes arrive blue
 * first and are swapped before PNG encoding, while the alpha test decides whether a picture counts
 * as empty or an icon needs its mask. A requested size picks a system image list, and each list
 * has a nominal edge.
 */
#include "library/icon_shell/shell_image_pixels.h"

#include "library/image_data/png_encode.h"

namespace pinnacove::icons {

void SwapRedBlue(std::span<std::uint8_t> pixels) {
    // Testing i + 3 leaves a trailing partial pixel alone and, unlike size() - 3, cannot wrap on
    // an empty span.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

bool AnyAlpha(std::span<const std::uint8_t> pixels) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 0) return true;
    }
    return false;
}

std::optional<std::string> BitmapPixelsToPngDataUri(std::span<const std::uint8_t> bgra, std::uint32_t width,
                                                    std::uint32_t height) {
    std::vector<std::uint8_t> rgba(bgra.begin(), bgra.end());
    SwapRedBlue(rgba);
    if (!AnyAlpha(rgba)) return std::nullopt;
    return image_data::RgbaToPngDataUri(rgba, width, height);
}

void ApplyIconMask(PixelBuffer& color, const std::optional<PixelBuffer>& mask) {
    if (AnyAlpha(color.bytes)) return;
    const std::size_t pixelCount = color.bytes.size() / 4;
    // Extra mask rows are acceptable because the loop ends at the last colour pixel.
    const bool usable = mask && mask->width == color.width && mask->height >= color.height;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        std::uint8_t alpha = 255;
        if (usable) {
            const std::size_t at = 4 * i;
            alpha = (at >= mask->bytes.size() || mask->bytes[at] == 0) ? 255 : 0;
        }
        color.bytes[4 * i + 3] = alpha;
    }
}

ImageListSize ImageListForSize(std::uint32_t requestedSize) {
    // Rounds up to the next list: 33 gives kExtraLarge, 49 gives kJumbo.
    if (requestedSize <= 16) return ImageListSize::kSmall;
    if (requestedSize <= 32) return ImageListSize::kLarge;
    if (requestedSize <= 48) return ImageListSize::kExtraLarge;
    return ImageListSize::kJumbo;
}

std::uint32_t ImageListEdge(ImageListSize list) {
    switch (list) {
        case ImageListSize::kSmall:
            return 16;
        case ImageListSize::kLarge:
            return 32;
        case ImageListSize::kExtraLarge:
            return 48;
        case ImageListSize::kJumbo:
            return 256;
    }
    return 256;
}

}  // namespace pinnacove::icons
