// Reading a page: the HTML tree and its selectors, the page asset collectors, and the whole
// document parse with its well-known paths.
#include "web_images/website_icons/website_document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "library/image_data/base64.h"
#include "web_images/website_icons/document_assets.h"
#include "web_images/website_icons/html_tree.h"
#include "web_images/website_icons/reader_test_support.h"

namespace pinnacove::web_images {
namespace {

using testing::Row;
using testing::Rows;
using testing::Texts;
using testing::Url;

// Keeps one entry per element in the order given, so a duplicate or misplaced match shows up in
// the comparison instead of being hidden.
std::vector<std::string> Ids(const HtmlTree& tree, const std::vector<HtmlElement>& elements) {
    std::vector<std::string> ids;
    for (HtmlElement e : elements) ids.emplace_back(tree.AttributeOrEmpty(e, "id"));
    return ids;
}

TEST(HtmlTreeTest, SelectorsGiveDocumentOrderOnce) {
    auto tree = HtmlTree::ParseDocument(
        "<img id=a src=x><script id=s1 src=a.js></script><picture><source id=b></picture>"
        "<script id=s2>inline</script><video><source id=v></video><img id=c class='logo big'>");
    ASSERT_TRUE(tree);
    // The source with id v is left out because its parent is a video, not a picture.
    EXPECT_EQ(Ids(*tree, tree->Select("img, picture source")), (std::vector<std::string>{"a", "b", "c"}));
    // Swapping the two selectors must not change the result: the order comes from the page, not
    // from the selector list.
    EXPECT_EQ(Ids(*tree, tree->Select("picture source, img")), (std::vector<std::string>{"a", "b", "c"}));
    // The first image satisfies all three selectors yet appears once; c has no src and comes in
    // through the plain img selector alone.
    EXPECT_EQ(Ids(*tree, tree->Select("img, [id=a], img[src]")), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Ids(*tree, tree->Select("script:not([src])")), (std::vector<std::string>{"s2"}));
    EXPECT_EQ(Ids(*tree, tree->Select("script[src]")), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(Ids(*tree, tree->Select("[class='logo big']")), (std::vector<std::string>{"c"}));
    // A selector that can't be parsed gives an empty list, so callers see "no match" rather than a
    // failure.
    EXPECT_TRUE(tree->Select("((").empty());

    // A descendant combinator meets an inner match once per matching ancestor.
    auto nested = HtmlTree::ParseDocument("<div><img id=a><div><img id=b><div><img id=c></div></div><img id=d></div>");
    ASSERT_TRUE(nested);
    // Counted per ancestor, a and d would match once, b twice and c three times, seven hits in
    // all; the result must still hold four elements.
    EXPECT_EQ(Ids(*nested, nested->Select("div img")), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The first selector matches only b and c, so simply appending the second selector's hits
    // would put b ahead of a. The expected list needs a merge back into page order.
    EXPECT_EQ(Ids(*nested, nested->Select("div div img, img")), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(HtmlTreeTest, ScopedSearchStaysInsideOneDrawing) {
    auto tree = HtmlTree::ParseDocument(
        "<title>Page</title><svg id=one><path/></svg><svg id=two><title>Brand mark</title></svg>");
    ASSERT_TRUE(tree);
    const auto drawings = tree->Select("svg");
    ASSERT_EQ(drawings.size(), 2u);
    // The first drawing has no title of its own. A search that escaped its root would pick up the
    // page title or the second drawing's title here.
    EXPECT_TRUE(tree->SelectWithin(drawings[0], "title").empty());
    const auto titles = tree->SelectWithin(drawings[1], "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(tree->Text(titles[0]), "Brand mark");
}

TEST(HtmlTreeTest, ScriptingKeepsNoscriptAsRawTextAndSerialises) {
    auto tree = HtmlTree::ParseDocument(
        "<head><noscript><img class=logo src=n.png></noscript></head><p id=p>a<b>b</b>&amp;c</p>");
    ASSERT_TRUE(tree);
    const auto noscripts = tree->Select("noscript");
    ASSERT_EQ(noscripts.size(), 1u);
    // With scripting on, the HTML parser treats the content of noscript in the head as text, so
    // the tags come back as characters and the search below finds no img element in them.
    EXPECT_EQ(tree->Text(noscripts[0]), "<img class=logo src=n.png>");
    EXPECT_TRUE(tree->SelectWithin(noscripts[0], "img").empty());
    const auto p = tree->Select("#p");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(tree->Text(p[0]), "ab&c");
    // Text gives the decoded ampersand, while both serialisers escape it again; the outer form
    // also puts quotes around an attribute value that had none in the source.
    EXPECT_EQ(tree->InnerHtml(p[0]), "a<b>b</b>&amp;c");
    EXPECT_EQ(tree->OuterHtml(p[0]), "<p id=\"p\">a<b>b</b>&amp;c</p>");
    // The same markup that was plain text inside noscript becomes a real element when parsed as a
    // fragment, which gives a way to search noscript content.
    auto fragment = HtmlTree::ParseFragment("<img class=logo src=n.png>");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->Select("img").size(), 1u);
}

// The entry with the largest size wins, and on a tie the later one: 2x counts as 512, so b.png at
// 512w replaces a.png in the second row.
TEST(SrcsetTest, BestEntry) {
    struct Case {
        const char* srcset;
        std::optional<SrcsetEntry> best;
    };
    // A density is turned into a width by multiplying by 256 and rounding: 1.5x gives 384, and
    // 1.001953125x gives 256.5, hence 257. A huge density is capped at the largest 32-bit value,
    // but a width of 4294967296w, one past that value, doesn't win even against an entry with no
    // descriptor. Negative values don't win either. An unknown descriptor such as 10h leaves the
    // entry usable with size 0, and a string of only commas and spaces has no best entry.
    const Case cases[] = {
        {"a.png 100w, b.png 300w, c.png 200w", SrcsetEntry{"b.png", 300}},
        {"a.png 2x, b.png 512w", SrcsetEntry{"b.png", 512}},
        {"a.png, b.png 1.5x", SrcsetEntry{"b.png", 384}},
        {"a.png", SrcsetEntry{"a.png", 0}},
        {" , ,  ", std::nullopt},
        {"", std::nullopt},
        {", , a.png", SrcsetEntry{"a.png", 0}},
        {"a.png 64W", SrcsetEntry{"a.png", 64}},
        {"a.png +64w", SrcsetEntry{"a.png", 64}},
        {"a.png -64w, b.png", SrcsetEntry{"b.png", 0}},
        {"a.png 1x, b.png 2x", SrcsetEntry{"b.png", 512}},
        {"a.png 100w, b.png 1.5x", SrcsetEntry{"b.png", 384}},
        {"a.png 4294967296w, b.png", SrcsetEntry{"b.png", 0}},
        {"a.png -2x, b.png 1w", SrcsetEntry{"b.png", 1}},
        {"a.png 99999999999x", SrcsetEntry{"a.png", 4294967295u}},
        {"a.png 1.001953125x", SrcsetEntry{"a.png", 257}},
        {"a.png 10h", SrcsetEntry{"a.png", 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(BestSrcsetEntry(c.srcset), c.best) << c.srcset;
}

std::vector<IconCandidate> Collect(std::string_view html,
                                   void (*collector)(const HtmlTree&, const WebUrl&, std::vector<IconCandidate>&)) {
    auto tree = HtmlTree::ParseDocument(html);
    std::vector<IconCandidate> candidates;
    collector(*tree, Url("https://site.test/p/"), candidates);
    return candidates;
}

TEST(PageAssetsTest, MarkedImagesAndPictureSources) {
    // A row holds address, order, declared size and kind. One image can give several candidates:
    // src comes before data-src, and both take the size from the width attribute.
    EXPECT_EQ(Rows(Collect("<img class=logo src=a.png data-src=b.png width=120>", CollectImageElementCandidates)),
              (std::vector<Row>{{"https://site.test/p/a.png", 0, 120, 2}, {"https://site.test/p/b.png", 1, 120, 2}}));
    // The width must be a bare number; with a unit the size becomes 0, meaning undeclared, but the
    // image is still collected.
    EXPECT_EQ(Rows(Collect("<img class=logo src=a.png width=120px>", CollectImageElementCandidates)),
              (std::vector<Row>{{"https://site.test/p/a.png", 0, 0, 2}}));
    // A large width doesn't help an image that carries no logo mark.
    EXPECT_TRUE(Collect("<img class=hero src=a.png width=512>", CollectImageElementCandidates).empty());
    // Only sources inside a picture count, so v.png is skipped. The srcset contributes its best
    // entry alone, 2x, with size 2 * 256 = 512.
    EXPECT_EQ(Rows(Collect("<picture><source class=logo srcset='s1.png 1x, s2.png 2x'></picture>"
                           "<video><source class=logo src=v.png></video>",
                           CollectImageElementCandidates)),
              (std::vector<Row>{{"https://site.test/p/s2.png", 0, 512, 2}}));
    // The alt text is enough to mark an image, and no src is needed. Each srcset attribute yields
    // its own candidate with its own width.
    EXPECT_EQ(Rows(Collect("<img alt='Site logo' srcset='x.png 48w' data-srcset='y.png 96w'>",
                           CollectImageElementCandidates)),
              (std::vector<Row>{{"https://site.test/p/x.png", 0, 48, 2}, {"https://site.test/p/y.png", 1, 96, 2}}));
}

TEST(PageAssetsTest, StylesAndMarkedStyleAttributes) {
    // In a style element the rule's selector can carry the mark, as .brand-mark does for m.svg.
    // For style attributes the class isn't enough: both d/favicon.png and d.png sit on a div of
    // class logo, and only the first is collected.
    EXPECT_EQ(
        Rows(Collect("<style>.brand-mark{background:url(m.svg)}</style>"
                     "<div class=logo style='background:url(d/favicon.png)'></div>"
                     "<div class=logo style='background:url(d.png)'></div>"
                     "<div class=hero style='background:url(h.png)'></div>",
                     CollectStyleUrlCandidates)),
        (std::vector<Row>{{"https://site.test/p/m.svg", 0, 0, 2}, {"https://site.test/p/d/favicon.png", 1, 0, 2}}));
}

// Returns a value, so it must use EXPECT: the ASSERT macros return without a value and compile
// only in void functions. Failed decoding gives an empty string, which then fails the caller's
// check of the markup's start.
std::string DecodedSvg(const std::string& url) {
    const std::string prefix = "data:image/svg+xml;base64,";
    EXPECT_TRUE(url.starts_with(prefix));
    auto bytes = icons::image_data::DecodeBase64Strict(url.substr(prefix.size()));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(PageAssetsTest, MarkedInlineDrawings) {
    struct Case {
        const char* html;
        std::uint32_t size;
    };
    // The declared size is the smaller side: 10.5 by 12 gives 11 after rounding. A percentage
    // width falls back to the viewBox, so 48 by 64 gives 48; the viewBox may use commas, and a
    // negative side counts by its magnitude, so -40 gives 40. With nothing usable the size is 0. A
    // title inside the drawing can mark it in place of a class.
    const Case cases[] = {
        {"<svg class=logo width=32px height=24></svg>", 24},
        {"<svg class=logo width=100% viewBox='0 0 48 64'></svg>", 48},
        {"<svg class=logo viewBox='0,0,-40,64'></svg>", 40},
        {"<svg class=logo width=wide></svg>", 0},
        {"<svg><title>Site logo</title></svg>", 0},
        {"<svg class=logo width=10.5 height=12></svg>", 11},
    };
    for (const Case& c : cases) {
        const auto found = Collect(c.html, CollectInlineSvgCandidates);
        ASSERT_EQ(found.size(), 1u) << c.html;
        EXPECT_EQ(found[0].declaredSize, c.size) << c.html;
        EXPECT_EQ(found[0].kind, 3);
        const std::string markup = DecodedSvg(found[0].url);
        // None of the cases declares the SVG namespace, yet a standalone SVG image needs it, so
        // the collector has to add it to the markup before encoding.
        EXPECT_TRUE(markup.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << markup;
    }
    const auto own = Collect("<svg xmlns='http://www.w3.org/2000/svg' id=site-logo></svg>", CollectInlineSvgCandidates);
    ASSERT_EQ(own.size(), 1u);
    // The first and last occurrence coincide when the namespace isn't added a second time; a
    // repeated attribute would make the XML malformed.
    EXPECT_EQ(DecodedSvg(own[0].url).find("xmlns="), DecodedSvg(own[0].url).rfind("xmlns="));
    EXPECT_TRUE(Collect("<svg class=hero></svg>", CollectInlineSvgCandidates).empty());

    std::string many;
    // Only the first 24 drawings of a page are examined, marked or not. After 24 plain ones the
    // marked drawing is the 25th and is missed.
    for (int i = 0; i < 24; ++i) many += "<svg></svg>";
    EXPECT_TRUE(Collect(many + "<svg class=logo></svg>", CollectInlineSvgCandidates).empty());
    // One plain drawing is 11 characters long, so this keeps 23 of them and the marked one, now
    // the 24th, is found.
    EXPECT_EQ(Collect(std::string(many, 0, 23 * 11) + "<svg class=logo></svg>", CollectInlineSvgCandidates).size(), 1u);
}

TEST(PageAssetsTest, JsonLdLogos) {
    using nlohmann::json;
    // The logo key matches in any case, but the url key inside a logo object doesn't, and a logo
    // given as an array is ignored. In the publisher row the outer logo comes before the nested
    // one although the text has them the other way round, and url comes before contentUrl.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"([{"logo":"a.png"},{"logo":"b.png"}])", {"a.png", "b.png"}},
        {R"({"logo":["a.png"]})", {}},
        {R"({"Logo":"c.png"})", {"c.png"}},
        {R"({"logo":{"URL":"u.png"}})", {}},
        {R"({"publisher":{"logo":"p.png"},"logo":{"url":"l.png","contentUrl":"c.png"}})", {"l.png", "c.png", "p.png"}},
        {R"({"logos":"x.png","image":"i.png"})", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CollectJsonLdLogos(json::parse(text)), expected) << text;
}

// Builds the rows expected at the end of each document's candidates. The 11 entries and their
// sequence are part of the expectation, and other tests subtract that 11 to isolate what a page
// declares, so a change to the table must be carried over there.
std::vector<Row> WellKnown(const std::string& origin, std::uint64_t firstOrder) {
    const std::pair<const char*, std::pair<std::uint32_t, int>> table[] = {
        {"/favicon.svg", {1024, 3}},
        {"/android-chrome-512x512.png", {512, 3}},
        {"/android-chrome-192x192.png", {192, 3}},
        {"/apple-touch-icon.png", {180, 3}},
        {"/mstile-150x150.png", {150, 2}},
        {"/safari-pinned-tab.svg", {1024, 2}},
        {"/favicon-96x96.png", {96, 2}},
        {"/favicon.png", {64, 2}},
        {"/favicon.ico", {32, 2}},
        {"/logo.svg", {1024, 1}},
        {"/logo.png", {256, 1}},
    };
    std::vector<Row> rows;
    // The size is read before the row is added, so it equals the row's index: with a first order
    // of 1, /favicon.svg gets 1 and /logo.png gets 11.
    for (const auto& [path, sizeKind] : table)
        rows.emplace_back(origin + path, firstOrder + rows.size(), sizeKind.first, sizeKind.second);
    return rows;
}

TEST(WebsiteDocumentTest, AnEmptyPageGivesOnlyTheWellKnownPaths) {
    const auto document = ParseWebsiteDocument("", Url("https://site.test/deep/page.html"));
    EXPECT_EQ(document.title, "");
    EXPECT_FALSE(document.redirect);
    EXPECT_FALSE(document.hasExplicitIcons);
    // The page lies under /deep/, but the guessed paths hang off the root of the origin.
    EXPECT_EQ(Rows(document.candidates), WellKnown("https://site.test", 0));
    EXPECT_EQ(Texts(document.manifestUrls),
              (std::vector<std::string>{"https://site.test/site.webmanifest", "https://site.test/manifest.webmanifest",
                                        "https://site.test/manifest.json"}));
    EXPECT_EQ(Texts(document.browserconfigUrls), (std::vector<std::string>{"https://site.test/browserconfig.xml"}));
    EXPECT_TRUE(document.stylesheetUrls.empty());
    EXPECT_TRUE(document.scriptUrls.empty());
}

TEST(WebsiteDocumentTest, DeclarationsComeFirstInDiscoveryOrder) {
    // The title starts with a Unicode em space, so trimming must cover more than ASCII blanks. The
    // plain space after the escape also ends it in C++; without it the E of Example would be read
    // as another hex digit.
    const auto document = ParseWebsiteDocument(
        "<title>\xE2\x80\x83 Example Site \n</title><meta property='og:image' content='img/og.png'>",
        Url("https://site.test/a/"));
    EXPECT_EQ(document.title, "Example Site");
    EXPECT_TRUE(document.hasExplicitIcons);
    auto expected = std::vector<Row>{{"https://site.test/a/img/og.png", 0, 0, 3}};
    // The declared image holds order 0, so the well-known paths continue from 1.
    const auto wellKnown = WellKnown("https://site.test", 1);
    expected.insert(expected.end(), wellKnown.begin(), wellKnown.end());
    EXPECT_EQ(Rows(document.candidates), expected);
}

TEST(WebsiteDocumentTest, TheBaseElementMovesReferencesButNotTheWellKnownPaths) {
    const auto document = ParseWebsiteDocument("<base href='https://cdn.test/assets/'><link rel=icon href=i.png>",
                                               Url("https://site.test/"));
    ASSERT_GE(document.candidates.size(), 1u);
    EXPECT_EQ(document.candidates[0].url, "https://cdn.test/assets/i.png");
    EXPECT_EQ(document.candidates.back().url, "https://site.test/logo.png");
    // A base that isn't a web address is ignored, and references resolve against the page's own
    // address again.
    const auto ftp =
        ParseWebsiteDocument("<base href='ftp://files.test/'><link rel=icon href=i.png>", Url("https://site.test/x/"));
    EXPECT_EQ(ftp.candidates[0].url, "https://site.test/x/i.png");
}

TEST(WebsiteDocumentTest, LinkElements) {
    struct Case {
        const char* html;
        std::vector<Row> declared;
    };
    const std::string at = "https://site.test/";
    // With several sizes the largest counts, any stands for 1024, and an unreadable value gives 0.
    // An imagesrcset adds its own candidate after the href. A preloaded image needs a logo mark in
    // its address or title, so hero.png passes only with the title, and a preloaded font is
    // refused even when its name says logo.
    const Case cases[] = {
        {"<link rel='icon apple-touch-icon' sizes='16x16 180x180' href=a.png>", {{at + "a.png", 0, 180, 5}}},
        {"<link rel=ICON sizes=any href=a.svg>", {{at + "a.svg", 0, 1024, 4}}},
        {"<link rel='shortcut icon' sizes=huge href=a.ico>", {{at + "a.ico", 0, 0, 4}}},
        {"<link rel=mask-icon href=m.svg imagesrcset='m1.png 1x, m2.png 2x'>",
         {{at + "m.svg", 0, 0, 4}, {at + "m2.png", 1, 512, 4}}},
        {"<link rel=preload as=image href=/img/brand-logo.png>", {{at + "img/brand-logo.png", 0, 0, 2}}},
        {"<link rel=preload as=image href=/img/hero.png title='Site logo'>", {{at + "img/hero.png", 0, 0, 2}}},
        {"<link rel=preload as=image href=/img/hero.png>", {}},
        {"<link rel=preload as=font href=/logo.woff>", {}},
        {"<link rel=stylesheet href=logo.css>", {}},
    };
    for (const Case& c : cases) {
        const auto document = ParseWebsiteDocument(c.html, Url(at));
        auto rows = Rows(document.candidates);
        // Cuts off the well-known rows at the end. The subtraction is unsigned, so it depends on
        // every document carrying all 11 of them.
        rows.resize(rows.size() - 11);
        EXPECT_EQ(rows, c.declared) << c.html;
        EXPECT_EQ(document.hasExplicitIcons, !c.declared.empty()) << c.html;
    }
}

TEST(WebsiteDocumentTest, ManifestBrowserconfigStylesheetAndScriptLists) {
    const auto linked = ParseWebsiteDocument(
        "<link rel=manifest href=/site.webmanifest><link rel='stylesheet manifest' href=/a.css>"
        "<link rel=stylesheet href=/a.css><script src=/app.js></script><script src=/app.js></script>"
        "<meta name=msapplication-config content=/tiles.xml>",
        Url("https://site.test/"));
    EXPECT_TRUE(linked.hasExplicitIcons);
    // Linked manifests come before the guessed ones, and an address found both ways stays once, at
    // its linked place: /site.webmanifest isn't repeated. A link with two rel words goes into both
    // lists, which is why a.css is here and among the stylesheets.
    EXPECT_EQ(Texts(linked.manifestUrls),
              (std::vector<std::string>{"https://site.test/site.webmanifest", "https://site.test/a.css",
                                        "https://site.test/manifest.webmanifest", "https://site.test/manifest.json"}));
    EXPECT_EQ(Texts(linked.stylesheetUrls), (std::vector<std::string>{"https://site.test/a.css"}));
    EXPECT_EQ(Texts(linked.scriptUrls), (std::vector<std::string>{"https://site.test/app.js"}));
    // A declared config file replaces the default path instead of being added to it.
    EXPECT_EQ(Texts(linked.browserconfigUrls), (std::vector<std::string>{"https://site.test/tiles.xml"}));
    const auto none = ParseWebsiteDocument("<meta name=msapplication-config content=none>", Url("https://site.test/"));
    EXPECT_EQ(Texts(none.browserconfigUrls), (std::vector<std::string>{"https://site.test/browserconfig.xml"}));
    EXPECT_FALSE(none.hasExplicitIcons);
}

TEST(WebsiteDocumentTest, MetaKeysInTheirOrderOfPrecedence) {
    const auto document = ParseWebsiteDocument(
        "<meta property='OG:Image' name=other content=1.png><meta name=twitter:image content=2.png>"
        "<meta itemprop=thumbnailUrl content=3.png><meta property='' name=logo content=4.png>"
        "<meta name=description content=5.png><meta content=6.png>",
        Url("https://site.test/"));
    std::vector<std::string> declared;
    for (const auto& c : document.candidates)
        if (c.kind == 3 && c.declaredSize == 0) declared.push_back(c.url);
    EXPECT_EQ(declared, (std::vector<std::string>{"https://site.test/1.png", "https://site.test/2.png",
                                                  "https://site.test/3.png"}));
}

TEST(WebsiteDocumentTest, Redirects) {
    struct Case {
        const char* html;
        const char* redirect;  // null: none
    };
    // A refresh without an address or with a javascript one gives nothing, and a later refresh may
    // still supply the target. In scripts, an assignment inside an if block counts, but one inside
    // a function or handler doesn't, since it needn't run on load. An inline body next to a src is
    // ignored, as browsers do. A meta refresh beats a script, and a mailto target is passed over
    // for the next script.
    const Case cases[] = {
        {"<meta http-equiv=refresh content=\"0; url='next/page.html'\">", "https://site.test/a/next/page.html"},
        {"<meta http-equiv=Refresh content='5'>", nullptr},
        {"<meta http-equiv=refresh content='0;url=javascript:alert(1)'>", nullptr},
        {"<meta http-equiv=refresh content='0;url=javascript:x'><meta http-equiv=refresh content='0;url=/b'>",
         "https://site.test/b"},
        {"<script>if (a) { window.location.href = '/from-if'; }</script>", "https://site.test/from-if"},
        {"<script>function go() { window.location.href = '/in-function'; }</script>", nullptr},
        {"<script>location.replace('/first'); function later() {}</script>", "https://site.test/first"},
        {"<script>document.addEventListener('x', () => { location = '/handler'; })</script>", nullptr},
        {"<script src=/x.js>location = '/external'</script>", nullptr},
        {"<script>location.hash = '#c'</script>", nullptr},
        {"<meta http-equiv=refresh content='0;url=/meta'><script>location='/script'</script>",
         "https://site.test/meta"},
        {"<script>location='mailto:a@b.test'</script><script>top.location = \"/second\"</script>",
         "https://site.test/second"},
    };
    for (const Case& c : cases) {
        const auto document = ParseWebsiteDocument(c.html, Url("https://site.test/a/"));
        if (c.redirect) {
            ASSERT_TRUE(document.redirect) << c.html;
            EXPECT_EQ(document.redirect->text, c.redirect) << c.html;
        } else {
            // The streamed message is evaluated only when the check fails, that is when a redirect
            // is present, so the dereference has a value to read.
            EXPECT_FALSE(document.redirect) << c.html << " -> " << document.redirect->text;
        }
    }
    // Pads the 14-character assignment so that the script is exactly at the limit, which must
    // still be read; one more space in the second check puts it over, and the whole script is
    // skipped.
    const std::string padding(kMaxRedirectScriptBytes - std::string("location='/x';").size(), ' ');
    EXPECT_TRUE(
        ParseWebsiteDocument("<script>location='/x';" + padding + "</script>", Url("https://site.test/")).redirect);
    EXPECT_FALSE(
        ParseWebsiteDocument("<script>location='/x';" + padding + " </script>", Url("https://site.test/")).redirect);
}

TEST(WebsiteDocumentTest, NoscriptJsonLdAndPageAssetsInOrder) {
    const auto document = ParseWebsiteDocument(
        "<script type='application/ld+json'>{\"publisher\":{\"logo\":\"p.png\"},\"logo\":{\"url\":\"l.png\"}}</script>"
        "<script type='application/ld+json'>{\"logo\":\"bad.png\",}</script>"
        "<noscript><img class=logo src=ns.png><link rel=icon href=ns.ico></noscript>"
        "<img id=site-logo src=img.png><style>.logo{background:url(s.png)}</style><svg class=logo></svg>",
        Url("https://site.test/"));
    std::vector<std::string> urls;
    // Adding 11 to the index instead of subtracting it from the size keeps the unsigned arithmetic
    // from wrapping on a short list.
    for (std::size_t i = 0; i + 11 < document.candidates.size(); ++i) urls.push_back(document.candidates[i].url);
    // The order is fixed: image elements, style rules, inline drawings, noscript content, then
    // JSON-LD, even though the JSON-LD comes first in the page. Six entries also prove two
    // omissions: the block with the trailing comma is dropped without harming the valid one, and
    // the icon link inside noscript isn't collected.
    ASSERT_EQ(urls.size(), 6u);
    EXPECT_EQ(urls[0], "https://site.test/img.png");
    EXPECT_EQ(urls[1], "https://site.test/s.png");
    EXPECT_TRUE(urls[2].starts_with("data:image/svg+xml;base64,"));
    EXPECT_EQ(urls[3], "https://site.test/ns.png");
    EXPECT_EQ(urls[4], "https://site.test/l.png");
    EXPECT_EQ(urls[5], "https://site.test/p.png");
}

TEST(WebsiteDocumentTest, ATwoMebibytePageParsesQuickly) {
    std::string page = "<html><head><title>Big</title></head><body>";
    // Each block is 91 bytes, so about 23,000 copies are added. Every one has an image and a style
    // attribute, which gives the asset collectors work besides the parser.
    while (page.size() < 2 * 1024 * 1024)
        page += "<div class=item><a href='/p'>text</a><img src=/a.png><span style='color:red'>x</span></div>";
    const auto start = std::chrono::steady_clock::now();
    const auto document = ParseWebsiteDocument(page, Url("https://site.test/"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Checks that the page was really read, so that an early failure can't pass as a fast parse.
    EXPECT_EQ(document.title, "Big");
    // Tens of milliseconds in a release build on an idle machine; the bound only catches work
    // that grows faster than the page (a quadratic walk over its 100,000 nodes takes minutes),
    // so loaded machines, debug builds and sanitizers pass.
    EXPECT_LT(elapsed, std::chrono::seconds(20))
        << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

}  // namespace
}  // namespace pinnacove::web_images
