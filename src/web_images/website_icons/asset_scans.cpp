#include "web_images/website_icons/asset_scans.h"

#include <re2/re2.h>

#include "base/unicode.h"
#include "library/image_data/base64.h"
#include "web_images/website_icons/icon_patterns.h"

namespace pinnacove::web_images {
namespace {

constexpr std::size_t kCssContextBytes = 180;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

void AppendCandidate(std::vector<IconCandidate>& candidates, const WebUrl& url, std::uint32_t declaredSize,
                     std::uint8_t kind) {
    candidates.push_back(IconCandidate{url.text, candidates.size(), declaredSize, kind});
}

void ScanCssIconUrls(std::string_view css, const WebUrl& base, std::vector<IconCandidate>& candidates,
                     std::uint8_t kind) {
    for (const PatternMatch& match : FindAllPatterns(CssUrlPattern(), css)) {
        const std::string_view reference = unicode::TrimWhiteSpace(match.groups[0]);
        const std::size_t start = match.begin > kCssContextBytes ? match.begin - kCssContextBytes : 0;
        // A window that would begin or end inside a character is left empty.
        const bool cut = (start < css.size() && IsContinuationByte(css[start])) ||
                         (match.end < css.size() && IsContinuationByte(css[match.end]));
        const std::string_view context = cut ? std::string_view() : css.substr(start, match.end - start);
        if (!HasLogoMarker(reference) && !HasLogoMarker(context)) continue;
        if (auto url = ResolveIconHref(base, reference)) AppendCandidate(candidates, *url, 0, kind);
    }
}

void ScanScriptIconAssets(std::string_view script, const WebUrl& base, std::vector<IconCandidate>& candidates) {
    std::string text(script);
    ReplaceAll(text, "\\/", "/");
    ReplaceAll(text, "\\u002F", "/");
    ReplaceAll(text, "\\u002f", "/");
    ReplaceAll(text, "\\u003A", ":");
    ReplaceAll(text, "\\u003a", ":");
    for (const PatternMatch& match : FindAllPatterns(IconAssetPattern(), text)) {
        if (auto url = ResolveIconHref(base, match.groups[0])) AppendCandidate(candidates, *url, 0, 1);
    }
    for (const PatternMatch& match : FindAllPatterns(InlineSvgPattern(), text)) {
        const std::string dataUrl = "data:image/svg+xml;base64," + Base64Encode(match.groups[0]);
        if (auto url = ResolveIconHref(base, dataUrl)) AppendCandidate(candidates, *url, 0, 1);
    }
}

std::string Base64Encode(std::string_view bytes) {
    return icons::image_data::EncodeBase64(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Utf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t before = pos;
        const char32_t cp = unicode::DecodeUtf8(bytes, pos);
        if (cp == 0xFFFD && !(pos - before == 3 && bytes.substr(before, 3) == "\xEF\xBF\xBD")) {
            unicode::AppendUtf8(out, 0xFFFD);
        } else {
            out.append(bytes.substr(before, pos - before));
        }
    }
    return out;
}

}  // namespace pinnacove::web_images
