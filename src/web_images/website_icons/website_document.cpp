#include "web_images/website_icons/website_document.h"

#include <nlohmann/json.hpp>

#include "framework/json_text.h"

#include "base/unicode.h"
#include "web_images/website_icons/document_assets.h"
#include "web_images/website_icons/html_tree.h"
#include "web_images/website_icons/icon_patterns.h"

#include <re2/re2.h>

namespace pinnacove::web_images {
namespace {

// JSON nested deeper than this is passed over.
constexpr std::size_t kMaxJsonDepth = 256;

struct WellKnownIcon {
    std::string_view path;
    std::uint32_t size;
    std::uint8_t kind;
};

constexpr WellKnownIcon kWellKnownIcons[] = {
    {"/favicon.svg", 1024, 3},
    {"/android-chrome-512x512.png", 512, 3},
    {"/android-chrome-192x192.png", 192, 3},
    {"/apple-touch-icon.png", 180, 3},
    {"/mstile-150x150.png", 150, 2},
    {"/safari-pinned-tab.svg", 1024, 2},
    {"/favicon-96x96.png", 96, 2},
    {"/favicon.png", 64, 2},
    {"/favicon.ico", 32, 2},
    {"/logo.svg", 1024, 1},
    {"/logo.png", 256, 1},
};

constexpr std::string_view kWellKnownManifests[] = {"/site.webmanifest", "/manifest.webmanifest", "/manifest.json"};

constexpr std::string_view kMetaImageKeys[] = {
    "logo",         "image",         "og:image",          "og:image:url",           "thumbnail",
    "thumbnailurl", "twitter:image", "twitter:image:src", "msapplication-tileimage"};

bool IsWebScheme(const WebUrl& url) {
    return url.scheme == "http" || url.scheme == "https";
}

bool HasToken(std::string_view list, std::initializer_list<std::string_view> words) {
    for (std::string_view token : SplitAsciiWhiteSpace(list)) {
        for (std::string_view word : words) {
            if (unicode::EqualsIgnoreAsciiCase(token, word)) return true;
        }
    }
    return false;
}

void Append(std::vector<IconCandidate>& candidates, const WebUrl& base, std::string_view reference, std::uint32_t size,
            std::uint8_t kind) {
    if (auto url = ResolveIconHref(base, reference))
        candidates.push_back(IconCandidate{url->text, candidates.size(), size, kind});
}

WebUrl EffectiveBase(const HtmlTree& tree, const WebUrl& pageUrl) {
    const auto bases = tree.Select("base[href]");
    if (bases.empty()) return pageUrl;
    auto joined = framework::http::JoinWebUrl(pageUrl, tree.AttributeOrEmpty(bases.front(), "href"));
    if (joined && IsWebScheme(*joined)) return std::move(joined).value();
    return pageUrl;
}

std::optional<WebUrl> MetaRefresh(const HtmlTree& tree, const WebUrl& base) {
    for (HtmlElement meta : tree.Select("meta[http-equiv][content]")) {
        if (!unicode::EqualsIgnoreAsciiCase(tree.AttributeOrEmpty(meta, "http-equiv"), "refresh")) continue;
        PatternMatch match;
        if (!FindPattern(MetaRefreshPattern(), tree.AttributeOrEmpty(meta, "content"), 0, match)) continue;
        if (auto url = ResolveIconHref(base, match.groups[0]); url && IsWebScheme(*url)) return url;
    }
    return std::nullopt;
}

std::optional<WebUrl> ScriptRedirect(const HtmlTree& tree, const WebUrl& base) {
    for (HtmlElement script : tree.Select("script:not([src])")) {
        const std::string text = tree.Text(script);
        if (text.size() > kMaxRedirectScriptBytes) continue;
        for (const re2::RE2* pattern : {&LocationCallPattern(), &LocationAssignmentPattern()}) {
            PatternMatch match;
            if (!FindPattern(*pattern, text, 0, match)) continue;
            // A location change inside a function or a handler does not run at load.
            const std::string before = unicode::ToLowerAscii(std::string_view(text).substr(0, match.begin));
            if (before.find("function") != std::string::npos || before.find("addeventlistener") != std::string::npos ||
                before.find("=>") != std::string::npos)
                continue;
            if (auto url = ResolveIconHref(base, match.groups[0]); url && IsWebScheme(*url)) return url;
        }
    }
    return std::nullopt;
}

void ReadLinks(const HtmlTree& tree, const WebUrl& base, WebsiteDocument& document) {
    for (HtmlElement link : tree.Select("link")) {
        const std::string_view rel = tree.AttributeOrEmpty(link, "rel");
        const std::string_view href = tree.AttributeOrEmpty(link, "href");
        if (HasToken(rel, {"manifest"})) PushAssetUrl(document.manifestUrls, base, href);
        if (HasToken(rel, {"stylesheet"})) PushAssetUrl(document.stylesheetUrls, base, href);
        const bool apple = HasToken(rel, {"apple-touch-icon", "apple-touch-icon-precomposed"});
        const bool icon = apple || HasToken(rel, {"icon", "mask-icon", "fluid-icon", "logo", "image_src"});
        const std::string_view srcset = tree.AttributeOrEmpty(link, "imagesrcset");
        std::uint8_t kind = 0;
        if (apple) {
            kind = 5;
        } else if (icon) {
            kind = 4;
        } else if (HasToken(rel, {"preload"}) &&
                   unicode::EqualsIgnoreAsciiCase(tree.AttributeOrEmpty(link, "as"), "image")) {
            std::string marker(href);
            marker += ' ';
            marker += srcset;
            marker += ' ';
            marker += tree.AttributeOrEmpty(link, "title");
            if (!HasLogoMarker(marker)) continue;
            kind = 2;
        } else {
            continue;
        }
        Append(document.candidates, base, href, LargestIconSize(tree.AttributeOrEmpty(link, "sizes")), kind);
        if (auto entry = BestSrcsetEntry(srcset)) Append(document.candidates, base, entry->url, entry->size, kind);
    }
}

void RunCollectors(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates) {
    CollectImageElementCandidates(tree, base, candidates);
    CollectStyleUrlCandidates(tree, base, candidates);
    CollectInlineSvgCandidates(tree, base, candidates);
}

void ReadNoscripts(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates) {
    for (HtmlElement noscript : tree.Select("noscript")) {
        std::string markup = tree.Text(noscript);
        if (unicode::TrimWhiteSpace(markup).empty()) markup = tree.InnerHtml(noscript);
        if (auto fragment = HtmlTree::ParseFragment(markup)) RunCollectors(*fragment, base, candidates);
    }
}

void ReadMetas(const HtmlTree& tree, const WebUrl& base, WebsiteDocument& document) {
    for (HtmlElement meta : tree.Select("meta[content]")) {
        auto key = tree.Attribute(meta, "property");
        if (!key) key = tree.Attribute(meta, "name");
        if (!key) key = tree.Attribute(meta, "itemprop");
        if (!key) continue;
        const std::string lower = unicode::ToLowerAscii(*key);
        const std::string_view content = tree.AttributeOrEmpty(meta, "content");
        bool image = false;
        for (std::string_view word : kMetaImageKeys) image = image || lower == word;
        if (image) {
            Append(document.candidates, base, content, 0, 3);
        } else if (lower == "msapplication-config" && content != "none") {
            PushAssetUrl(document.browserconfigUrls, base, content);
        }
    }
}

void ReadJsonLd(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates) {
    for (HtmlElement script : tree.Select("script[type='application/ld+json']")) {
        const std::string text = tree.Text(script);
        const framework::JsonText read = framework::ReadJsonText(text, kMaxJsonDepth);
        if (!read.error.empty()) continue;
        const nlohmann::json& value = read.value;
        for (const std::string& logo : CollectJsonLdLogos(value)) Append(candidates, base, logo, 0, 3);
    }
}

}  // namespace

WebsiteDocument ParseWebsiteDocument(std::string_view pageText, const WebUrl& pageUrl) {
    WebsiteDocument document;
    if (auto tree = HtmlTree::ParseDocument(pageText)) {
        const WebUrl base = EffectiveBase(*tree, pageUrl);
        if (const auto titles = tree->Select("title"); !titles.empty())
            document.title = std::string(unicode::TrimWhiteSpace(tree->Text(titles.front())));
        document.redirect = MetaRefresh(*tree, base);
        if (!document.redirect) document.redirect = ScriptRedirect(*tree, base);
        ReadLinks(*tree, base, document);
        for (HtmlElement script : tree->Select("script[src]"))
            PushAssetUrl(document.scriptUrls, base, tree->AttributeOrEmpty(script, "src"));
        RunCollectors(*tree, base, document.candidates);
        ReadNoscripts(*tree, base, document.candidates);
        ReadMetas(*tree, base, document);
        ReadJsonLd(*tree, base, document.candidates);
    }
    document.hasExplicitIcons = !document.candidates.empty() || !document.manifestUrls.empty();
    for (const WellKnownIcon& icon : kWellKnownIcons)
        Append(document.candidates, pageUrl, icon.path, icon.size, icon.kind);
    for (std::string_view path : kWellKnownManifests) PushAssetUrl(document.manifestUrls, pageUrl, path);
    if (document.browserconfigUrls.empty()) PushAssetUrl(document.browserconfigUrls, pageUrl, "/browserconfig.xml");
    return document;
}

}  // namespace pinnacove::web_images
