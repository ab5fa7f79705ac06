// Benchmark: one 24 MiB picture over loopback HTTPS into a data URI, through the same fetch
// as `fetch_wallpaper_image`. Prints the time of each run and the peak memory the fetch added
// over the process before it, as a multiple of the body. Run under tests/support/http_peer.py
// (see scripts/bench-wallpaper-image); a Release build gives the numbers that count.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "framework/http/curl_testing.h"
#include "support/http_peer.h"
#include "web_images/wallpapers/wallpaper_client.h"
#include "web_images/wallpapers/wallpaper_fetch.h"

namespace {

namespace http = pinnacove::framework::http;
using pinnacove::Result;

constexpr std::size_t kBody = 25'165'824;

Result<std::string> RunToEnd(http::Task<Result<std::string>> task) {
    boost::asio::io_context io;
    std::optional<Result<std::string>> result;
    boost::asio::co_spawn(
        io,
        [&result, task = std::move(task)]() mutable -> http::Task<void> { result.emplace(co_await std::move(task)); },
        boost::asio::detached);
    io.run();
    return result ? std::move(*result) : Result<std::string>(pinnacove::Err("the fetch never finished"));
}

// Resident and peak resident memory of this process, in bytes (Linux /proc).
std::pair<long, long> Memory() {
    std::ifstream status("/proc/self/status");
    long rss = 0, hwm = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) rss = std::stol(line.substr(6)) * 1024;
        if (line.starts_with("VmHWM:")) hwm = std::stol(line.substr(6)) * 1024;
    }
    return {rss, hwm};
}

// Lets the next reading of VmHWM start from the current resident size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main() {
    pinnacove::testing::HttpPeer peer;
    std::string why;
    if (!pinnacove::testing::HttpPeer::Find(peer, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    peer.Reset();
    peer.Route({{"path", "/big.png"},
                {"body_size", kBody},
                {"headers", nlohmann::json::array({nlohmann::json::array({"Content-Type", "image/png"})})}});

    http::testing::CurlTestOverrides overrides;
    overrides.caFile = peer.CaFile();
    overrides.resolve.push_back("upload.wikimedia.org:" + std::to_string(peer.HttpsPort()) + ":127.0.0.1");
    pinnacove::web_images::LazyWallpaperClient client([overrides](http::ClientOptions options) {
        return http::testing::MakeCurlClientForTests(std::move(options), overrides);
    });
    const std::string url = peer.HttpsUrl("upload.wikimedia.org", "/big.png");

    std::vector<double> times;
    double worstFactor = 0;
    for (int run = 0; run < 6; ++run) {
        ResetPeak();
        const long before = Memory().first;
        const auto start = std::chrono::steady_clock::now();
        Result<std::string> uri = RunToEnd(pinnacove::web_images::FetchWallpaperImage(client, url));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const long peak = Memory().second;
        if (!uri || uri->size() != 22 + (kBody + 2) / 3 * 4) {
            std::fprintf(stderr, "run %d: %s\n", run, uri ? "wrong size" : uri.error().c_str());
            return 1;
        }
        const double factor = static_cast<double>(peak - before) / kBody;
        // The first run also builds the client and the TLS session; it is shown, not counted.
        std::printf("run %d: %.1f ms, peak +%.1f MiB (%.2fx body)\n", run, ms, (peak - before) / 1048576.0, factor);
        if (run > 0) {
            times.push_back(ms);
            worstFactor = std::max(worstFactor, factor);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.1f ms, worst %.1f ms; worst peak %.2fx body (goals: 1000 ms, 3x)\n", times[times.size() / 2],
                times.back(), worstFactor);
    return 0;
}
