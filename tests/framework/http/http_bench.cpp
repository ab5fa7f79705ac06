// Loopback round trip of a small GET and throughput of a 24 MiB body through the libcurl
// client. Run under tests/support/http_peer.py:
//   tests/support/http_peer.py -- build/native/tests/framework/http/http_bench
#include <chrono>
#include <cstdio>

#include "framework/http/curl_testing.h"
#include "framework/http/http_test_run.h"
#include "support/http_peer.h"

using namespace pinnacove::framework::http;
using Clock = std::chrono::steady_clock;

namespace {

Task<std::size_t> GetBody(Client& client, std::string url, std::uint64_t limit) {
    auto exchange = client.Start(Request{.url = url});
    auto head = co_await exchange->Head();
    if (!head) co_return 0;
    std::size_t total = 0;
    auto read = co_await ReadBody(*exchange, head.value(), limit, [&](std::string_view chunk) {
        total += chunk.size();
        return true;
    });
    co_return read ? total : 0;
}

}  // namespace

int main() {
    pinnacove::testing::HttpPeer peer;
    std::string why;
    if (!pinnacove::testing::HttpPeer::Find(peer, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    peer.Route({{"path", "/small"}, {"body", "ok"}});
    peer.Route({{"path", "/large"}, {"body_size", 24 << 20}, {"chunk_size", 1 << 16}});
    auto client = testing::MakeCurlClientForTests({}, {});
    if (!client) return 1;
    const int rounds = 200;
    testing::RunTask(GetBody(**client, peer.HttpUrl("/small"), 100));  // warm the connection
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) testing::RunTask(GetBody(**client, peer.HttpUrl("/small"), 100));
    const double roundTripMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    start = Clock::now();
    const std::size_t size = testing::RunTask(GetBody(**client, peer.HttpUrl("/large"), 32 << 20));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("small GET round trip: %.3f ms (mean of %d)\n", roundTripMs, rounds);
    std::printf("24 MiB body: %zu bytes in %.3f s, %.1f MiB/s\n", size, seconds, size / seconds / (1 << 20));
    return size == static_cast<std::size_t>(24 << 20) ? 0 : 1;
}
