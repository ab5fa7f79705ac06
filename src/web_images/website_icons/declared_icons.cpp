#include "web_images/website_icons/declared_icons.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "framework/json_text.h"

#include "base/unicode.h"
#include "web_images/website_icons/asset_scans.h"
#include "web_images/website_icons/icon_patterns.h"

namespace pinnacove::web_images {
namespace {

constexpr std::size_t kMaxJsonDepth = 256;

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool AnyToken(std::string_view list, std::initializer_list<std::string_view> words) {
    for (std::string_view token : SplitAsciiWhiteSpace(list)) {
        for (std::string_view word : words) {
            if (unicode::EqualsIgnoreAsciiCase(token, word)) return true;
        }
    }
    return false;
}

}  // namespace

void ParseLinkHeaderIcons(const std::vector<std::string>& values, const WebUrl& pageUrl,
                          std::vector<WebUrl>& manifestUrls, std::vector<IconCandidate>& candidates) {
    for (const std::string& value : values) {
        for (const PatternMatch& match : FindAllPatterns(LinkHeaderPattern(), value)) {
            const std::string_view reference = match.groups[0];
            const std::string_view relation = match.groups[1];
            if (AnyToken(relation, {"manifest"})) PushAssetUrl(manifestUrls, pageUrl, reference);
            if (AnyToken(relation, {"icon", "mask-icon", "apple-touch-icon"})) {
                if (auto url = ResolveIconHref(pageUrl, reference)) AppendCandidate(candidates, *url, 0, 4);
            }
        }
    }
}

std::optional<IconCandidate> ParseManifestIconEntry(const WebUrl& manifestUrl, std::uint64_t orderBase,
                                                    std::uint64_t index, const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto src = entry.find("src");
    if (src == entry.end() || !src->is_string()) return std::nullopt;
    auto url = ResolveIconHref(manifestUrl, src->get_ref<const std::string&>());
    if (!url) return std::nullopt;
    IconCandidate candidate;
    candidate.url = url->text;
    if (const auto sizes = entry.find("sizes"); sizes != entry.end() && sizes->is_string())
        candidate.declaredSize = LargestIconSize(sizes->get_ref<const std::string&>());
    candidate.kind = 5;
    if (const auto purpose = entry.find("purpose"); purpose != entry.end() && purpose->is_string()) {
        if (AnyToken(purpose->get_ref<const std::string&>(), {"any"})) candidate.kind = 6;
    }
    candidate.order = SaturatingAdd(orderBase, index);
    return candidate;
}

std::vector<IconCandidate> ParseManifestIcons(std::string_view body, const WebUrl& manifestUrl,
                                              std::uint64_t orderBase) {
    std::vector<IconCandidate> candidates;
    const framework::JsonText read = framework::ReadJsonText(body, kMaxJsonDepth);
    if (!read.error.empty() || !read.value.is_object()) return candidates;
    const nlohmann::json& manifest = read.value;
    std::vector<const nlohmann::json*> entries;
    auto collect = [&entries](const nlohmann::json& holder) {
        const auto icons = holder.find("icons");
        if (icons == holder.end() || !icons->is_array()) return;
        for (const auto& entry : *icons) entries.push_back(&entry);
    };
    collect(manifest);
    if (const auto shortcuts = manifest.find("shortcuts"); shortcuts != manifest.end() && shortcuts->is_array()) {
        for (const auto& shortcut : *shortcuts) {
            if (shortcut.is_object()) collect(shortcut);
        }
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (auto candidate = ParseManifestIconEntry(manifestUrl, orderBase, index, *entries[index]))
            candidates.push_back(std::move(*candidate));
    }
    return candidates;
}

std::vector<IconCandidate> ParseBrowserconfigIcons(std::string_view body, const WebUrl& fileUrl,
                                                   std::uint64_t orderBase) {
    std::vector<IconCandidate> candidates;
    const std::string text = Utf8Lossy(body);
    for (const PatternMatch& match : FindAllPatterns(BrowserconfigImagePattern(), text)) {
        if (auto url = ResolveIconHref(fileUrl, match.groups[0]))
            candidates.push_back(IconCandidate{url->text, SaturatingAdd(orderBase, candidates.size()), 0, 4});
    }
    return candidates;
}

std::vector<IconCandidate> FaviconServiceCandidates(const WebUrl& pageUrl, std::uint64_t orderBase,
                                                    const FaviconServices& services) {
    std::vector<IconCandidate> candidates;
    if (pageUrl.host.empty()) return candidates;
    auto add = [&](const std::string& text) {
        if (auto url = framework::http::ParseWebUrl(text); url && (url->scheme == "http" || url->scheme == "https"))
            candidates.push_back(IconCandidate{url->text, SaturatingAdd(orderBase, candidates.size()), 256, 0});
    };
    const std::string separator = services.googleEndpoint.find('?') == std::string::npos ? "?" : "&";
    add(services.googleEndpoint + separator +
        "domain_url=" + framework::http::FormEncode(framework::http::WebOrigin(pageUrl)) + "&sz=256");
    add(services.duckDuckGoPrefix + pageUrl.host + ".ico");
    return candidates;
}

}  // namespace pinnacove::web_images
