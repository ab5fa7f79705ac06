// The fixed patterns and the stylesheet and script scanners.
#include "web_images/website_icons/asset_scans.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <chrono>

#include "web_images/website_icons/icon_patterns.h"
#include "web_images/website_icons/reader_test_support.h"

namespace pinnacove::web_images {
namespace {

using testing::Row;
using testing::Rows;
using testing::Url;

std::string FirstGroup(const re2::RE2& pattern, std::string_view subject) {
    PatternMatch match;
    if (!FindPattern(pattern, subject, 0, match)) return "<none>";
    return std::string(match.groups[0]);
}

TEST(IconPatternsTest, RedirectPatternsTakeTheirFirstMatch) {
    const std::pair<const char*, const char*> refresh[] = {
        {"0; URL=/next", "/next"},
        {"url=/x", "/x"},
        {"5", "<none>"},
        {"3;url='/q'", "/q"},
        {"1;\xE2\x80\x83url = \"/u\"", "/u"},
        {"0;nourl=/y", "<none>"},
    };
    for (const auto& [content, expected] : refresh) EXPECT_EQ(FirstGroup(MetaRefreshPattern(), content), expected);
    EXPECT_EQ(FirstGroup(LocationAssignmentPattern(), "window.location.href = '/a'"), "/a");
    EXPECT_EQ(FirstGroup(LocationCallPattern(), "location.replace('/b')"), "/b");
    EXPECT_EQ(FirstGroup(LocationCallPattern(), "document . location . assign ( \"/c\" )"), "/c");
    EXPECT_EQ(FirstGroup(LocationAssignmentPattern(), "location.hash = '#c'"), "<none>");
    EXPECT_EQ(FirstGroup(LocationAssignmentPattern(), "LOCATION='/d'"), "/d");
}

TEST(IconPatternsTest, CollectingPatternsTakeEveryMatch) {
    const auto links = FindAllPatterns(LinkHeaderPattern(), "</a.png>; rel=icon, </m.json>; rel=\"manifest\"");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].groups[0], "/a.png");
    EXPECT_EQ(links[0].groups[1], "icon");
    EXPECT_EQ(links[1].groups[0], "/m.json");
    EXPECT_EQ(links[1].groups[1], "manifest");
    EXPECT_EQ(FindAllPatterns(LinkHeaderPattern(), "</a.png>; rel=shortcut icon; sizes=16")[0].groups[1],
              "shortcut icon");
    EXPECT_EQ(FirstGroup(BrowserconfigImagePattern(), "<square150x150logo src='/tile.png'/>"), "/tile.png");
    EXPECT_EQ(FirstGroup(BrowserconfigImagePattern(), "<wide310x150logo src='/wide.png'/>"), "<none>");
    EXPECT_EQ(FirstGroup(CssUrlPattern(), "url( 'a.png' )"), "a.png");
    EXPECT_EQ(FirstGroup(CssUrlPattern(), "url( a.png )"), "a.png ");
    EXPECT_EQ(FirstGroup(IconAssetPattern(), "x='/static/site-logo.png?v=2'"), "/static/site-logo.png?v=2");
    EXPECT_EQ(FirstGroup(IconAssetPattern(), "x='/img/brand.png'"), "<none>");
    EXPECT_EQ(FirstGroup(IconAssetPattern(), "x='/img/logo.gif'"), "<none>");
    EXPECT_EQ(FirstGroup(InlineSvgPattern(), "a <svg class=\"site-logo\">\n<path/></svg> <svg></svg>"),
              "<svg class=\"site-logo\">\n<path/></svg>");
}

TEST(IconPatternsTest, HostileSubjectsScanQuickly) {
    const std::size_t size = 2 * 1024 * 1024;
    const std::string subjects[] = {
        "'" + std::string(size, 'a'),
        "<svg logo" + std::string(size, ' '),
        [&] {
            std::string s;
            while (s.size() < size) s += "url(";
            return s;
        }(),
        std::string(size, '<'),
    };
    for (const std::string& subject : subjects) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<IconCandidate> candidates;
        ScanCssIconUrls(subject, Url("https://site.test/"), candidates, 2);
        ScanScriptIconAssets(subject, Url("https://site.test/"), candidates);
        EXPECT_TRUE(FindAllPatterns(LinkHeaderPattern(), subject).empty());
        EXPECT_TRUE(candidates.empty());
        // Milliseconds each when idle; the bound catches backtracking, not a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

TEST(CssScanTest, MarkersInTheReferenceOrTheContextBeforeIt) {
    const auto base = Url("https://site.test/css/main.css");
    std::vector<IconCandidate> candidates;
    ScanCssIconUrls(".site-logo { background: url(/img/a.svg) }" + std::string(200, ' ') +
                        ".hero { background: url(\"/img/bg.png\") }",
                    base, candidates, 2);
    EXPECT_EQ(Rows(candidates), (std::vector<Row>{{"https://site.test/img/a.svg", 0, 0, 2}}));

    candidates.clear();
    const std::string far = ".site-logo{}" + std::string(200, ' ') + "b{background:url(img/bg.png)}";
    ScanCssIconUrls(far, base, candidates, 2);
    EXPECT_TRUE(candidates.empty());

    candidates.clear();
    ScanCssIconUrls("#brand-mark{background:url('data:image/svg+xml;base64,PHN2Zz4=')} x{url(favicon.ico)}", base,
                    candidates, 7);
    EXPECT_EQ(Rows(candidates), (std::vector<Row>{{"data:image/svg+xml;base64,PHN2Zz4=", 0, 0, 7},
                                                  {"https://site.test/css/favicon.ico", 1, 0, 7}}));
}

TEST(CssScanTest, AContextWindowThatWouldSplitACharacterIsEmpty) {
    const auto base = Url("https://site.test/");
    // The window of 180 bytes before "url(" begins on the second byte of "\u00E9": it is empty,
    // so the "logo" inside it does not count.
    const std::string split = "\xC3\xA9 logo" + std::string(174, ' ') + "url(/a.png)";
    ASSERT_EQ(split.find("url("), 181u);
    // The same with a one-byte character: the window begins on a whole character.
    const std::string whole = "ab logo" + std::string(174, ' ') + "url(/a.png)";
    // A marker more than 180 bytes before the match is out of reach.
    const std::string far = "logo" + std::string(180, ' ') + "url(/a.png)";
    const std::pair<const std::string*, std::size_t> cases[] = {{&split, 0}, {&whole, 1}, {&far, 0}};
    for (const auto& [css, expected] : cases) {
        std::vector<IconCandidate> candidates;
        ScanCssIconUrls(*css, base, candidates, 2);
        EXPECT_EQ(candidates.size(), expected) << *css;
    }
}

TEST(ScriptScanTest, EscapedPathsThenInlineDrawings) {
    const auto base = Url("https://cdn.site.test/js/app.js");
    std::vector<IconCandidate> candidates;
    ScanScriptIconAssets(
        "a=\"<svg class=\\\"brand\\\" viewBox=\\\"0 0 1 1\\\"></svg>\";"
        "b='\\/static\\/brand-logo.PNG?v=3';c='\\u002Fstatic\\u002Fsite-icon.webp';d='favicon.JPEG';"
        "e='/img/logo.gif';f='/img/logo';g='<svg><title>logo</title></svg>'",
        base, candidates);
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].url, "https://cdn.site.test/static/brand-logo.PNG?v=3");
    EXPECT_EQ(candidates[1].url, "https://cdn.site.test/static/site-icon.webp");
    EXPECT_EQ(candidates[2].url, "https://cdn.site.test/js/favicon.JPEG");
    EXPECT_EQ(candidates[3].url,
              "data:image/svg+xml;base64," + Base64Encode("<svg class=\\\"brand\\\" viewBox=\\\"0 0 1 1\\\"></svg>"));
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        EXPECT_EQ(candidates[i].order, i);
        EXPECT_EQ(candidates[i].kind, 1);
        EXPECT_EQ(candidates[i].declaredSize, 0u);
    }
}

TEST(ScriptScanTest, RepeatsAreKeptForTheSortToDrop) {
    std::vector<IconCandidate> candidates(3);
    ScanScriptIconAssets("'/logo.svg' '/logo.svg'", Url("https://site.test/"), candidates);
    EXPECT_EQ(Rows(candidates).size(), 5u);
    EXPECT_EQ(candidates[3].order, 3u);
    EXPECT_EQ(candidates[4].url, "https://site.test/logo.svg");
}

TEST(TextTest, Base64AndLossyUtf8) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Utf8Lossy("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(Utf8Lossy("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf8Lossy("\xEF\xBF\xBD"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace pinnacove::web_images
