#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app_shell/window_icon/ico_frames.h"

namespace pinnacove {
namespace {

using window_icon::ChooseSquareFrame;
using window_icon::IcoFrame;
using window_icon::TrayIconEdge;
using window_icon::WindowIconEdge;

// Writes the low byte first, as ICO and bitmap fields require: 0x1234 becomes 34 12. Higher bits
// are dropped.
void PutU16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void PutU32(std::string& out, std::uint32_t value) {
    // Low half first, which together with PutU16 gives four little-endian bytes.
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// An ICO file whose frames are given as (width, height, data).
struct FrameSource {
    unsigned width;
    unsigned height;
    std::string data;
};
// Lays out a 6-byte header, one 16-byte directory entry per frame, then the frame data in the same
// order. The sizes and offsets agree with the data; tests that need a damaged file cut the result
// afterwards.
std::string IcoFile(const std::vector<FrameSource>& frames) {
    std::string file;
    PutU16(file, 0);
    // Type 1 marks an icon; the cursor header tested further down has 2 here.
    PutU16(file, 1);
    PutU16(file, static_cast<unsigned>(frames.size()));
    // Data starts right after the directory: with two frames at 6 + 16 * 2 = 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(frames.size());
    for (const auto& frame : frames) {
        // The directory has one byte per dimension, so 256 does not fit and is stored as 0.
        file.push_back(static_cast<char>(frame.width == 256 ? 0 : frame.width));
        file.push_back(static_cast<char>(frame.height == 256 ? 0 : frame.height));
        file.push_back(0);
        file.push_back(0);
        PutU16(file, 1);
        PutU16(file, 32);
        PutU32(file, static_cast<std::uint32_t>(frame.data.size()));
        PutU32(file, offset);
        offset += static_cast<std::uint32_t>(frame.data.size());
    }
    for (const auto& frame : frames) file += frame.data;
    return file;
}

// The last two fields stay zero because these frames have no data behind them; choosing a frame
// needs just the edges.
std::vector<IcoFrame> Squares(std::initializer_list<std::uint32_t> edges) {
    std::vector<IcoFrame> frames;
    for (const auto edge : edges) frames.push_back({edge, edge, 0, 0});
    return frames;
}

// The ten frames the logo is specified with.
const std::vector<IcoFrame> kLogoFrames = Squares({16, 24, 32, 48, 64, 72, 80, 96, 128, 256});

// Returns the edge instead of the index so that failures read as sizes. When nothing is chosen it
// records a failure and returns 0, an edge the tables do not expect.
std::uint32_t Chosen(const std::vector<IcoFrame>& frames, std::uint32_t edge) {
    auto index = ChooseSquareFrame(frames, edge);
    EXPECT_TRUE(index) << index.error();
    return index ? frames[*index].width : 0;
}

TEST(IcoFrameChoice, ScaleFactorsPickTheClosestFrameAndTiesGoToTheLargerOne) {
    // Wanted edges are 32 and 16 times the scale, kept within 32 to 256 for the window and 16 to
    // 64 for the tray. At 1.25 the window wants 40, equally far from 32 and 48, so 48 wins. At 6.0
    // it wants 192, 64 away from both 128 and 256, and takes 256, while the tray's 96 is held at
    // 64.
    const struct {
        double scale;
        std::uint32_t windowWanted, windowFrame, trayWanted, trayFrame;
    } cases[] = {
        {1.0, 32, 32, 16, 16},   {1.25, 40, 48, 20, 24},  {1.5, 48, 48, 24, 24},   {1.75, 56, 64, 28, 32},
        {2.0, 64, 64, 32, 32},   {2.5, 80, 80, 40, 48},   {3.0, 96, 96, 48, 48},   {3.5, 112, 128, 56, 64},
        {4.0, 128, 128, 64, 64}, {6.0, 192, 256, 64, 64}, {8.0, 256, 256, 64, 64}, {20.0, 256, 256, 64, 64},
        {0.5, 32, 32, 16, 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowIconEdge(c.scale), c.windowWanted) << c.scale;
        EXPECT_EQ(TrayIconEdge(c.scale), c.trayWanted) << c.scale;
        EXPECT_EQ(Chosen(kLogoFrames, WindowIconEdge(c.scale)), c.windowFrame) << c.scale;
        EXPECT_EQ(Chosen(kLogoFrames, TrayIconEdge(c.scale)), c.trayFrame) << c.scale;
    }
}

TEST(IcoFrameChoice, UnusableScaleFactorsFallBackToTheBaseSizes) {
    // Infinity falls back to the base size rather than to the upper limit, so it is not treated as
    // a very large scale.
    for (const double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(WindowIconEdge(scale), 32u) << scale;
        EXPECT_EQ(TrayIconEdge(scale), 16u) << scale;
    }
    // Half-way values round away from zero: 1.03125 x 16 = 16.5.
    EXPECT_EQ(TrayIconEdge(1.03125), 17u);
}

TEST(IcoFrameChoice, OnlySquareFramesCountAndTheFirstOfEqualFramesWins) {
    // The first and last frames have one side of exactly 48 but are not square. Of the two equal
    // 40 x 40 frames, index 1 comes before index 2.
    std::vector<IcoFrame> frames = {{48, 32, 0, 0}, {40, 40, 10, 0}, {40, 40, 20, 0}, {32, 48, 0, 0}};
    auto index = ChooseSquareFrame(frames, 48);
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, 1u);

    const auto none = ChooseSquareFrame({{48, 32, 0, 0}, {16, 20, 0, 0}}, 32);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "logo.ico has no square frames");
    EXPECT_FALSE(ChooseSquareFrame({}, 32));
}

TEST(IcoDirectory, ReadsEntriesAndRefusesFramesOutsideTheFile) {
    // The directory ends at byte 38, so the frames occupy bytes 38 to 41 and 42 to 47 of a 48-byte
    // file.
    const std::string file = IcoFile({{16, 16, "aaaa"}, {256, 256, "bbbbbb"}});
    auto frames = window_icon::ReadIcoDirectory(file);
    ASSERT_TRUE(frames) << frames.error();
    ASSERT_EQ(frames->size(), 2u);
    EXPECT_EQ((*frames)[1].width, 256u);  // stored as 0
    EXPECT_EQ(file.substr((*frames)[1].offset, (*frames)[1].size), "bbbbbb");

    // Losing one byte leaves 47, while the second frame needs 48. The message counts frames from
    // zero.
    std::string cut = file.substr(0, file.size() - 1);
    const auto outside = window_icon::ReadIcoDirectory(cut);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), "Failed to read ICO file: frame 1 lies outside the file");
    EXPECT_FALSE(window_icon::ReadIcoDirectory(""));
    // The explicit length keeps the zero bytes, which would otherwise end the string at once.
    EXPECT_FALSE(window_icon::ReadIcoDirectory(std::string("\0\0\2\0\1\0", 6)));  // a cursor file
    // Twenty bytes hold the header and 14 of the first entry's 16 bytes.
    EXPECT_FALSE(window_icon::ReadIcoDirectory(file.substr(0, 20)));              // directory cut short
}

// Produces just the PNG signature and the start of the header chunk, up to width and height. That
// suffices because the test decoders do not parse it.
std::string Png(std::uint32_t edge) {
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    // PNG numbers are big-endian, the reverse of the ICO fields, so the highest byte goes first.
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((edge >> shift) & 0xFF));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((edge >> shift) & 0xFF));
    return png;
}

// A 2x2 bitmap frame with the given bit depth, colour rows bottom-up, then the mask.
std::string BitmapFrame(unsigned bits, const std::string& palette, const std::string& rows, const std::string& mask) {
    std::string data;
    // The header's own size, 40 bytes, comes first; the palette, colour rows and mask follow it
    // directly.
    PutU32(data, 40);
    PutU32(data, 2);
    PutU32(data, 4);  // colour and mask rows
    PutU16(data, 1);
    PutU16(data, bits);
    PutU32(data, 0);
    // Counts colour and mask bytes but not the palette.
    PutU32(data, static_cast<std::uint32_t>(rows.size() + mask.size()));
    PutU32(data, 0);
    PutU32(data, 0);
    PutU32(data, 0);
    PutU32(data, 0);
    return data + palette + rows + mask;
}

std::vector<std::uint8_t> Rgba(std::initializer_list<int> values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(IcoBitmapFrames, DecodeToTopDownRgbaWithAlphaFromTheChannelOrTheMask) {
    // Bottom row first: blue, green; then the top row: red (half transparent), white.
    const std::string rows32 =
        std::string("\xff\0\0\xff\0\xff\0\xff", 8) + std::string("\0\0\xff\x80\xff\xff\xff\xff", 8);
    const std::string noMask;
    // Pixels are stored blue, green, red, alpha, so 00 00 ff 80 in the top row comes out as 255,
    // 0, 0, 128. The mask is clear here, so that half transparency comes from the alpha channel.
    auto image = window_icon::DecodeBitmapFrame(BitmapFrame(32, "", rows32, std::string(8, '\0')));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->rgba, Rgba({255, 0, 0, 128, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255}));

    // 24 bits: rows padded to four bytes; the mask makes the top-left pixel transparent.
    const std::string rows24 = std::string("\xff\0\0\0\xff\0\0\0", 8) + std::string("\0\0\xff\xff\xff\xff\0\0", 8);
    // The mask is stored bottom-up as well, so its second group belongs to the top row. The
    // highest bit of 0x80 is the leftmost pixel.
    const std::string mask = std::string("\0\0\0\0", 4) + std::string("\x80\0\0\0", 4);
    image = window_icon::DecodeBitmapFrame(BitmapFrame(24, "", rows24, mask));
    ASSERT_TRUE(image) << image.error();
    // The masked pixel keeps its red and gets alpha 0; the others become fully opaque.
    EXPECT_EQ(image->rgba, Rgba({255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255}));

    // 1 bit with a palette of black and white.
    const std::string palette = std::string("\0\0\0\0\xff\xff\xff\0", 8);
    // Bits are read from the highest down: 0x40 starts 01, giving black then white in the bottom
    // row, and 0x80 starts 10, giving white then black in the top row.
    const std::string rows1 = std::string("\x40\0\0\0", 4) + std::string("\x80\0\0\0", 4);
    image = window_icon::DecodeBitmapFrame(BitmapFrame(1, palette, rows1, std::string(8, '\0')));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->rgba, Rgba({255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
}

TEST(IcoBitmapFrames, RefuseCutShortOrUnusableData) {
    // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need exactly these 16 bytes.
    const std::string rows24 = std::string(16, '\0');
    EXPECT_FALSE(window_icon::DecodeBitmapFrame(BitmapFrame(24, "", rows24, "")));  // no mask
    // The data is long enough at this depth too, so it is the 16-bit format that is refused.
    EXPECT_FALSE(window_icon::DecodeBitmapFrame(BitmapFrame(16, "", rows24, std::string(8, '\0'))));
    // Shorter than the 40-byte header itself.
    EXPECT_FALSE(window_icon::DecodeBitmapFrame(std::string(20, '\0')));
    std::string huge = BitmapFrame(32, "", std::string(16, '\0'), "");
    // Bytes 4 and 5 are the low half of the little-endian width: 00 10 reads as 0x1000, or 4096,
    // far more than the 16 data bytes can cover.
    huge[4] = '\x00';
    huge[5] = '\x10';  // 4096 pixels wide
    EXPECT_FALSE(window_icon::DecodeBitmapFrame(huge));
}

TEST(IcoFrames, PngFramesGoToTheDecoderAndBitmapFramesAreDecodedHere) {
    const std::string bitmap = BitmapFrame(32, "", std::string(16, '\x7f'), std::string(8, '\0'));
    const std::string file = IcoFile({{2, 2, bitmap}, {24, 24, Png(24)}, {48, 48, Png(48)}});
    std::vector<std::string> decoded;
    // Records what it is given and returns a 7 x 7 image. No frame in the file has that size, so a
    // width of 7 proves that the result came from the decoder.
    const window_icon::PngDecoder decoder = [&](std::string_view png) -> Result<framework::IconImage> {
        decoded.emplace_back(png);
        return framework::IconImage{7, 7, {}};
    };
    // Edge 40 is 8 away from 48 and 16 away from 24, so the 48-pixel PNG is passed on, byte for
    // byte.
    auto frame = window_icon::LoadIcoFrame(file, 40, decoder);
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->width, 7u);
    EXPECT_EQ(decoded, std::vector<std::string>{Png(48)});

    // The closest frame is now the 2 x 2 bitmap, and the unchanged decoder count shows that it was
    // decoded without the callback.
    frame = window_icon::LoadIcoFrame(file, 1, decoder);
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->width, 2u);
    EXPECT_EQ(decoded.size(), 1u);

    // An empty decoder gives an error for a PNG frame instead of being called.
    const auto noDecoder = window_icon::LoadIcoFrame(file, 24, {});
    ASSERT_FALSE(noDecoder);
    EXPECT_EQ(noDecoder.error(), "Failed to decode ICO PNG frame: no PNG decoder on this system");
    // The decoder's own error comes back without a prefix.
    const auto decodeFails = window_icon::LoadIcoFrame(
        file, 24, [](std::string_view) -> Result<framework::IconImage> { return Err("broken"); });
    ASSERT_FALSE(decodeFails);
    EXPECT_EQ(decodeFails.error(), "broken");
}

TEST(IcoFrames, TheBuiltInLogoHasSquareFramesForEveryTraySize) {
    // Binary mode keeps Windows from translating line endings inside the icon's bytes.
    std::ifstream in(PINNACOVE_LOGO_ICO, std::ios::binary);
    ASSERT_TRUE(in) << PINNACOVE_LOGO_ICO;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto frames = window_icon::ReadIcoDirectory(file);
    ASSERT_TRUE(frames) << frames.error();
    // These scales want 16, 24, 32, 48 and 64, and the logo must hold each one exactly, so the
    // tray needs no resizing there.
    for (const double scale : {1.0, 1.5, 2.0, 3.0, 4.0}) {
        auto index = ChooseSquareFrame(*frames, TrayIconEdge(scale));
        ASSERT_TRUE(index) << index.error();
        EXPECT_EQ((*frames)[*index].width, TrayIconEdge(scale)) << scale;
    }
    auto largest = ChooseSquareFrame(*frames, WindowIconEdge(8.0));
    ASSERT_TRUE(largest);
    EXPECT_EQ((*frames)[*largest].width, 256u);

    // The built-in file's frames, and what each wanted edge picks from them.
    std::vector<std::uint32_t> edges;
    for (const auto& frame : *frames) edges.push_back(frame.width);
    // Order counts as well as content: the list must equal the one kLogoFrames is built from.
    EXPECT_EQ(edges, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 72, 80, 96, 128, 256}));
    // Wanted edge, then chosen frame. 20, 28, 40, 56 and 112 lie midway between two frames and go
    // to the larger one; the rest match exactly.
    const std::pair<std::uint32_t, std::uint32_t> picks[] = {{16, 16}, {20, 24},   {24, 24},  {28, 32}, {32, 32},
                                                             {40, 48}, {48, 48},   {56, 64},  {64, 64}, {80, 80},
                                                             {96, 96}, {112, 128}, {128, 128}};
    for (const auto& [wanted, frame] : picks) {
        auto index = ChooseSquareFrame(*frames, wanted);
        ASSERT_TRUE(index) << wanted;
        EXPECT_EQ((*frames)[*index].width, frame) << wanted;
    }
}

}  // namespace
}  // namespace pinnacove
