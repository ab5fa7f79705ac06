#include "web_images/wallpapers/wallpaper_hosts.h"

#include <algorithm>

#include "framework/http/web_url.h"

namespace pinnacove::web_images {

bool IsAllowedWallpaperUrl(std::string_view url, WallpaperHostList hosts) {
    auto parsed = framework::http::ParseWebUrl(url);
    if (!parsed || parsed->scheme != "https" || parsed->host.empty()) return false;
    return std::find(hosts.begin(), hosts.end(), std::string_view(parsed->host)) != hosts.end();
}

}  // namespace pinnacove::web_images
