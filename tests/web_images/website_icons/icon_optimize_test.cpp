#include "web_images/website_icons/icon_optimize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/image_data/convert.h"
#include "library/image_data/sharpen.h"
#include "web_images/website_icons/icon_measure.h"
#include "web_images/website_icons/test_images.h"

namespace pinnacove::web_images {
namespace {

using icons::image_data::Image;
using testing::Filled;
using testing::PngUri;

TEST(SharpenSettings, SidesAndDetailPickTheRow) {
    const struct {
        std::uint32_t side;
        float detail;
        float sigma;
        std::int32_t threshold;
    } cases[] = {
        {16, 50.0f, 1.2f, 1},   {200, 0.0f, 1.2f, 1},    {64, 50.0f, 1.2f, 1},   {65, 50.0f, 1.05f, 1},
        {100, 20.0f, 1.05f, 1}, {128, 50.0f, 1.05f, 1},  {129, 50.0f, 0.9f, 2},  {256, 10.0f, 1.05f, 1},
        {256, 14.0f, 0.9f, 2},  {256, 13.99f, 1.05f, 1}, {1000, 5.99f, 1.2f, 1}, {1000, 6.0f, 1.05f, 1},
    };
    for (const auto& c : cases) {
        const auto settings = SharpenSettingsFor(c.side, c.detail);
        EXPECT_EQ(settings.sigma, c.sigma) << c.side << " " << c.detail;
        EXPECT_EQ(settings.threshold, c.threshold) << c.side << " " << c.detail;
    }
}

TEST(DetailOf, MeasuresFromStepWithNeighboursLeftAndAbove) {
    const auto detail = [](const Image& image) {
        return DetailOf(icons::image_data::ToRgba8(image), image.width, image.height);
    };
    EXPECT_EQ(detail(Filled(200, 200, 90, 90, 90, 255)), 0.0f);
    EXPECT_EQ(detail(Filled(1, 300, 0, 0, 0, 255)), 0.0f);

    // Only the first column differs: no sample point lies on it, but the points of column 1
    // compare with it on their left. 4 x 4, step 1: 3 x 3 points, 18 differences, 3 of 255.
    auto column = Filled(4, 4, 0, 0, 0, 255);
    for (int y = 0; y < 4; ++y) testing::SetPixel(column, 0, y, 255, 255, 255, 255);
    EXPECT_FLOAT_EQ(detail(column), 3.0f * 255.0f / 18.0f);

    // Invisible points are passed over; their neighbours count whatever their alpha.
    auto hidden = Filled(4, 4, 255, 255, 255, 0);
    testing::SetPixel(hidden, 1, 1, 0, 0, 0, 255);
    EXPECT_FLOAT_EQ(detail(hidden), 255.0f);
    EXPECT_EQ(detail(Filled(64, 64, 255, 255, 255, 0)), 0.0f);

    // 256 pixels: step 2, so a change at odd columns only is never seen.
    auto odd = Filled(256, 256, 0, 0, 0, 255);
    for (int y = 0; y < 256; ++y)
        for (int x = 1; x < 256; x += 2) testing::SetPixel(odd, x, y, 255, 255, 255, 255);
    EXPECT_EQ(detail(odd), 0.0f);
}

TEST(UnsharpMask, MovesOnlyWhatDiffersFromTheBlurByMoreThanTheThreshold) {
    // A flat picture equals its blur and stays as it is.
    auto flat = Filled(20, 20, 100, 150, 200, 255);
    icons::image_data::UnsharpMaskRgba8(flat.pixels, 20, 20, 1.2f, 1);
    EXPECT_EQ(flat.pixels, Filled(20, 20, 100, 150, 200, 255).pixels);

    // A step from 100 to 160 overshoots on both sides next to the edge.
    auto step = Filled(20, 4, 100, 100, 100, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 10; x < 20; ++x) testing::SetPixel(step, x, y, 160, 160, 160, 255);
    icons::image_data::UnsharpMaskRgba8(step.pixels, 20, 4, 1.2f, 1);
    EXPECT_LT(testing::PixelAt(step, 9, 2)[0], 100);
    EXPECT_GT(testing::PixelAt(step, 10, 2)[0], 160);
    EXPECT_EQ(testing::PixelAt(step, 0, 2)[0], 100) << "far from the edge";
    EXPECT_EQ(testing::PixelAt(step, 9, 2)[3], 255);

    // A gentle slope differs from its blur by at most 1 and survives threshold 1.
    Image slope = Filled(40, 1, 0, 0, 0, 255);
    for (int x = 0; x < 40; ++x) testing::SetPixel(slope, x, 0, static_cast<std::uint8_t>(x), 0, 0, 255);
    const auto before = slope.pixels;
    icons::image_data::UnsharpMaskRgba8(slope.pixels, 40, 1, 1.2f, 1);
    EXPECT_EQ(slope.pixels, before);

    const auto kernel = icons::image_data::GaussianKernel(1.2f);
    EXPECT_EQ(kernel.size(), 9u);
    float sum = 0;
    for (float w : kernel) sum += w;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

Image Optimized(const Image& input) {
    auto result = OptimizeIconImage(PngUri(input));
    EXPECT_TRUE(result) << result.error();
    return result ? testing::DecodePngUri(*result) : Image{};
}

TEST(OptimizeIconImage, FitsInto512AndAnswersRgba) {
    const struct {
        std::int32_t width, height, outWidth, outHeight;
    } cases[] = {{16, 16, 512, 512}, {32, 32, 512, 512}, {1, 300, 2, 512}, {300, 100, 512, 171}, {1024, 256, 512, 128}};
    for (const auto& c : cases) {
        const Image out = Optimized(Filled(c.width, c.height, 40, 80, 120, 255));
        EXPECT_EQ(out.width, c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(out.height, c.outHeight) << c.width << "x" << c.height;
        EXPECT_EQ(out.channels, 4);
        EXPECT_EQ(out.bitDepth, 8);
    }
    Image grey;
    grey.width = grey.height = 8;
    grey.channels = 1;
    grey.pixels.assign(64, 77);
    const Image fromGrey = Optimized(grey);
    EXPECT_EQ(fromGrey.channels, 4);
    EXPECT_EQ(std::vector<int>(testing::PixelAt(fromGrey, 100, 100), testing::PixelAt(fromGrey, 100, 100) + 4),
              (std::vector<int>{77, 77, 77, 255}));
}

TEST(OptimizeIconImage, TransparentInGivesTransparentBlackOut) {
    const Image clear = Optimized(Filled(64, 64, 200, 10, 10, 0));
    ASSERT_EQ(clear.width, 512);
    bool allClear = true;
    for (std::uint8_t value : clear.pixels) allClear = allClear && value == 0;
    EXPECT_TRUE(allClear);

    // An opaque square inside a transparent frame: sharpening spreads colour and alpha
    // outwards, yet every pixel transparent before sharpening is (0, 0, 0, 0) after it.
    auto framed = Filled(512, 512, 255, 255, 255, 0);
    for (int y = 200; y < 300; ++y)
        for (int x = 200; x < 300; ++x) testing::SetPixel(framed, x, y, 250, 30, 30, 255);
    const Image out = Optimized(framed);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const std::uint8_t* p = testing::PixelAt(out, x, y);
            if (testing::PixelAt(framed, x, y)[3] == 0) {
                ASSERT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 0, 0})) << x << "," << y;
            }
        }
    EXPECT_EQ(testing::PixelAt(out, 250, 250)[3], 255);
}

TEST(OptimizeIconImage, A512PictureIsSharpenedWithoutResampling) {
    // Opaque noise: premultiplying is the identity, so the answer is exactly the unsharp mask
    // of the input with the row the picture's size and detail choose.
    auto noise = Filled(512, 512, 0, 0, 0, 255);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < noise.pixels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i % 4 != 3) noise.pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    const float detail = DetailOf(noise.pixels, 512, 512);
    const auto settings = SharpenSettingsFor(512, detail);
    EXPECT_EQ(settings.threshold, 2);
    auto expected = noise.pixels;
    icons::image_data::UnsharpMaskRgba8(expected, 512, 512, settings.sigma, settings.threshold);
    for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    EXPECT_EQ(Optimized(noise).pixels, expected);
}

TEST(OptimizeIconImage, FailuresAreTexts) {
    const struct {
        std::string uri;
        std::string prefix;
    } cases[] = {
        {"no comma here", "Invalid data URI for icon data"},
        {"", "Failed to decode icon for optimization: "},
        {"data:image/png;base64,", "Failed to decode icon for optimization: "},
        {"data:image/png;base64,QQ==", "Failed to decode icon for optimization: "},
        {"data:image/png;base64,Q Q==", "Failed to decode icon base64 data: "},
        {"data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=", "Failed to decode icon for optimization: "},
    };
    for (const auto& c : cases) {
        const auto result = OptimizeIconImage(c.uri);
        ASSERT_FALSE(result) << c.uri;
        EXPECT_TRUE(result.error().starts_with(c.prefix)) << c.uri << ": " << result.error();
    }
    EXPECT_EQ(OptimizeIconImage("no comma here").error(), "Invalid data URI for icon data");
}

}  // namespace
}  // namespace pinnacove::web_images
