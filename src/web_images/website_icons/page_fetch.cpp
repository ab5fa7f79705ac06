#include "web_images/website_icons/page_fetch.h"

#include <chrono>
#include <utility>

namespace pinnacove::web_images {
namespace {

constexpr std::chrono::seconds kRequestTimeLimit{12};
constexpr int kMaxRedirects = 5;

struct Reason {
    long code;
    std::string_view text;
};

constexpr Reason kReasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

bool IsPrintableHeaderValue(std::string_view value) {
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c != '\t' && (c < 32 || c > 126)) return false;
    }
    return true;
}

}  // namespace

std::string StatusText(long status) {
    for (const Reason& reason : kReasons) {
        if (reason.code == status) return std::to_string(status) + " " + std::string(reason.text);
    }
    return std::to_string(status) + " <unknown status code>";
}

http::ClientOptions WebsiteClientOptions(http::DestinationPolicy destinations) {
    http::ClientOptions options;
    options.userAgent = std::string(kWebsiteUserAgent);
    options.defaultHeaders = {{"Accept", std::string(kWebsiteAccept)},
                              {"Accept-Language", std::string(kWebsiteAcceptLanguage)}};
    options.cookies = true;
    options.limits.total = kRequestTimeLimit;
    options.redirects = http::RedirectPolicy::FollowUpTo(kMaxRedirects);
    options.destinations = std::move(destinations);
    return options;
}

Result<std::shared_ptr<http::Client>> BuildWebsiteRequest(const ClientFactory& factory,
                                                          http::DestinationPolicy destinations) {
    auto client = factory(WebsiteClientOptions(std::move(destinations)));
    if (!client) return Err("Failed to initialize website request: " + client.error());
    return client;
}

http::Task<Result<SentRequest>> SendWebsiteRequest(http::Client& client, const std::string& url,
                                                   const std::optional<std::string>& referer) {
    http::Request request;
    request.url = url;
    if (referer) request.headers.push_back({"Referer", *referer});
    SentRequest sent;
    sent.exchange = client.Start(std::move(request));
    auto head = co_await sent.exchange->Head();
    if (!head) co_return Err(head.error().text);
    sent.head = std::move(head.value());
    co_return sent;
}

http::Task<Result<FetchedPage>> FetchWebsitePage(SentRequest& sent, std::uint64_t limit) {
    const long status = sent.head.status;
    if (status < 200 || status > 299) co_return Err("Website returned HTTP " + StatusText(status));
    if (auto declared = sent.head.ContentLength(); declared && *declared > limit)
        co_return Err("Website response is too large");
    FetchedPage page;
    auto finalUrl = http::ParseWebUrl(sent.head.finalUrl);
    if (!finalUrl) co_return Err("Failed to read website response: " + finalUrl.error());
    page.finalUrl = std::move(finalUrl).value();
    for (std::string& value : sent.head.Values("Link")) {
        if (IsPrintableHeaderValue(value)) page.linkValues.push_back(std::move(value));
    }
    const std::function<bool(std::string_view)> keep = [&page](std::string_view chunk) {
        page.body.append(chunk);
        return true;
    };
    auto read = co_await http::ReadBody(*sent.exchange, sent.head, limit, keep);
    if (!read) {
        if (read.error().kind == http::ErrorKind::BodyTooLarge) co_return Err("Website response is too large");
        co_return Err("Failed to read website response: " + read.error().text);
    }
    co_return page;
}

}  // namespace pinnacove::web_images
