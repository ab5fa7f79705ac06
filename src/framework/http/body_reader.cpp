#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <boost/asio/use_awaitable.hpp>
#include <limits>

#include "framework/http/http_client.h"

namespace pinnacove::framework::http {

namespace {

HttpError TooLarge() {
    return {ErrorKind::BodyTooLarge, "response body is larger than the limit"};
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

Task<HttpResult<Done>> ReadBody(Exchange& exchange, const ResponseHead& head, std::uint64_t limit,
                                const std::function<bool(std::string_view)>& onChunk) {
    if (auto declared = head.ContentLength(); declared && *declared > limit) co_return TooLarge();
    std::uint64_t total = 0;
    for (;;) {
        auto chunk = co_await exchange.NextChunk(limit);
        if (!chunk) co_return chunk.error();
        if (!chunk.value()) co_return Done{};
        const std::string& bytes = *chunk.value();
        total = SaturatingAdd(total, bytes.size());
        if (total > limit) co_return TooLarge();
        if (!onChunk(bytes)) co_return Done{};
    }
}

Task<HttpResult<std::string>> ReadWholeBody(Exchange& exchange, const ResponseHead& head, std::uint64_t limit) {
    std::string body;
    auto read = co_await ReadBody(exchange, head, limit, [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    });
    if (!read) co_return read.error();
    co_return body;
}

}  // namespace pinnacove::framework::http
