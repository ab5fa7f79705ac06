/*
 * Builds the shared wallpaper client on demand and keeps it for the process. The process-wide
 * instance looks for an override factory when it builds, not when it is constructed, and falls
 * back to libcurl, so an override has an effect only if it is set before the first Get().
 */
#include "web_images/wallpapers/wallpaper_client.h"

#include "base/fatal.h"
#include "framework/http/curl_client.h"

namespace pinnacove::web_images {
namespace http = framework::http;
namespace {

WallpaperClientFactory& FactoryOverride() {
    static WallpaperClientFactory factory;
    return factory;
}

}  // namespace

http::ClientOptions WallpaperClientOptions() {
    http::ClientOptions options;
    options.userAgent = std::string(kWallpaperUserAgent);
    options.cookies = false;
    // Every request follows its redirects by hand, each hop checked against its allow-list.
    options.redirects = http::RedirectPolicy::NoRedirects();
    return options;
}

LazyWallpaperClient::LazyWallpaperClient(WallpaperClientFactory factory) : m_factory(std::move(factory)) {}

http::Client& LazyWallpaperClient::Get() {
    // Completion of call_once also makes m_client visible to the threads that waited, so it is
    // read below without a lock.
    std::call_once(m_once, [this] {
        auto made = m_factory(WallpaperClientOptions());
        if (!made || !*made) FatalError("构建壁纸 HTTP 客户端失败");
        m_client = std::move(*made);
        m_builds.fetch_add(1);
    });
    return *m_client;
}

LazyWallpaperClient& ProcessWallpaperClient() {
    static LazyWallpaperClient client([](http::ClientOptions options) {
        if (const WallpaperClientFactory& factory = FactoryOverride()) return factory(std::move(options));
        return http::MakeCurlClient(std::move(options));
    });
    return client;
}

namespace testing {
// A plain assignment without a lock, so no other thread may be building the client meanwhile. An
// empty factory brings libcurl back.
void UseProcessWallpaperClientFactory(WallpaperClientFactory factory) {
    FactoryOverride() = std::move(factory);
}
}  // namespace testing

}  // namespace pinnacove::web_images
