#pragma once
// The HTTP client seam. A client holds what its requests share (user agent, default headers,
// cookie store, default limits and policies); Start begins one exchange at once, so a task can
// start several and then await them. Logic above this seam is tested with fakes of these two
// interfaces; the one real client is libcurl's (curl_client.h).
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "framework/http/http_types.h"

namespace pinnacove::framework::http {

template <class T>
using Task = boost::asio::awaitable<T>;

// One request and its response. Dropping it stops the transfer.
class Exchange {
public:
    virtual ~Exchange() = default;
    // Waits for the final response head (after the redirects the policy allows).
    virtual Task<HttpResult<ResponseHead>> Head() = 0;
    // Waits for the next piece of the body; an empty optional when the body has ended. The
    // transfer stops as soon as more than `limit` bytes in all have arrived, which then fails
    // with BodyTooLarge: nothing past the limit is kept. Give the same limit on every call.
    virtual Task<HttpResult<std::optional<std::string>>> NextChunk(std::uint64_t limit) = 0;
};

class Client {
public:
    virtual ~Client() = default;
    virtual std::unique_ptr<Exchange> Start(Request request) = 0;
};

// What a client made by a builder holds for all its requests.
struct ClientOptions {
    std::string userAgent;
    Headers defaultHeaders;
    bool cookies = false;  // an in-memory store of this client only, shared by its transfers
    TimeLimits limits;
    RedirectPolicy redirects = RedirectPolicy::FollowUpTo(5);
    DestinationPolicy destinations;
};

// Reads the body of `exchange` whose head is `head`, handing each chunk to `onChunk`. Fails
// with BodyTooLarge before reading when the declared length is above `limit`, and when the
// bytes so far plus the next chunk would pass it. `onChunk` returning false stops the
// transfer; the result is then success.
Task<HttpResult<Done>> ReadBody(Exchange& exchange, const ResponseHead& head, std::uint64_t limit,
                                const std::function<bool(std::string_view)>& onChunk);

// Reads the whole body under `limit`.
Task<HttpResult<std::string>> ReadWholeBody(Exchange& exchange, const ResponseHead& head, std::uint64_t limit);

}  // namespace pinnacove::framework::http
