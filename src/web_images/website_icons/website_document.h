#pragma once
// One fetched web page read for icons: its title, the candidates it declares or shows, the
// manifests, browserconfig files, stylesheets and scripts worth fetching next, a client-side
// redirect, and whether the page declared any icon at all. The well-known icon and manifest
// paths of the page's origin are always added, so an empty page still gives something to try.
// Never fails; any thread, several at once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_images/website_icons/candidate_rules.h"
#include "web_images/website_icons/icon_candidate.h"

namespace pinnacove::web_images {

struct WebsiteDocument {
    std::string title;
    std::vector<IconCandidate> candidates;  // in discovery order: order equals the position
    std::vector<WebUrl> manifestUrls;
    std::vector<WebUrl> browserconfigUrls;
    std::vector<WebUrl> stylesheetUrls;
    std::vector<WebUrl> scriptUrls;
    std::optional<WebUrl> redirect;
    bool hasExplicitIcons = false;  // decided before the well-known paths were added
};

// Inline scripts longer than this are not searched for a redirect.
inline constexpr std::size_t kMaxRedirectScriptBytes = 4096;

WebsiteDocument ParseWebsiteDocument(std::string_view pageText, const WebUrl& pageUrl);

}  // namespace pinnacove::web_images
