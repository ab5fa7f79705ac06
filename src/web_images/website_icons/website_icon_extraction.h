#pragma once
// The extract_website_icon pipeline: normalise the typed address, visit the site's pages
// (following client-side redirects, at most 4 page requests), gather candidates from the page,
// its Link header, its stylesheets and scripts (only when the page declared no icon), its
// manifests and browserconfig files, order them, fetch the best 40 (6 at once), fall back to
// the public favicon services when none decodes, and rank what decoded. Only the first two
// steps can fail; every later failure just yields fewer icons. All traffic goes through one
// client made for the call (its cookies die with it) under the call's destination ceiling.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/http/http_client.h"
#include "records/icon_records.h"
#include "web_images/website_icons/candidate_fetch.h"
#include "web_images/website_icons/declared_icons.h"
#include "web_images/website_icons/page_fetch.h"

namespace pinnacove::web_images {

struct WebsiteIconSettings {
    FaviconServices services;
    ClientFactory makeClient;  // libcurl's client when empty
    // Names the class of each connected address; ClassifyAddress when empty (tests give
    // loopback addresses other classes through it).
    std::function<http::AddressClass(const http::IpAddress&)> classify;
    IconDecoder decode;                                                             // DecodeWebsiteIcon when empty
    std::function<std::vector<std::string>(std::vector<DecodedWebsiteIcon>)> rank;  // RankWebsiteIcons when empty
};

inline constexpr std::size_t kMaxPageRequests = 4;
inline constexpr std::uint64_t kPageBodyLimit = 2'097'152;
inline constexpr std::uint64_t kAssetBodyLimit = 2'097'152;
inline constexpr std::uint64_t kManifestBodyLimit = 1'048'576;
inline constexpr std::size_t kMaxStylesheets = 4;
inline constexpr std::size_t kMaxScripts = 3;
inline constexpr std::size_t kMaxManifests = 4;
inline constexpr std::size_t kMaxBrowserconfigs = 2;

// Must run on a strand or a single-threaded executor (the command runs it on an event loop of
// its own); its requests are awaited there, and pictures are decoded on a pool of their own.
http::Task<Result<records::WebsiteIconResult>> ExtractWebsiteIcon(std::string typed, WebsiteIconSettings settings);

// Runs ExtractWebsiteIcon to its end on a private executor of the calling thread.
Result<records::WebsiteIconResult> ExtractWebsiteIconBlocking(std::string typed, WebsiteIconSettings settings);

}  // namespace pinnacove::web_images
