#include "web_images/website_icons/website_icon_extraction.h"

#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <set>

#include "framework/http/curl_client.h"
#include "library/icons/website_address.h"
#include "web_images/website_icons/asset_scans.h"
#include "web_images/website_icons/destination_ceiling.h"
#include "web_images/website_icons/website_document.h"

namespace pinnacove::web_images {
namespace {

struct Visit {
    WebsiteDocument document;
    std::vector<std::string> linkValues;
    WebUrl pageUrl;
};

// Step through the site's pages: the kept document is the first one that names no further
// page (or names one already requested); a failed page keeps the empty document of its
// address; anything else keeps the empty document of the typed address.
http::Task<Visit> VisitPages(http::Client& client, const WebUrl& typed, DestinationCeiling& ceiling) {
    Visit visit{ParseWebsiteDocument({}, typed), {}, typed};
    std::set<std::string> visited;
    WebUrl next = typed;
    for (std::size_t request = 0; request < kMaxPageRequests; ++request) {
        if (!visited.insert(next.text).second) break;
        visit.pageUrl = next;
        const std::optional<std::string> noReferer;
        auto sent = co_await SendWebsiteRequest(client, next.text, noReferer);
        ceiling.Close();
        if (!sent) break;
        if (auto reached = http::ParseWebUrl(sent->head.finalUrl)) visit.pageUrl = std::move(reached).value();
        auto page = co_await FetchWebsitePage(*sent, kPageBodyLimit);
        if (!page) {
            visit.document = ParseWebsiteDocument({}, visit.pageUrl);
            visit.linkValues.clear();
            break;
        }
        visit.pageUrl = page->finalUrl;
        WebsiteDocument document = ParseWebsiteDocument(Utf8Lossy(page->body), visit.pageUrl);
        if (!document.redirect || visited.count(document.redirect->text)) {
            visit.document = std::move(document);
            visit.linkValues = std::move(page->linkValues);
            break;
        }
        next = *document.redirect;
    }
    co_return visit;
}

// One request made on behalf of the page; nothing when it fails in any way.
http::Task<std::optional<FetchedPage>> FetchAsset(http::Client& client, const WebUrl& url, const std::string& referer,
                                                  std::uint64_t limit) {
    auto sent = co_await SendWebsiteRequest(client, url.text, referer);
    if (!sent) co_return std::nullopt;
    auto page = co_await FetchWebsitePage(*sent, limit);
    if (!page) co_return std::nullopt;
    co_return std::move(page).value();
}

}  // namespace

http::Task<Result<records::WebsiteIconResult>> ExtractWebsiteIcon(std::string typed, WebsiteIconSettings settings) {
    auto normalised = icons::NormalizeWebsiteUrl(typed);
    if (!normalised) co_return std::move(normalised).takeError();
    const WebUrl address = std::move(normalised).value();

    auto ceiling = std::make_shared<DestinationCeiling>();
    ClientFactory factory = settings.makeClient ? settings.makeClient : ClientFactory(http::MakeCurlClient);
    auto built = BuildWebsiteRequest(factory, CeilingPolicy(ceiling, settings.classify));
    if (!built) co_return std::move(built).takeError();
    std::shared_ptr<http::Client> client = std::move(built).value();
    IconDecoder decode = settings.decode ? settings.decode : IconDecoder(DecodeWebsiteIcon);

    Visit visit = co_await VisitPages(*client, address, *ceiling);
    WebsiteDocument& document = visit.document;
    const std::string referer = visit.pageUrl.text;

    const std::size_t candidatesBefore = document.candidates.size();
    const std::size_t manifestsBefore = document.manifestUrls.size();
    ParseLinkHeaderIcons(visit.linkValues, visit.pageUrl, document.manifestUrls, document.candidates);
    if (document.candidates.size() != candidatesBefore || document.manifestUrls.size() != manifestsBefore)
        document.hasExplicitIcons = true;

    if (!document.hasExplicitIcons) {
        for (std::size_t i = 0; i < document.stylesheetUrls.size() && i < kMaxStylesheets; ++i) {
            if (auto css = co_await FetchAsset(*client, document.stylesheetUrls[i], referer, kAssetBodyLimit))
                ScanCssIconUrls(Utf8Lossy(css->body), css->finalUrl, document.candidates, 2);
        }
        for (std::size_t i = 0; i < document.scriptUrls.size() && i < kMaxScripts; ++i) {
            if (auto script = co_await FetchAsset(*client, document.scriptUrls[i], referer, kAssetBodyLimit))
                ScanScriptIconAssets(Utf8Lossy(script->body), script->finalUrl, document.candidates);
        }
    }
    for (std::size_t i = 0; i < document.manifestUrls.size() && i < kMaxManifests; ++i) {
        if (auto manifest = co_await FetchAsset(*client, document.manifestUrls[i], referer, kManifestBodyLimit)) {
            auto found = ParseManifestIcons(manifest->body, manifest->finalUrl, document.candidates.size());
            document.candidates.insert(document.candidates.end(), found.begin(), found.end());
        }
    }
    for (std::size_t i = 0; i < document.browserconfigUrls.size() && i < kMaxBrowserconfigs; ++i) {
        if (auto file = co_await FetchAsset(*client, document.browserconfigUrls[i], referer, kManifestBodyLimit)) {
            auto found = ParseBrowserconfigIcons(file->body, file->finalUrl, document.candidates.size());
            document.candidates.insert(document.candidates.end(), found.begin(), found.end());
        }
    }

    SortIconCandidates(document.candidates);
    std::vector<DecodedWebsiteIcon> icons =
        co_await FetchCandidateIcons(std::move(document.candidates), client, referer, decode);
    if (icons.empty()) {
        std::vector<IconCandidate> services = FaviconServiceCandidates(visit.pageUrl, 0, settings.services);
        icons = co_await FetchFaviconServiceIcons(std::move(services), client, decode);
    }
    std::vector<std::string> ranked =
        settings.rank ? settings.rank(std::move(icons)) : RankWebsiteIcons(std::move(icons));

    records::WebsiteIconResult result;
    result.url = address.text;
    result.title = !document.title.empty() ? document.title : visit.pageUrl.host;
    result.iconBase64 = ranked.empty() ? std::string() : ranked.front();
    result.icons = std::move(ranked);
    co_return result;
}

Result<records::WebsiteIconResult> ExtractWebsiteIconBlocking(std::string typed, WebsiteIconSettings settings) {
    boost::asio::io_context io;
    std::optional<Result<records::WebsiteIconResult>> out;
    auto run = [](std::string text, WebsiteIconSettings given,
                  std::optional<Result<records::WebsiteIconResult>>& into) -> http::Task<void> {
        into.emplace(co_await ExtractWebsiteIcon(std::move(text), std::move(given)));
    };
    boost::asio::co_spawn(io, run(std::move(typed), std::move(settings), out), boost::asio::detached);
    io.run();
    if (!out) return Err("Failed to finish website icon extraction");
    return std::move(*out);
}

}  // namespace pinnacove::web_images
