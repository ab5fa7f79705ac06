/*
 * Runs the image helpers on small byte arrays built in memory and compares the results byte for
 * byte. Base64 and signature detection come first because the data URI checks rest on both. PNG
 * encoding is then checked by decoding its output again, and that decoded picture also feeds the
 * resizing checks. The icon tests assemble whole .ico files by hand, so every header field, row
 * order and mask bit can be traced to an expected pixel.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "library/icon_shell/fakes.h"
#include "library/image_data/base64.h"
#include "library/image_data/decode.h"
#include "library/image_data/ico.h"
#include "library/image_data/image_format.h"
#include "library/image_data/png_encode.h"
#include "library/image_data/resize.h"

namespace pinnacove::icons::image_data {
namespace {

// Takes a view rather than a C string so that embedded zero bytes survive. A plain literal
// converts to a view that stops at its first NUL, so callers with zeros in their data pass the
// length explicitly.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    // The lengths cover each padding case: one byte left over gives two '=', two give one, three
    // give none. "f" is 0x66, or 01100110, which splits into 25 ('Z') and 32 ('g'). The bytes FB
    // FF reach symbols 62 and 63, '+' and '/', which the text samples never produce.
    const struct {
        std::string_view plain, encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFB\xFF", "+/8="}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(Bytes(c.plain)), c.encoded);
        auto decoded = DecodeBase64Strict(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded << ": " << decoded.error();
        EXPECT_EQ(*decoded, Bytes(c.plain));
    }
}

TEST(Base64, StrictDecodingRefusesWhatNoEncoderWrites) {
    // In "Zh==" the 'h' is 33, or 100001, and its low four bits belong to no output byte. A
    // lenient decoder would give "f" for both "Zh==" and "Zg==", so two texts would stand for one
    // value.
    const std::string_view bad[] = {
        "Zg",         // padding missing
        "Zg=",        // padding short
        "Zm9v Yg==",  // white space
        "Zm9v\nYg==",
        "Zh==",   // spare bits of the last character not zero
        "Zm9=v",  // padding inside
        "Zm-_",   // URL-safe alphabet
        "====",
    };
    for (const auto text : bad) EXPECT_FALSE(DecodeBase64Strict(text)) << text;
    // 42 is the ASCII code of '*', and the offset counts from zero: the four valid characters
    // "Zm9v" come before it.
    EXPECT_EQ(DecodeBase64Strict("Zm9v*g==").error(), "Invalid symbol 42, offset 4.");
}

TEST(ImageFormat, SignaturesDecideAndNothingElse) {
    // Entries holding zero bytes carry an explicit length, since the literal alone would be cut at
    // the first NUL. RIFF is a shared container, so the tag at byte 8 has to be WEBP as well; the
    // WAVE entry shows that the first four bytes do not settle it.
    const struct {
        std::string_view bytes;
        std::optional<ImageFormat> format;
    } cases[] = {
        {std::string_view("\x89PNG\r\n\x1a\n....", 12), ImageFormat::kPng},
        {"\xFF\xD8\xFF\xE0", ImageFormat::kJpeg},
        {"GIF87a..", ImageFormat::kGif},
        {"GIF89a..", ImageFormat::kGif},
        {"RIFF\x01\x02\x03\x04WEBPVP8 ", ImageFormat::kWebp},
        {std::string_view("MM\x00\x2A", 4), ImageFormat::kTiff},
        {std::string_view("II\x2A\x00", 4), ImageFormat::kTiff},
        {"BM......", ImageFormat::kBmp},
        {std::string_view("\x00\x00\x01\x00\x01\x00", 6), ImageFormat::kIco},
        {"RIFF....WAVE", std::nullopt},                           // another RIFF file
        {std::string_view("\x00\x00\x02\x00", 4), std::nullopt},  // a cursor
        {"<svg xmlns=", std::nullopt},
        {"DDS |", std::nullopt},
        {"GIF88a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(DetectImageFormat({data, c.bytes.size()}), c.format) << c.bytes;
    }
    // The signature alone is enough for a data URI: these six bytes are no complete GIF, yet they
    // get a media type and are encoded as they stand. Six bytes make eight characters without
    // padding.
    EXPECT_EQ(*ImageDataUri(Bytes("GIF89a")), "data:image/gif;base64,R0lGODlh");
    EXPECT_EQ(*ImageDataUri(Bytes(std::string_view("\x00\x00\x01\x00", 4))), "data:image/x-icon;base64,AAABAA==");
    EXPECT_FALSE(ImageDataUri(Bytes("<svg/>")));
}

TEST(PngEncoding, WritesReadableRgbaAndRefusesWrongSizes) {
    // Four RGBA pixels, two of them partly transparent. Their colours must come back unchanged, so
    // a step that multiplied colour by alpha would break the comparison: 1, 2, 3 at alpha 4 would
    // all drop to 0.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4};
    const auto uri = RgbaToPngDataUri(rgba, 2, 2);
    ASSERT_TRUE(uri);
    // These characters are the Base64 form of the fixed eight-byte PNG signature.
    EXPECT_TRUE(uri->starts_with("data:image/png;base64,iVBORw0KGgo"));
    const auto image = icons::testing::DecodeDataUri(*uri);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.channels, 4);
    EXPECT_EQ(image.pixels, rgba);

    // The buffer must hold exactly width x height x 4 bytes and no side may be zero. Here 16 bytes
    // are offered for 0x4, then for 2x3, which needs 24, and an empty buffer is offered for 1x1,
    // which needs 4.
    EXPECT_FALSE(RgbaToPngDataUri(rgba, 0, 4));
    EXPECT_FALSE(RgbaToPngDataUri(rgba, 2, 3));
    EXPECT_FALSE(RgbaToPngDataUri({}, 1, 1));
}

TEST(PngEncoding, SixteenBitPicturesKeepTheirDepthThroughFitting) {
    Image source;
    source.width = 4;
    source.height = 2;
    source.channels = 3;
    source.bitDepth = 16;
    // The size fields are set before RowBytes() is asked for the row length. Four pixels of three
    // two-byte samples make 24 bytes a row, 48 in all.
    source.pixels.resize(source.RowBytes() * 2);
    for (std::size_t i = 0; i < source.pixels.size() / 2; ++i) {
        // The two bytes differ on purpose. PNG stores samples high byte first, so a swap missed on
        // one side would read back as 0x3412, and a detour through 8 bits would lose the low byte.
        const std::uint16_t value = 0x1234;
        std::memcpy(source.pixels.data() + i * 2, &value, 2);
    }
    const auto png = EncodePng(source);
    ASSERT_TRUE(png);
    auto decoded = DecodeImage(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->bitDepth, 16);
    EXPECT_EQ(decoded->channels, 3);
    EXPECT_EQ(decoded->pixels, source.pixels);

    // The fit also enlarges: the longer side grows from 4 to 8 and the height follows from 2 to 4.
    const Image fitted = FitInto(*decoded, 8);
    EXPECT_EQ(fitted.width, 8);
    EXPECT_EQ(fitted.height, 4);
    EXPECT_EQ(fitted.bitDepth, 16);
    std::uint16_t sample = 0;
    // A pixel takes 6 bytes, so byte 10 is the third channel of the second pixel. Copying the
    // bytes avoids reading a 16-bit value through a byte pointer.
    std::memcpy(&sample, fitted.pixels.data() + 10, 2);
    EXPECT_EQ(sample, 0x1234);  // a flat picture stays flat under the filter
}

TEST(Fitting, SizesKeepTheAspectAndRoundHalfAwayFromZero) {
    // The longer side becomes the edge and the other is scaled by the same factor, also upwards,
    // as 16x16 at 72 shows. For 1000x1 at 72 the height works out at 0.072 and is raised to 1, so
    // no result has an empty side.
    const struct {
        std::int32_t w, h, edge, outW, outH;
    } cases[] = {
        {1000, 500, 72, 72, 36}, {16, 16, 72, 72, 72}, {72, 72, 72, 72, 72},
        {500, 1000, 72, 36, 72}, {3, 1, 2, 2, 1},  // 0.667 rounds to 1
        {1000, 1, 72, 72, 1},                      // never below 1
        {100, 100, 0, 1, 1},                       // an edge of 0 counts as 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitSize(c.w, c.h, c.edge), std::make_pair(c.outW, c.outH)) << c.w << "x" << c.h << "@" << c.edge;
    }
}

TEST(Fitting, LanczosDownscaleKeepsFlatColourAndEdges) {
    Image source;
    source.width = 100;
    source.height = 50;
    // Channels and bit depth keep their defaults here, and the four-byte pixel step below relies
    // on those meaning 8-bit RGBA.
    source.pixels.assign(source.RowBytes() * 50, 0);
    for (std::int32_t y = 0; y < 50; ++y)
        for (std::int32_t x = 0; x < 100; ++x) {
            std::uint8_t* p = &source.pixels[(y * 100 + x) * 4];
            p[0] = x < 50 ? 255 : 0, p[1] = 40, p[2] = 0, p[3] = 255;
        }
    // The picture shrinks by five, so the red step at x = 50 lands at output column 10. Lanczos
    // weights can be negative and overshoot near a step, so red is checked only at the outer
    // columns. Green and alpha are flat and must hold even at the step itself.
    const Image out = FitInto(source, 20);
    ASSERT_EQ(out.width, 20);
    ASSERT_EQ(out.height, 10);
    auto at = [&](int x, int y, int c) { return out.pixels[(y * 20 + x) * 4 + c]; };
    EXPECT_EQ(at(0, 5, 0), 255);
    EXPECT_EQ(at(19, 5, 0), 0);
    EXPECT_EQ(at(10, 5, 1), 40);
    EXPECT_EQ(at(10, 5, 3), 255);
}

// A PNG whose header claims a huge picture is refused before its pixels are decoded.
TEST(Decoding, AnnouncedSizesAreCappedBeforeDecoding) {
    auto png = *EncodePngRgba8(std::vector<std::uint8_t>(4, 255), 1, 1);
    const std::uint32_t huge = 8000;  // 64 M pixels: beyond our cap, within the decoder's own
    // In a PNG the width starts at byte 16, after the 8-byte signature and the chunk's length and
    // type, and the height follows at 20. Both are stored high byte first, so 8000 becomes 00 00
    // 1F 40. The header checksum is left as it was, so the size must be refused before a checksum
    // mismatch is reported.
    for (int offset : {16, 20}) {
        png[offset] = static_cast<std::uint8_t>(huge >> 24);
        png[offset + 1] = static_cast<std::uint8_t>(huge >> 16);
        png[offset + 2] = static_cast<std::uint8_t>(huge >> 8);
        png[offset + 3] = static_cast<std::uint8_t>(huge);
    }
    const auto result = DecodeImage(png);
    ASSERT_FALSE(result);
    // The message is checked too, because the altered file would also fail later for want of pixel
    // data.
    EXPECT_NE(result.error().find("too large"), std::string::npos) << result.error();
    EXPECT_FALSE(CheckDimensions(kMaxEdge + 1, 1));
    // 4096x4096 is about 16.8 million pixels and passes, while the 64 million above do not.
    EXPECT_TRUE(CheckDimensions(4096, 4096));
    EXPECT_FALSE(DecodeImage(Bytes("GIF89a\x01")));
}

// Builds an .ico with one DIB image: 2x2, 24-bit colours and an AND mask, or 32-bit BGRA.
std::vector<std::uint8_t> IcoWithDib(std::uint16_t bitCount, const std::vector<std::uint8_t>& xorRows,
                                     const std::vector<std::uint8_t>& andRows) {
    // The 40 bytes are the bitmap info header; fields left at zero mean no compression and no
    // palette.
    std::vector<std::uint8_t> dib(40, 0);
    auto put32 = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
    };
    put32(dib, 0, 40);
    put32(dib, 4, 2);
    put32(dib, 8, 4);  // both halves
    dib[12] = 1;
    dib[14] = static_cast<std::uint8_t>(bitCount);
    dib.insert(dib.end(), xorRows.begin(), xorRows.end());
    dib.insert(dib.end(), andRows.begin(), andRows.end());
    // Layout of the result: 6 bytes of file header (type 1, one image), 16 bytes of directory
    // entry, then the bitmap. That is why the entry's offset field says 22. Only the low byte of
    // the bit count is written, which is enough for 24 and 32.
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0};
    std::vector<std::uint8_t> entry(16, 0);
    entry[0] = 2, entry[1] = 2, entry[4] = 1, entry[6] = static_cast<std::uint8_t>(bitCount);
    put32(entry, 8, static_cast<std::uint32_t>(dib.size()));
    put32(entry, 12, 22);
    ico.insert(ico.end(), entry.begin(), entry.end());
    ico.insert(ico.end(), dib.begin(), dib.end());
    return ico;
}

TEST(IcoReading, TwentyFourBitIconsTakeTransparencyFromTheMask) {
    // Rows bottom-up, each padded to 4 bytes: bottom row blue, green; top row red, white.
    const std::vector<std::uint8_t> xorRows = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    // AND mask rows bottom-up, 4 bytes each: bottom row both opaque; top row right pixel clear.
    const std::vector<std::uint8_t> andRows = {0x00, 0, 0, 0, 0x40, 0, 0, 0};
    auto image = DecodeIco(IcoWithDib(24, xorRows, andRows));
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 2);
    ASSERT_EQ(image->height, 2);
    // The decoded rows run top first, so the second stored row leads, and BGR becomes RGB. Mask
    // byte 0x40 is 01000000, the bit for x = 1: the top right pixel gets alpha 0 but keeps its
    // white colour.
    const std::vector<std::uint8_t> expected = {255, 0, 0,   255, 255, 255, 255, 0,     // top: red, white (clear)
                                                0,   0, 255, 255, 0,   255, 0,   255};  // bottom: blue, green
    EXPECT_EQ(image->pixels, expected);
}

TEST(IcoReading, ThirtyTwoBitAlphaWinsAndBrokenFilesAreRefused) {
    const std::vector<std::uint8_t> xorRows = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 0};
    // Every mask bit is set, which would clear the whole picture if the mask were applied. The
    // stored alphas 255 and 128 must survive, so the mask is ignored once the pixels carry alpha
    // of their own.
    auto image = DecodeIco(IcoWithDib(32, xorRows, std::vector<std::uint8_t>(8, 0xFF)));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->pixels[3], 255);  // top-left is the third stored pixel
    EXPECT_EQ(image->pixels[0], 9);
    EXPECT_EQ(image->pixels[4 + 3], 0);
    EXPECT_EQ(image->pixels[8 + 3], 0);
    EXPECT_EQ(image->pixels[12 + 3], 128);

    // Without a mask and four bytes short, the colour data holds 12 of its 16 bytes.
    auto truncated = IcoWithDib(32, xorRows, {});
    truncated.resize(truncated.size() - 4);
    EXPECT_FALSE(DecodeIco(truncated));
    // A valid icon header that announces no images.
    EXPECT_FALSE(DecodeIco(Bytes(std::string_view("\x00\x00\x01\x00\x00\x00", 6))));
    auto badOffset = IcoWithDib(24, std::vector<std::uint8_t>(16, 0), std::vector<std::uint8_t>(8, 0));
    // Byte 18 is the low byte of the entry's offset field, at 6 + 12. It turns 22 into 255, while
    // the file has only 22 + 40 + 16 + 8 = 86 bytes.
    badOffset[18] = 0xFF;  // image offset far past the end
    EXPECT_FALSE(DecodeIco(badOffset));
}

TEST(IcoReading, EmbeddedPngImagesDecode) {
    const auto png = *EncodePngRgba8(std::vector<std::uint8_t>{9, 8, 7, 6}, 1, 1);
    // File header and the start of the entry for a 1x1, 32-bit image. The loop adds the size, low
    // byte first, and the offset 22 completes the entry.
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0};
    for (int i = 0; i < 4; ++i) ico.push_back(static_cast<std::uint8_t>(png.size() >> (8 * i)));
    ico.insert(ico.end(), {22, 0, 0, 0});
    ico.insert(ico.end(), png.begin(), png.end());
    // Goes through the general decoder, so the icon signature must be recognised first and the PNG
    // inside it after that.
    auto image = DecodeImage(ico);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

}  // namespace
}  // namespace pinnacove::icons::image_data
