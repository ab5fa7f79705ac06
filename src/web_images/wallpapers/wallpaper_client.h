#pragma once
// The one HTTP client of every wallpaper download: built on the first request that passes its
// allow-list, then shared by all requests until the process ends. It sends the user agent
// "Pinnacove/1.0.9" and nothing else of its own (no default headers, no cookies, no
// client-wide time limit); each request sets its own time limit and redirect policy.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "base/result.h"
#include "framework/http/http_client.h"

namespace pinnacove::web_images {

inline constexpr std::string_view kWallpaperUserAgent = "Pinnacove/1.0.9";

using WallpaperClientFactory =
    std::function<Result<std::shared_ptr<framework::http::Client>>(framework::http::ClientOptions)>;

// The client's settings: the user agent only, and no redirects unless a request asks.
framework::http::ClientOptions WallpaperClientOptions();

// A client made once, on first use, even when several threads ask at the same moment; the
// others wait for that build and share it. A factory that fails stops the process ("构建壁纸
// HTTP 客户端失败"): it fails only when the HTTP stack cannot be set up at all.
class LazyWallpaperClient {
public:
    explicit LazyWallpaperClient(WallpaperClientFactory factory);
    framework::http::Client& Get();
    int Builds() const { return m_builds.load(); }  // 0 or 1

private:
    WallpaperClientFactory m_factory;
    std::once_flag m_once;
    std::shared_ptr<framework::http::Client> m_client;
    std::atomic<int> m_builds{0};
};

// The process's client, on libcurl.
LazyWallpaperClient& ProcessWallpaperClient();

namespace testing {
// Test builds only, before the first wallpaper request of the process: the process's client
// is then made by `factory` (one that trusts a test CA and maps the listed names to loopback).
void UseProcessWallpaperClientFactory(WallpaperClientFactory factory);
}  // namespace testing

}  // namespace pinnacove::web_images
