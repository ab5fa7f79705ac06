#include "library/image_data/png_encode.h"

#include <csetjmp>
#include <cstring>
#include <string>

#include <png.h>

#include "library/image_data/image_format.h"

namespace pinnacove::icons::image_data {

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
void QuietWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; this function keeps only trivially destructible locals
// between setjmp and the calls that may jump, and everything it allocates is owned by
// the caller (`out`, `rows`) or released by png_destroy_write_struct.
bool WritePng(std::vector<std::uint8_t>* out, png_bytep* rows, std::uint32_t width, std::uint32_t height, int bitDepth,
              int colorType) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendToVector, NoFlush);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores 16-bit samples big-endian; ours are in the machine's order.
    if (bitDepth == 16) {
        const std::uint16_t probe = 1;
        std::uint8_t first = 0;
        std::memcpy(&first, &probe, 1);
        if (first == 1) png_set_swap(png);
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<std::vector<std::uint8_t>> Encode(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                                std::size_t rowBytes, int bitDepth, int colorType) {
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + rowBytes * y);
    std::vector<std::uint8_t> out;
    out.reserve(rowBytes * height / 2 + 64);
    if (!WritePng(&out, rows.data(), width, height, bitDepth, colorType)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePngRgba8(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                        std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    if (static_cast<std::uint64_t>(width) * height > kMaxPixels) return std::nullopt;
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
    return Encode(rgba.data(), width, height, static_cast<std::size_t>(width) * 4, 8, PNG_COLOR_TYPE_RGBA);
}

std::optional<std::vector<std::uint8_t>> EncodePng(const Image& image) {
    if (!image.Valid()) return std::nullopt;
    int colorType = PNG_COLOR_TYPE_RGBA;
    switch (image.channels) {
        case 1:
            colorType = PNG_COLOR_TYPE_GRAY;
            break;
        case 2:
            colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
            break;
        case 3:
            colorType = PNG_COLOR_TYPE_RGB;
            break;
        default:
            colorType = PNG_COLOR_TYPE_RGBA;
            break;
    }
    return Encode(image.pixels.data(), static_cast<std::uint32_t>(image.width),
                  static_cast<std::uint32_t>(image.height), image.RowBytes(), image.bitDepth, colorType);
}

std::optional<std::string> RgbaToPngDataUri(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height) {
    auto png = EncodePngRgba8(rgba, width, height);
    if (!png) return std::nullopt;
    return PngDataUri(*png);
}

}  // namespace pinnacove::icons::image_data
