// Icons declared outside the page, and the candidate order.
#include "web_images/website_icons/declared_icons.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "web_images/website_icons/candidate_fetch.h"
#include "web_images/website_icons/reader_test_support.h"

namespace pinnacove::web_images {
namespace {

using testing::Row;
using testing::Rows;
using testing::Texts;
using testing::Url;

TEST(LinkHeaderTest, Relations) {
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> manifests;
        std::vector<Row> candidates;
    };
    const std::string at = "https://site.test/";
    const Case cases[] = {
        {{"</app.webmanifest>; rel=manifest, </i.png>; rel=\"shortcut icon\""},
         {at + "app.webmanifest"},
         {{at + "i.png", 0, 0, 4}}},
        {{"</a.png>; rel=ICON", "</b.png>; rel=Icon; sizes=32x32"},
         {},
         {{at + "a.png", 0, 0, 4}, {at + "b.png", 1, 0, 4}}},
        {{"</p.png>; rel=apple-touch-icon-precomposed"}, {}, {}},
        {{"</t.png>; title=\"a, b\"; rel=icon"}, {}, {}},
        {{"</both>; rel=\"manifest icon\""}, {at + "both"}, {{at + "both", 0, 0, 4}}},
        {{"</m.svg>; rel=mask-icon, </touch.png>; rel=apple-touch-icon, </x>; rel=preload"},
         {},
         {{at + "m.svg", 0, 0, 4}, {at + "touch.png", 1, 0, 4}}},
        {{"<#frag>; rel=icon, <javascript:x>; rel=icon"}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<framework::http::WebUrl> manifests;
        std::vector<IconCandidate> candidates;
        ParseLinkHeaderIcons(c.values, Url(at), manifests, candidates);
        EXPECT_EQ(Texts(manifests), c.manifests) << c.values[0];
        EXPECT_EQ(Rows(candidates), c.candidates) << c.values[0];
    }
}

TEST(ManifestTest, IconsThenShortcutIconsNumberedByEntry) {
    const auto found = ParseManifestIcons(R"({
        "icons": [
            {"sizes": "512x512"},
            {"src": "/i/192.png", "sizes": "48x48 192x192", "purpose": "maskable any"},
            {"src": "data:image/png;base64,AAAA", "purpose": "maskable"}
        ],
        "shortcuts": [{"icons": [{"src": "s.png", "sizes": "any", "purpose": "ANY"}]}, {"icons": "none"}, 7]
    })",
                                          Url("https://site.test/m/app.webmanifest"), 10);
    EXPECT_EQ(Rows(found), (std::vector<Row>{{"https://site.test/i/192.png", 11, 192, 6},
                                             {"data:image/png;base64,AAAA", 12, 0, 5},
                                             {"https://site.test/m/s.png", 13, 1024, 6}}));
}

TEST(ManifestTest, EntryRules) {
    using nlohmann::json;
    const auto base = Url("https://site.test/");
    struct Case {
        const char* entry;
        std::optional<std::pair<std::uint32_t, int>> sizeKind;
    };
    const Case cases[] = {
        {R"({"src":"a.png","sizes":"16x16 32x32 any"})", std::pair<std::uint32_t, int>{1024, 5}},
        {R"({"src":"a.png","sizes":"48X48","purpose":"ANY"})", std::pair<std::uint32_t, int>{48, 6}},
        {R"({"src":"a.png","sizes":48,"purpose":["any"]})", std::pair<std::uint32_t, int>{0, 5}},
        {R"({"src":"a.png","purpose":"anyway"})", std::pair<std::uint32_t, int>{0, 5}},
        {R"({"src":12})", std::nullopt},
        {R"({"sizes":"any"})", std::nullopt},
        {R"({"src":"#x"})", std::nullopt},
        {R"("a.png")", std::nullopt},
    };
    for (const Case& c : cases) {
        auto candidate = ParseManifestIconEntry(base, 3, 4, json::parse(c.entry));
        ASSERT_EQ(candidate.has_value(), c.sizeKind.has_value()) << c.entry;
        if (!candidate) continue;
        EXPECT_EQ(candidate->declaredSize, c.sizeKind->first) << c.entry;
        EXPECT_EQ(candidate->kind, c.sizeKind->second) << c.entry;
        EXPECT_EQ(candidate->order, 7u);
    }
    const auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(ParseManifestIconEntry(base, max - 1, 5, json::parse(R"({"src":"a.png"})"))->order, max);
}

TEST(ManifestTest, AnythingButAnObjectGivesNothing) {
    for (const char* body : {"[{\"icons\":[{\"src\":\"a.png\"}]}]", "{\"icons\":[{\"src\":\"a.png\"}],}", "", "null",
                             "{\"icons\":[{\"src\":\"a.png\"}]} x"}) {
        EXPECT_TRUE(ParseManifestIcons(body, Url("https://site.test/"), 0).empty()) << body;
    }
    EXPECT_TRUE(
        ParseManifestIcons(std::string(100000, '[') + std::string(100000, ']'), Url("https://site.test/"), 0).empty());
}

TEST(BrowserconfigTest, SquareTilesAndImages) {
    const auto found = ParseBrowserconfigIcons(
        "<browserconfig><msapplication><tile><square150x150logo src=\"/mstile-150.png\"/>"
        "<wide310x150logo src=\"/wide.png\"/><SQUARE70X70LOGO src='t\xFF.png'/><square310x310logo src='#no'/>"
        "<image src=\"img.png\"/></tile></msapplication></browserconfig>",
        Url("https://site.test/cfg/browserconfig.xml"), 20);
    EXPECT_EQ(Rows(found), (std::vector<Row>{{"https://site.test/mstile-150.png", 20, 0, 4},
                                             {"https://site.test/cfg/t%EF%BF%BD.png", 21, 0, 4},
                                             {"https://site.test/cfg/img.png", 22, 0, 4}}));
}

TEST(FaviconServicesTest, TwoServiceCandidates) {
    const FaviconServices services{"https://icons.test/s2/favicons", "https://ddg.test/ip3/"};
    EXPECT_EQ(Rows(FaviconServiceCandidates(Url("https://Site.test:8443/a?b"), 0, services)),
              (std::vector<Row>{
                  {"https://icons.test/s2/favicons?domain_url=https%3A%2F%2Fsite.test%3A8443&sz=256", 0, 256, 0},
                  {"https://ddg.test/ip3/site.test.ico", 1, 256, 0}}));
    EXPECT_EQ(FaviconServiceCandidates(Url("http://site.test/"), 0, services)[0].url,
              "https://icons.test/s2/favicons?domain_url=http%3A%2F%2Fsite.test&sz=256");
    EXPECT_TRUE(FaviconServiceCandidates(Url("data:,x"), 0, services).empty());
}

TEST(CandidateOrderTest, SizeThenKindThenDiscoveryWithoutRepeats) {
    std::vector<IconCandidate> candidates = {
        {"https://s.test/link.png", 0, 192, 4},   {"https://s.test/small.png", 1, 32, 2},
        {"https://s.test/tile.png", 2, 0, 6},     {"https://s.test/link.png", 3, 192, 5},
        {"https://s.test/first.png", 4, 64, 3},   {"https://s.test/second.png", 5, 64, 3},
        {"https://s.test/equal-a.png", 7, 64, 3}, {"https://s.test/equal-b.png", 7, 64, 3},
    };
    SortIconCandidates(candidates);
    EXPECT_EQ(Rows(candidates), (std::vector<Row>{{"https://s.test/link.png", 0, 192, 5},
                                                  {"https://s.test/first.png", 1, 64, 3},
                                                  {"https://s.test/second.png", 2, 64, 3},
                                                  {"https://s.test/equal-a.png", 3, 64, 3},
                                                  {"https://s.test/equal-b.png", 4, 64, 3},
                                                  {"https://s.test/small.png", 5, 32, 2},
                                                  {"https://s.test/tile.png", 6, 0, 6}}));
}

}  // namespace
}  // namespace pinnacove::web_images
