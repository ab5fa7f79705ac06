#pragma once
// Icons a site declares outside its page: the Link header of the page response, web app
// manifests (their icons and their shortcuts' icons), browserconfig tiles, and the two public
// favicon services as the last fallback. Nothing here fails: what cannot be used adds fewer
// candidates.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "web_images/website_icons/candidate_rules.h"
#include "web_images/website_icons/icon_candidate.h"

namespace pinnacove::web_images {

// Adds a manifest URL for a "manifest" relation and one kind-4 candidate for an "icon",
// "mask-icon" or "apple-touch-icon" relation of each link of each value.
void ParseLinkHeaderIcons(const std::vector<std::string>& values, const WebUrl& pageUrl,
                          std::vector<WebUrl>& manifestUrls, std::vector<IconCandidate>& candidates);

// One entry of a manifest's icon lists: nothing without a string "src" that resolves.
std::optional<IconCandidate> ParseManifestIconEntry(const WebUrl& manifestUrl, std::uint64_t orderBase,
                                                    std::uint64_t index, const nlohmann::json& entry);

std::vector<IconCandidate> ParseManifestIcons(std::string_view body, const WebUrl& manifestUrl,
                                              std::uint64_t orderBase);

std::vector<IconCandidate> ParseBrowserconfigIcons(std::string_view body, const WebUrl& fileUrl,
                                                   std::uint64_t orderBase);

// Where the two public favicon services answer: a Google-style endpoint (its path
// "/s2/favicons" is added here) and a DuckDuckGo-style prefix that the host and ".ico" follow.
struct FaviconServices {
    std::string googleEndpoint = "https://www.google.com/s2/favicons";
    std::string duckDuckGoPrefix = "https://icons.duckduckgo.com/ip3/";
};

std::vector<IconCandidate> FaviconServiceCandidates(const WebUrl& pageUrl, std::uint64_t orderBase,
                                                    const FaviconServices& services);

}  // namespace pinnacove::web_images
