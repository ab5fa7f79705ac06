#pragma once
// The fixed sources of the wallpaper library: which hosts a feed or a wallpaper image may come
// from, and the check of a URL against one of the two lists. Pure; any thread.
#include <array>
#include <span>
#include <string_view>

namespace pinnacove::web_images {

using WallpaperHostList = std::span<const std::string_view>;

// Listings the front end reads: the package CDN and the raw-file host that serve the Bing
// archive, and the search APIs of Wikimedia Commons, wallhaven and Pexels.
inline constexpr std::array<std::string_view, 5> kWallpaperFeedHosts = {
    "cdn.jsdelivr.net", "raw.githubusercontent.com", "commons.wikimedia.org", "wallhaven.cc", "api.pexels.com",
};

// Pictures those listings point at: Bing (China and global), Bing's image CDN (the library's
// small previews of the archive), Pexels, wallhaven's thumbnails and full pictures, Wikimedia's
// uploads, and the Commons host, whose Special:FilePath scales a large picture down and
// redirects to the uploads host. The front end's wallpaper library builds exactly these hosts
// (its tests read this list).
inline constexpr std::array<std::string_view, 8> kWallpaperImageHosts = {
    "cn.bing.com",     "www.bing.com",   "s.cn.bing.net",        "images.pexels.com",
    "th.wallhaven.cc", "w.wallhaven.cc", "upload.wikimedia.org", "commons.wikimedia.org",
};

// True when `url` parses as an absolute https URL whose host, as the URL parser gives it
// (lower case, international names in ASCII), is one of `hosts`, character for character: a
// subdomain, a trailing dot or an IP address never matches. Port, user, path and query are
// not looked at.
bool IsAllowedWallpaperUrl(std::string_view url, WallpaperHostList hosts);

}  // namespace pinnacove::web_images
