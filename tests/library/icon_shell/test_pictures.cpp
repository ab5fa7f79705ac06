#include "test_pictures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "library/image_data/png_encode.h"

namespace pinnacove::icons::testing {

namespace {

constexpr int kWidth = 4, kHeight = 2;

std::vector<std::uint8_t> Rgba() {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < kWidth * kHeight; ++i) rgba.insert(rgba.end(), {std::uint8_t(i * 30), 100, 200, 255});
    return rgba;
}

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::uint8_t> Tiff() {
    const auto file =
        std::filesystem::temp_directory_path() / ("pinnacove-test-" + std::to_string(::getpid()) + ".tif");
    TIFF* tiff = TIFFOpen(file.string().c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    auto rgba = Rgba();
    for (int y = 0; y < kHeight; ++y) TIFFWriteScanline(tiff, rgba.data() + y * kWidth * 4, y, 0);
    TIFFClose(tiff);
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    return bytes;
}

// A 1x1 GIF with a two-colour table and a transparency extension; the LZW data is the
// clear code, index 0 and the end code in 3-bit codes.
std::vector<std::uint8_t> Gif() {
    return {'G',  'I', 'F',  '8',  '9', 'a',  1,    0, 1, 0, 0x80, 0, 0, 255,
            255,  255, 0,    0,    0,   0x21, 0xF9, 4, 1, 0, 0,    0, 0,  // graphic control: colour 0 transparent
            0x2C, 0,   0,    0,    0,   1,    0,    1, 0, 0,              // image descriptor
            2,    2,   0x44, 0x01, 0,                                     // LZW data
            0x3B};
}

std::vector<std::uint8_t> Ico() {
    const auto png = *image_data::EncodePngRgba8(Rgba(), kWidth, kHeight);
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, kWidth, kHeight, 0, 0, 1, 0, 32, 0};
    for (int i = 0; i < 4; ++i) ico.push_back(static_cast<std::uint8_t>(png.size() >> (8 * i)));
    ico.insert(ico.end(), {22, 0, 0, 0});
    ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

}  // namespace

std::vector<TestPicture> PicturesInEveryFormat() {
    const auto rgba = Rgba();
    std::vector<TestPicture> pictures;
    pictures.push_back({"png", "image/png", *image_data::EncodePngRgba8(rgba, kWidth, kHeight)});
    TestPicture jpeg{"jpeg", "image/jpeg", {}};
    stbi_write_jpg_to_func(Append, &jpeg.bytes, kWidth, kHeight, 4, rgba.data(), 90);
    pictures.push_back(jpeg);
    pictures.push_back({"gif", "image/gif", Gif()});
    std::uint8_t* webp = nullptr;
    const std::size_t webpSize = WebPEncodeLosslessRGBA(rgba.data(), kWidth, kHeight, kWidth * 4, &webp);
    pictures.push_back({"webp", "image/webp", std::vector<std::uint8_t>(webp, webp + webpSize)});
    WebPFree(webp);
    pictures.push_back({"tiff", "image/tiff", Tiff()});
    TestPicture bmp{"bmp", "image/bmp", {}};
    stbi_write_bmp_to_func(Append, &bmp.bytes, kWidth, kHeight, 4, rgba.data());
    pictures.push_back(bmp);
    pictures.push_back({"ico", "image/x-icon", Ico()});
    return pictures;
}

}  // namespace pinnacove::icons::testing
