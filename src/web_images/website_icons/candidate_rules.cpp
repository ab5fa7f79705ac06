#include "web_images/website_icons/candidate_rules.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/unicode.h"

namespace pinnacove::web_images {
namespace {

bool IsAsciiWhiteSpace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// An unsigned 32-bit decimal: an optional "+", then digits only, no overflow.
std::optional<std::uint32_t> ReadUnsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

bool HasLogoMarker(std::string_view text) {
    static constexpr std::array<std::string_view, 8> kMarkers = {
        "favicon", "apple-touch-icon", "logo", "site-icon", "site-mark", "brand-mark", "brand-logo", "app-icon"};
    // Compared in place: it runs on every image and styled element of a page, and a lowered
    // copy of each text cost more than the search.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char first = unicode::ToLowerAscii(text[at]);
        for (std::string_view marker : kMarkers) {
            if (marker.front() == first && marker.size() <= text.size() - at &&
                unicode::EqualsIgnoreAsciiCase(text.substr(at, marker.size()), marker))
                return true;
        }
    }
    return false;
}

std::optional<std::uint32_t> ParseIconSizesToken(std::string_view token) {
    if (token.size() == 3 && unicode::EqualsIgnoreAsciiCase(token, "any")) return 1024u;
    const std::string lower = unicode::ToLowerAscii(token);
    const std::size_t x = lower.find('x');
    if (x == std::string::npos) return std::nullopt;
    const auto width = ReadUnsigned(std::string_view(lower).substr(0, x));
    const auto height = ReadUnsigned(std::string_view(lower).substr(x + 1));
    if (!width || !height) return std::nullopt;
    return std::min(*width, *height);
}

std::uint32_t LargestIconSize(std::string_view sizes) {
    std::uint32_t best = 0;
    for (std::string_view token : SplitAsciiWhiteSpace(sizes)) {
        if (auto size = ParseIconSizesToken(token)) best = std::max(best, *size);
    }
    return best;
}

std::vector<std::string_view> SplitAsciiWhiteSpace(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsAsciiWhiteSpace(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !IsAsciiWhiteSpace(text[at])) ++at;
        if (at > start) tokens.push_back(text.substr(start, at - start));
    }
    return tokens;
}

std::optional<WebUrl> ResolveIconHref(const WebUrl& base, std::string_view reference) {
    std::string_view text = unicode::TrimWhiteSpace(reference);
    auto isStrip = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    while (!text.empty() && isStrip(text.front())) text.remove_prefix(1);
    while (!text.empty() && isStrip(text.back())) text.remove_suffix(1);
    if (text.empty() || text.front() == '#') return std::nullopt;
    if (text.starts_with("blob:")) return std::nullopt;
    auto url = text.starts_with("data:") ? framework::http::ParseWebUrl(text) : framework::http::JoinWebUrl(base, text);
    if (!url) return std::nullopt;
    if (url->scheme != "http" && url->scheme != "https" && url->scheme != "data") return std::nullopt;
    return std::move(url).value();
}

void PushAssetUrl(std::vector<WebUrl>& list, const WebUrl& base, std::string_view reference) {
    auto url = ResolveIconHref(base, reference);
    if (!url || (url->scheme != "http" && url->scheme != "https")) return;
    for (const WebUrl& entry : list) {
        if (entry.text == url->text) return;
    }
    list.push_back(std::move(*url));
}

}  // namespace pinnacove::web_images
