#pragma once
// The values that cross the HTTP client seam: what to send, how to treat redirects, time and
// destinations, what came back and how a transfer failed. Nothing here depends on libcurl.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "framework/http/address_class.h"

namespace pinnacove::framework::http {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

// How a request treats 3xx answers. Follow: the client follows up to `maxRedirects` hops by
// itself and the next one fails the send. None: a 3xx is the response. Manual: each hop is
// offered to `approveHop(from, to)`; a refused hop fails the send, at most `maxRedirects`.
struct RedirectPolicy {
    enum class Mode { Follow, None, Manual };
    Mode mode = Mode::Follow;
    int maxRedirects = 5;
    std::function<bool(const std::string& from, const std::string& to)> approveHop;

    static RedirectPolicy FollowUpTo(int hops) { return {Mode::Follow, hops, {}}; }
    static RedirectPolicy NoRedirects() { return {Mode::None, 0, {}}; }
    static RedirectPolicy Approved(int hops, std::function<bool(const std::string&, const std::string&)> approve) {
        return {Mode::Manual, hops, std::move(approve)};
    }
};

// A total limit covers the whole exchange, redirects and body included; a connect limit only
// the establishing of each connection. Absent means none of that kind.
struct TimeLimits {
    std::optional<std::chrono::milliseconds> total;
    std::optional<std::chrono::milliseconds> connect;
};

// Which destinations a client may connect to, judged on every address it actually connects
// to (each new connection, each redirect hop, whatever DNS answered) and again before every
// request is sent, also on a connection kept from an earlier request.
struct DestinationPolicy {
    std::set<AddressClass> refused;
    // Replaceable so that loopback tests can give a loopback address another class.
    std::function<AddressClass(const IpAddress&)> classify = ClassifyAddress;
    // Asked after `refused` with the class of every address; false refuses it. May be called
    // on the client's own thread.
    std::function<bool(AddressClass)> admit;
};

struct Request {
    std::string method = "GET";  // GET or POST
    std::string url;
    Headers headers;                          // replace default headers of the same name
    std::string body;                         // sent for POST
    std::optional<TimeLimits> limits;         // the client's when absent
    std::optional<RedirectPolicy> redirects;  // the client's when absent
    std::shared_ptr<base::CancellationToken> cancel;
};

// The final response's head: after redirects, before any of the body.
struct ResponseHead {
    long status = 0;
    std::string finalUrl;
    Headers headers;  // every header of the final response, raw values, in the order received

    std::vector<std::string> Values(std::string_view name) const;  // names compared ASCII-case-insensitively
    std::optional<std::uint64_t> ContentLength() const;            // a valid declared length, if any
};

enum class ErrorKind {
    Setup,             // the client or the request could not be set up
    Transport,         // connecting, TLS, protocol or reading failed
    Timeout,           // a time limit ran out
    TooManyRedirects,  // the redirect policy refused a hop
    Refused,           // the destination policy refused an address
    BodyTooLarge,      // the body would pass the reader's limit
    Cancelled,         // the request's token was cancelled
};

struct HttpError {
    ErrorKind kind = ErrorKind::Transport;
    std::string text;  // the client's own words; never holds a URL query, credential or header value
};

// A value or an HttpError.
template <class T>
class [[nodiscard]] HttpResult {
public:
    HttpResult(T value) : m_value(std::move(value)) {}
    HttpResult(HttpError error) : m_error(std::move(error)) {}
    bool ok() const noexcept { return m_value.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const HttpError& error() const { return m_error; }

private:
    std::optional<T> m_value;
    HttpError m_error;
};

struct Done {};

}  // namespace pinnacove::framework::http
