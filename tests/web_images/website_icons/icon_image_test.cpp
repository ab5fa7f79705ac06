#include "web_images/website_icons/icon_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "library/image_data/base64.h"
#include "library/image_data/image_format.h"
#include "web_images/website_icons/test_images.h"

namespace pinnacove::web_images {
namespace {

using icons::image_data::Image;
using testing::Bytes;
using testing::Filled;
using testing::Png;

IconCandidate Candidate(std::uint64_t order = 0, std::uint32_t declaredSize = 0, std::uint8_t kind = 0) {
    return IconCandidate{"https://example.test/icon", order, declaredSize, kind};
}

std::optional<DecodedWebsiteIcon> DecodeText(std::string_view text) {
    return DecodeWebsiteIcon(Bytes(text), Candidate());
}

TEST(DecodeWebsiteIcon, MeasuresQualityAndAspectFromTheSides) {
    const struct {
        std::int32_t width, height;
        std::uint8_t quality;
        std::uint16_t aspect;
    } cases[] = {
        {32, 32, 0, 1000}, {64, 64, 1, 1000}, {120, 60, 2, 500},  {600, 100, 0, 166}, {1, 1, 0, 1000},
        {51, 101, 2, 504}, {50, 101, 1, 495}, {101, 500, 2, 202}, {100, 500, 0, 200},  // a strip: 500 is 5 x 100
        {30, 300, 0, 100},
    };
    for (const auto& c : cases) {
        const auto icon = DecodeWebsiteIcon(Png(Filled(c.width, c.height, 10, 20, 30, 255)), Candidate(7, 48, 3));
        ASSERT_TRUE(icon) << c.width << "x" << c.height;
        EXPECT_EQ(icon->quality, c.quality) << c.width << "x" << c.height;
        EXPECT_EQ(icon->aspectPermille, c.aspect) << c.width << "x" << c.height;
        EXPECT_EQ(icon->minSide, static_cast<std::uint32_t>(std::min(c.width, c.height)));
        EXPECT_EQ(icon->maxSide, static_cast<std::uint32_t>(std::max(c.width, c.height)));
        EXPECT_EQ(icon->order, 7u);
        EXPECT_EQ(icon->declaredSize, 48u);
        EXPECT_EQ(icon->kind, 3u);
    }
}

TEST(DecodeWebsiteIcon, SamplesAGridFromZeroForVisibility) {
    EXPECT_FALSE(DecodeWebsiteIcon(Png(Filled(64, 64, 255, 0, 0, 0)), Candidate()));
    EXPECT_FALSE(DecodeWebsiteIcon(Png(Filled(64, 64, 255, 0, 0, 15)), Candidate())) << "alpha 15 counts as unseen";
    EXPECT_TRUE(DecodeWebsiteIcon(Png(Filled(64, 64, 255, 0, 0, 16)), Candidate()));

    // 256 pixels: step 2, so (1, 1) is never sampled and (2, 2) and (0, 0) are.
    const struct {
        std::int32_t x, y;
        bool visible;
    } cases[] = {{1, 1, false}, {3, 0, false}, {2, 2, true}, {0, 0, true}, {254, 254, true}, {255, 255, false}};
    for (const auto& c : cases) {
        auto image = Filled(256, 256, 0, 0, 0, 0);
        testing::SetPixel(image, c.x, c.y, 0, 0, 0, 255);
        EXPECT_EQ(DecodeWebsiteIcon(Png(image), Candidate()).has_value(), c.visible) << c.x << "," << c.y;
    }
}

TEST(DecodeWebsiteIcon, KeepsEachLayoutAndItsDepth) {
    Image grey16;
    grey16.width = 3;
    grey16.height = 2;
    grey16.channels = 1;
    grey16.bitDepth = 16;
    const std::uint16_t samples[] = {0, 1, 257, 40000, 65534, 65535};
    grey16.pixels.resize(sizeof samples);
    std::memcpy(grey16.pixels.data(), samples, sizeof samples);

    const auto icon = DecodeWebsiteIcon(Png(grey16), Candidate());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image.channels, 1);
    EXPECT_EQ(icon->image.bitDepth, 16);
    EXPECT_EQ(icon->image.pixels, grey16.pixels);

    // The data URI is a 16-bit grey PNG (IHDR bit depth 16, colour type 0) with the same samples.
    const auto uri = EncodeIconDataUri(icon->image);
    ASSERT_TRUE(uri) << uri.error();
    auto bytes = icons::image_data::DecodeIconBase64(*uri);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 26u);
    EXPECT_EQ((*bytes)[24], 16) << "bit depth";
    EXPECT_EQ((*bytes)[25], 0) << "colour type grey";
    const Image back = testing::DecodePngUri(*uri);
    EXPECT_EQ(back.bitDepth, 16);
    EXPECT_EQ(back.pixels, grey16.pixels);
    EXPECT_EQ(*EncodeIconDataUri(icon->image), *uri) << "encoding is deterministic";

    for (const std::uint8_t channels : {1, 2, 3, 4}) {
        Image image;
        image.width = image.height = 4;
        image.channels = channels;
        image.pixels.assign(16u * channels, 200);
        const auto decoded = DecodeWebsiteIcon(Png(image), Candidate());
        ASSERT_TRUE(decoded) << int(channels);
        EXPECT_EQ(decoded->image.channels, channels);
        EXPECT_EQ(decoded->image.bitDepth, 8);
    }
}

TEST(DecodeWebsiteIcon, RefusesHugeHeadersBeforeAllocating) {
    // 4,097 x 4,096 is above the website bound of 16,777,216 pixels but within the shell's.
    EXPECT_FALSE(DecodeWebsiteIcon(testing::PngHeaderOnly(4097, 4096), Candidate()));
#ifndef _WIN32
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(DecodeWebsiteIcon(testing::PngHeaderOnly(50000, 50000), Candidate()));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024) << "peak RSS rise in KiB";
#else
    EXPECT_FALSE(DecodeWebsiteIcon(testing::PngHeaderOnly(50000, 50000), Candidate()));
#endif
}

TEST(DecodeWebsiteIcon, RendersSvgAt512OnTheLongerSide) {
    const struct {
        std::string_view svg;
        std::int32_t width, height;
    } cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle cx="12" cy="12" r="10" fill="red"/></svg>)",
         512, 512},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 30"><rect width="100" height="30" fill="#00f"/></svg>)",
         512, 154},
        {R"(<?xml version="1.0"?><!-- a note --><svg xmlns="http://www.w3.org/2000/svg" width="30" height="100"><rect width="30" height="100"/></svg>)",
         154, 512},
    };
    for (const auto& c : cases) {
        const auto icon = DecodeText(c.svg);
        ASSERT_TRUE(icon) << c.svg;
        EXPECT_EQ(icon->image.width, c.width) << c.svg;
        EXPECT_EQ(icon->image.height, c.height) << c.svg;
        EXPECT_EQ(icon->image.channels, 4);
        EXPECT_EQ(icon->image.bitDepth, 8);
    }
    const auto circle = DecodeText(cases[0].svg);
    EXPECT_EQ(circle->quality, 2);
    const std::uint8_t* centre = testing::PixelAt(circle->image, 256, 256);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[3], 255);
    const std::uint8_t* corner = testing::PixelAt(circle->image, 0, 0);
    EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{0, 0, 0, 0})) << "transparent black";
}

TEST(DecodeWebsiteIcon, SvgColoursComeBackAsStraightAlpha) {
    const auto icon = DecodeText(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="blue" fill-opacity="0.5"/></svg>)");
    ASSERT_TRUE(icon);
    const std::uint8_t* p = testing::PixelAt(icon->image, 100, 100);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_GE(p[2], 250) << "not premultiplied, not divided twice";
    EXPECT_NEAR(p[3], 127, 2);
}

TEST(DecodeWebsiteIcon, SvgGradientsAndClassStylesRender) {
    const auto gradient = DecodeText(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <defs><linearGradient id="g" x1="0" x2="1"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></linearGradient></defs>
        <rect width="10" height="10" fill="url(#g)"/></svg>)svg");
    ASSERT_TRUE(gradient);
    const std::uint8_t* left = testing::PixelAt(gradient->image, 5, 256);
    const std::uint8_t* right = testing::PixelAt(gradient->image, 506, 256);
    EXPECT_GT(left[0], left[2]);
    EXPECT_GT(right[2], right[0]);

    // One stop paints its colour (nanosvg alone would read past the stop).
    const auto oneStop = DecodeText(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <linearGradient id="g"><stop offset="0" stop-color="#f00"/></linearGradient>
        <rect width="10" height="10" fill="url(#g)"/></svg>)svg");
    ASSERT_TRUE(oneStop);
    const std::uint8_t* solid = testing::PixelAt(oneStop->image, 300, 300);
    EXPECT_EQ(std::vector<int>(solid, solid + 4), (std::vector<int>{255, 0, 0, 255}));

    const auto styled = DecodeText(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <style>.mark { fill: #00ff00; } .empty {
        } .spaced { stroke: none;	 }</style><rect class="mark" width="10" height="10"/></svg>)");
    ASSERT_TRUE(styled);
    const std::uint8_t* p = testing::PixelAt(styled->image, 256, 256);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 255, 0, 255}));
}

TEST(DecodeWebsiteIcon, RefusesSvgWithoutSizeOrVisibleDrawing) {
    const std::string_view refused[] = {
        "plain text, no drawing",
        "",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="24"><rect width="24" height="24"/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="-3"><rect width="24" height="24"/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="nan" height="24"><rect width="24" height="24"/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 0 24"><rect width="24" height="24"/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"></svg>)",
        // <image> is never loaded, so a drawing made only of one is invisible.
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="24" height="24"><image href="file:///C:/Windows/win.ini" xlink:href="\\server\share\a.png" width="24" height="24"/><image href="http://127.0.0.1:9/a.png" width="24" height="24"/></svg>)",
        // A class rule that never closes (nanosvg would read through a null pointer).
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><style>.a{fill:#0f</style><path class="a" d="M0 0h9v9z"/></svg>)",
        // <use> draws nothing.
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><defs><rect id="r" width="24" height="24"/></defs><use href="#r"/></svg>)",
    };
    for (const auto text : refused) EXPECT_FALSE(DecodeText(text)) << text;
}

TEST(DecodeWebsiteIcon, RefusesSvgWithTooManyPathPoints) {
    const auto document = [](int paths) {
        std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
        for (int i = 0; i < paths; ++i) svg += R"(<path d="M1 1L2 2L1 2Z"/>)";
        return svg + "</svg>";
    };
    EXPECT_TRUE(DecodeText(document(100)));
    EXPECT_FALSE(DecodeText(document(12000)));
}

TEST(DecodeDataUrl, DecodesBase64OrPercentEscapes) {
    const struct {
        std::string_view url;
        std::optional<std::string_view> payload;
    } cases[] = {
        {"data:image/svg+xml;base64,PHN2Zz4=", "<svg>"},
        {"data:;BASE64,PHN2Zz4=", "<svg>"},
        {"data:image/png;charset=x;Base64,QQ==", "A"},
        {"data:base64,QQ==", "A"},
        {"data:image/svg+xml,%3Csvg%3e%20x", "<svg> x"},
        {"data:image/svg+xml,100%", "100%"},
        {"data:image/svg+xml,%zz%4", "%zz%4"},
        {"data:text/plain, untrimmed ,", " untrimmed ,"},
        {"data:,", ""},
        {"data:image/png;base64,", ""},
        {"DATA:image/png;base64,QQ==", std::nullopt},
        {"https://example.test/a.png", std::nullopt},
        {"data:image/png;base64QQ==", std::nullopt},
        {"data:image/png;base64,QR==", std::nullopt},  // spare bits set
        {"data:image/png;base64,QQ", std::nullopt},
        {"data:image/png;base64,Q Q==", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto bytes = DecodeDataUrl(c.url);
        ASSERT_EQ(bytes.has_value(), c.payload.has_value()) << c.url;
        if (bytes) EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.payload) << c.url;
    }
}

DecodedWebsiteIcon Ranked(std::uint8_t quality, std::uint16_t aspect, std::uint32_t minSide, std::uint32_t maxSide,
                          std::uint32_t declared, std::uint8_t kind, std::uint64_t order) {
    DecodedWebsiteIcon icon;
    icon.quality = quality;
    icon.aspectPermille = aspect;
    icon.minSide = minSide;
    icon.maxSide = maxSide;
    icon.declaredSize = declared;
    icon.kind = kind;
    icon.order = order;
    // Each record's picture tells it apart: a 1x1 pixel coloured by its order.
    icon.image = Filled(1, 1, static_cast<std::uint8_t>(order), 0, 0, 255);
    return icon;
}

std::uint64_t OrderOf(const std::string& uri) {
    return testing::PixelAt(testing::DecodePngUri(uri), 0, 0)[0];
}

TEST(RankWebsiteIcons, SortsByEachKeyInTurn) {
    const struct {
        const char* what;
        DecodedWebsiteIcon better, worse;
    } cases[] = {
        {"quality", Ranked(2, 100, 1, 1, 0, 0, 9), Ranked(1, 1000, 500, 500, 999, 9, 1)},
        {"aspect", Ranked(1, 900, 1, 1, 0, 0, 9), Ranked(1, 800, 500, 500, 999, 9, 1)},
        {"min side", Ranked(1, 900, 60, 1, 0, 0, 9), Ranked(1, 900, 59, 500, 999, 9, 1)},
        {"max side", Ranked(1, 900, 60, 70, 0, 0, 9), Ranked(1, 900, 60, 69, 999, 9, 1)},
        {"declared size", Ranked(1, 900, 60, 70, 64, 0, 9), Ranked(1, 900, 60, 70, 32, 9, 1)},
        {"kind", Ranked(1, 900, 60, 70, 64, 5, 9), Ranked(1, 900, 60, 70, 64, 4, 1)},
        {"order", Ranked(1, 900, 60, 70, 64, 5, 1), Ranked(1, 900, 60, 70, 64, 5, 2)},
    };
    for (const auto& c : cases) {
        const auto texts = RankWebsiteIcons({c.worse, c.better});
        ASSERT_EQ(texts.size(), 2u) << c.what;
        EXPECT_EQ(OrderOf(texts[0]), c.better.order) << c.what;
    }
}

TEST(RankWebsiteIcons, EqualRecordsKeepTheirFoundOrderAndCapAtEight) {
    std::vector<DecodedWebsiteIcon> icons;
    for (std::uint64_t order = 12; order >= 1; --order) icons.push_back(Ranked(1, 1000, 64, 64, 0, 2, order));
    const auto texts = RankWebsiteIcons(icons);
    ASSERT_EQ(texts.size(), 8u);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(OrderOf(texts[i]), i + 1);
}

TEST(RankWebsiteIcons, TheSameImageFromTwoUrlsGivesOneText) {
    const auto png = Png(Filled(48, 48, 1, 2, 3, 255));
    auto first = DecodeWebsiteIcon(png, Candidate(0, 0, 4));
    auto second = DecodeWebsiteIcon(png, Candidate(5, 0, 4));
    ASSERT_TRUE(first && second);
    const auto texts = RankWebsiteIcons({*first, *second});
    ASSERT_EQ(texts.size(), 1u);

    // Repeats do not count towards the eight.
    std::vector<DecodedWebsiteIcon> icons;
    for (std::uint64_t order = 0; order < 6; ++order) icons.push_back(Ranked(2, 1000, 100, 200, 0, 0, 1));
    for (std::uint64_t order = 2; order < 12; ++order) icons.push_back(Ranked(1, 1000, 64, 64, 0, 0, order));
    const auto capped = RankWebsiteIcons(icons);
    ASSERT_EQ(capped.size(), 8u);
    for (std::size_t i = 0; i < capped.size(); ++i) EXPECT_EQ(OrderOf(capped[i]), i + 1);
}

TEST(RankWebsiteIcons, SkipsRecordsThatCannotBeEncoded) {
    auto broken = Ranked(2, 1000, 512, 512, 0, 0, 1);
    broken.image.pixels.clear();
    EXPECT_TRUE(RankWebsiteIcons({}).empty());
    EXPECT_TRUE(RankWebsiteIcons({broken}).empty());
    const auto texts = RankWebsiteIcons({broken, Ranked(0, 1000, 1, 1, 0, 0, 3)});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(OrderOf(texts[0]), 3u);
    const auto error = EncodeIconDataUri(broken.image);
    ASSERT_FALSE(error);
    EXPECT_TRUE(error.error().starts_with("Failed to encode website icon: ")) << error.error();
}

TEST(RankWebsiteIcons, A24PixelSvgOutranksA64PixelPng) {
    auto png = DecodeWebsiteIcon(Png(Filled(64, 64, 9, 9, 9, 255)), Candidate(0, 64, 5));
    auto svg = DecodeText(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><rect width="24" height="24" fill="#0a0"/></svg>)");
    ASSERT_TRUE(png && svg);
    const auto texts = RankWebsiteIcons({*png, *svg});
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(testing::DecodePngUri(texts[0]).width, 512);
}

TEST(DecodeWebsiteIcon, ManyCallersAtOnceEachGetTheirOwnResult) {
    std::vector<std::thread> threads;
    std::vector<int> widths(8, 0);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &widths] {
            const auto icon = DecodeWebsiteIcon(Png(Filled(10 + i, 10, 1, 1, 1, 255)), Candidate());
            widths[i] = icon ? icon->image.width : -1;
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(widths[i], 10 + i);
}

}  // namespace
}  // namespace pinnacove::web_images
