/*
 * Downloads wallpaper lists and pictures from allow-listed hosts and returns them as text. Both
 * fetches take one path: check the address, get the shared client, send with each redirect
 * checked, test the status, then read the body under a byte limit. A list is decoded to valid
 * UTF-8, while a picture becomes a data URI. The address check comes before client.Get(), so a
 * refused address does not cause the client to be built.
 */
#include "web_images/wallpapers/wallpaper_fetch.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "framework/http/web_url.h"
#include "web_images/wallpapers/wallpaper_hosts.h"
#include "web_images/website_icons/page_fetch.h"

namespace pinnacove::web_images {
namespace http = framework::http;
namespace {

// U+FFFD in UTF-8. It takes three bytes, so replacing a single bad byte makes the text longer.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What the redirect check refused, read after the send failed.
struct RefusedHop {
    std::mutex mutex;
    // Empty until a hop is refused, which is how SendChecked tells a refusal from other failures.
    std::string host;
};

// A GET whose every redirect hop must pass the same allow-list (https included), at most ten;
// a refused hop is never contacted and its host is named in the error text.
struct Sent {
    // Kept together with the head because the body is still to be read from it.
    std::unique_ptr<http::Exchange> exchange;
    http::ResponseHead head;
};

http::Task<Result<Sent>> SendChecked(http::Client& client, const std::string& url, WallpaperHostList hosts,
                                     std::chrono::milliseconds timeLimit) {
    // Owned jointly by the redirect check and this coroutine, so it stays valid for as long as
    // either holds it.
    auto refused = std::make_shared<RefusedHop>();
    http::Request request;
    request.url = url;
    request.limits = http::TimeLimits{timeLimit, std::nullopt};
    request.redirects = http::RedirectPolicy::Approved(
        kWallpaperRedirectLimit, [refused, hosts](const std::string&, const std::string& to) {
            if (IsAllowedWallpaperUrl(to, hosts)) return true;
            auto parsed = http::ParseWebUrl(to);
            std::lock_guard lock(refused->mutex);
            refused->host = parsed ? (parsed->scheme == "https" ? parsed->host : parsed->scheme + "://" + parsed->host)
                                   : std::string("an unreadable address");
            return false;
        });
    Sent sent;
    sent.exchange = client.Start(std::move(request));
    auto head = co_await sent.exchange->Head();
    if (!head) {
        std::lock_guard lock(refused->mutex);
        // The recorded refusal takes precedence over the client's own error text, so the caller
        // learns which host was turned down.
        if (!refused->host.empty()) co_return Err("redirect to a host that is not allowed: " + refused->host);
        co_return Err(head.error().text);
    }
    sent.head = std::move(head.value());
    co_return sent;
}

// One byte outside this range makes WallpaperImageMediaType disregard the entire header value.
bool IsVisibleAsciiOrTab(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c <= 0x7E);
    });
}

std::string_view TrimAsciiWhiteSpace(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends the padded standard base64 of `bytes` to `out`, which the caller sized.
void AppendBase64(std::string& out, std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The largest multiple of three that fits: 8 bytes give 6 here and leave 2 for the padded
    // tail.
    const std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        // Three bytes form one 24-bit number, which is cut into four 6-bit indexes: "Man" is
        // 0x4D616E, giving 19, 22, 5, 46 and so "TWFu".
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        const char quad[4] = {kBase64Alphabet[v >> 18], kBase64Alphabet[(v >> 12) & 63], kBase64Alphabet[(v >> 6) & 63],
                              kBase64Alphabet[v & 63]};
        out.append(quad, 4);
    }
    const std::size_t rest = bytes.size() - whole;
    if (rest == 0) return;
    // The missing bytes count as zero bits and '=' stands for each absent character: "Ma" becomes
    // "TWE=" and "M" becomes "TQ==".
    const unsigned v = (data[whole] << 16) | (rest == 2 ? data[whole + 1] << 8 : 0);
    out.push_back(kBase64Alphabet[v >> 18]);
    out.push_back(kBase64Alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
}

// The body under `limit`; the buffer is sized once from a declared length.
http::Task<http::HttpResult<std::string>> ReadLimited(Sent& sent, std::uint64_t limit) {
    std::string body;
    // A declared length over the limit reserves nothing, so a header alone cannot cause a larger
    // allocation; the limit itself is passed to ReadBody.
    if (auto declared = sent.head.ContentLength(); declared && *declared <= limit)
        body.reserve(static_cast<std::size_t>(*declared));
    // Capturing `body` by reference works because it lives in this coroutine's frame, which stays
    // in place while ReadBody is awaited.
    const std::function<bool(std::string_view)> keep = [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    };
    auto read = co_await http::ReadBody(*sent.exchange, sent.head, limit, keep);
    if (!read) co_return read.error();
    co_return body;
}

}  // namespace

// Decoding stops as soon as the output passes `limit`, so the result may be up to four bytes
// longer than that. The caller recognises a text that is too long by size() > limit and must not
// take such a result for the complete text.
std::string DecodeUtf8Lossy(std::string_view bytes, std::size_t limit) {
    std::string out;
    out.reserve(std::min(bytes.size(), limit + 1));
    std::size_t i = 0;
    while (i < bytes.size() && out.size() <= limit) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t needed = 0;
        // Bounds for the second byte. Some leads narrow them: E0 and F0 to exclude overlong forms,
        // ED to exclude surrogates, F4 to exclude code points above U+10FFFF.
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lower = 0x90;
            if (lead == 0xF4) upper = 0x8F;
        } else {
            // Continuation bytes without a lead, C0, C1 and F5 to FF cannot begin a character, so
            // each gives its own replacement.
            out.append(kReplacement);
            ++i;
            continue;
        }
        // The longest start of a valid sequence becomes one U+FFFD; the byte that broke it is
        // read again as a new lead.
        std::size_t seen = 0;
        while (seen < needed && i + 1 + seen < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + 1 + seen]);
            if (next < lower || next > upper) break;
            // Only the second byte has narrowed bounds; the ones after it take the full
            // continuation range.
            lower = 0x80;
            upper = 0xBF;
            ++seen;
        }
        if (seen == needed) {
            out.append(bytes.substr(i, needed + 1));
        } else {
            out.append(kReplacement);
        }
        // Skips the lead and the bytes that fitted. For E2 82 41, `seen` is 1, so one U+FFFD is
        // written, i moves by 2 and 41 is read as "A". For ED A0 80, `seen` is 0 and each of the
        // three bytes ends as a replacement.
        i += seen + 1;
    }
    return out;
}

// Falls back to JPEG instead of failing when the header is missing, has unusable bytes or names
// something other than an image. "Image/PNG; q=1" gives "image/png".
std::string WallpaperImageMediaType(const std::optional<std::string>& contentType) {
    constexpr std::string_view kDefault = "image/jpeg";
    if (!contentType || !IsVisibleAsciiOrTab(*contentType)) return std::string(kDefault);
    std::string_view value = *contentType;
    // Without a ';' find() returns npos and substr() then takes the entire value.
    value = TrimAsciiWhiteSpace(value.substr(0, value.find(';')));
    std::string type(value);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (type.size() >= 6 && type.starts_with("image/")) return type;
    return std::string(kDefault);
}

// `url` is taken by value because SendChecked holds a reference to it across suspensions; the copy
// in this frame outlives that wait. `client` is only referenced and must outlive the task.
http::Task<Result<std::string>> FetchWallpaperFeed(LazyWallpaperClient& client, std::string url,
                                                   WallpaperTimeLimits limits) {
    constexpr std::string_view kRefused = "仅支持白名单壁纸源的列表地址。";
    if (url.size() > kWallpaperFeedUrlLimit || !IsAllowedWallpaperUrl(url, kWallpaperFeedHosts))
        co_return Err(std::string(kRefused));
    auto sent = co_await SendChecked(client.Get(), url, kWallpaperFeedHosts, limits.feed);
    if (!sent) co_return Err("请求壁纸列表失败：" + sent.error());
    const long status = sent->head.status;
    if (status < 200 || status > 299) co_return Err("壁纸列表返回异常状态：" + StatusText(status));
    // Lossy decoding never shortens a text, so a body over the limit is a text over it.
    auto body = co_await ReadLimited(*sent, kWallpaperFeedTextLimit);
    if (!body) {
        if (body.error().kind == http::ErrorKind::BodyTooLarge) co_return Err("壁纸列表数据过大。");
        co_return Err("读取壁纸列表失败：" + body.error().text);
    }
    std::string text = DecodeUtf8Lossy(body.value(), kWallpaperFeedTextLimit);
    // Needed even though the body was within the limit: an invalid byte grows from one byte to
    // three in decoding.
    if (text.size() > kWallpaperFeedTextLimit) co_return Err("壁纸列表数据过大。");
    co_return text;
}

http::Task<Result<std::string>> FetchWallpaperImage(LazyWallpaperClient& client, std::string url,
                                                    WallpaperTimeLimits limits) {
    if (!IsAllowedWallpaperUrl(url, kWallpaperImageHosts)) co_return Err("仅支持白名单壁纸源的图片地址。");
    auto sent = co_await SendChecked(client.Get(), url, kWallpaperImageHosts, limits.image);
    if (!sent) co_return Err("下载壁纸失败：" + sent.error());
    const long status = sent->head.status;
    if (status < 200 || status > 299) co_return Err("下载壁纸返回异常状态：" + StatusText(status));
    // If the header occurs more than once, the first value counts. The picture's bytes are not
    // inspected, so the type in the URI rests on this header or the default.
    const std::vector<std::string> types = sent->head.Values("Content-Type");
    const std::string mime =
        WallpaperImageMediaType(types.empty() ? std::nullopt : std::optional<std::string>(types.front()));
    auto body = co_await ReadLimited(*sent, kWallpaperImageBodyLimit);
    if (!body) {
        if (body.error().kind == http::ErrorKind::BodyTooLarge) co_return Err("壁纸图片过大。");
        co_return Err("读取壁纸数据失败：" + body.error().text);
    }
    std::string uri;
    const std::string& bytes = body.value();
    // 5 is for "data:" and 8 for ";base64,". The division rounds up to full groups of three: 7
    // bytes give (7 + 2) / 3 * 4 = 12 characters. AppendBase64 relies on this reservation to avoid
    // reallocating.
    uri.reserve(5 + mime.size() + 8 + (bytes.size() + 2) / 3 * 4);
    uri.append("data:").append(mime).append(";base64,");
    AppendBase64(uri, bytes);
    co_return uri;
}

}  // namespace pinnacove::web_images
