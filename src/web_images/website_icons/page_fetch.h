#pragma once
// The website client of one icon extraction and the reading of its responses. Sending is
// separate from reading: a request is sent (giving the response head or a transport error),
// then FetchWebsitePage checks the status, reads the body under a byte limit as it streams,
// and keeps the final address and the Link header values.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/http/http_client.h"
#include "framework/http/web_url.h"

namespace pinnacove::web_images {

namespace http = framework::http;

// Makes an HTTP client; the real one is libcurl's, tests may give their own.
using ClientFactory = std::function<Result<std::shared_ptr<http::Client>>(http::ClientOptions)>;

inline constexpr std::string_view kWebsiteAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/png,*/*;q=0.8";
inline constexpr std::string_view kWebsiteAcceptLanguage = "zh-CN,zh;q=0.9,en;q=0.8";
inline constexpr std::string_view kWebsiteUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/138.0.0.0 "
    "Safari/537.36 Pinnacove/1.0.9";

// The client's settings: browser-like headers and user agent, at most 5 redirects, 12 seconds
// per request, its own cookie store, and the given destination policy on every connection.
http::ClientOptions WebsiteClientOptions(http::DestinationPolicy destinations);

// Error: "Failed to initialize website request: <cause>".
Result<std::shared_ptr<http::Client>> BuildWebsiteRequest(const ClientFactory& factory,
                                                          http::DestinationPolicy destinations);

struct SentRequest {
    std::unique_ptr<http::Exchange> exchange;
    http::ResponseHead head;
};

// A GET with only the client's default headers, plus Referer when one is given. The error is
// the client's text.
http::Task<Result<SentRequest>> SendWebsiteRequest(http::Client& client, const std::string& url,
                                                   const std::optional<std::string>& referer);

struct FetchedPage {
    http::WebUrl finalUrl;
    std::string body;
    std::vector<std::string> linkValues;  // only values of tabs and visible ASCII, in order
};

// Errors: "Website returned HTTP <code> <reason>", "Website response is too large" (a declared
// length above the limit, before any of the body; or the bytes so far plus the next chunk
// above it), "Failed to read website response: <cause>".
http::Task<Result<FetchedPage>> FetchWebsitePage(SentRequest& sent, std::uint64_t limit);

// The status line text "<code> <reason>", "<code> <unknown status code>" without a standard phrase.
std::string StatusText(long status);

}  // namespace pinnacove::web_images
