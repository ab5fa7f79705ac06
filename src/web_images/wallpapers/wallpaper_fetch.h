#pragma once
// Downloads of the wallpaper library: a source's listing as text, and one picture as a data
// URI, both only from the allow-listed hosts and through the shared wallpaper client. Every
// failure is a Chinese sentence for the user; <cause> parts are the HTTP client's own words.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/http/http_client.h"
#include "web_images/wallpapers/wallpaper_client.h"

namespace pinnacove::web_images {

inline constexpr std::size_t kWallpaperFeedUrlLimit = 2048;
inline constexpr std::uint64_t kWallpaperFeedTextLimit = 12582912;   // 12 MiB
inline constexpr std::uint64_t kWallpaperImageBodyLimit = 25165824;  // 24 MiB
inline constexpr int kWallpaperRedirectLimit = 10;

struct WallpaperTimeLimits {
    std::chrono::milliseconds feed{std::chrono::seconds(20)};   // the whole request, body included
    std::chrono::milliseconds image{std::chrono::seconds(45)};  // the same for a picture
};

// The response text of a feed URL (invalid UTF-8 replaced by U+FFFD). Errors:
// "仅支持白名单壁纸源的列表地址。" (over 2,048 bytes or not allowed, before any client exists),
// "请求壁纸列表失败：<cause>", "壁纸列表返回异常状态：<status>", "读取壁纸列表失败：<cause>",
// "壁纸列表数据过大。".
framework::http::Task<Result<std::string>> FetchWallpaperFeed(LazyWallpaperClient& client, std::string url,
                                                              WallpaperTimeLimits limits = {});

// "data:<mime>;base64,<data>" of a picture URL; the bytes are not inspected. Errors:
// "仅支持白名单壁纸源的图片地址。", "下载壁纸失败：<cause>", "下载壁纸返回异常状态：<status>",
// "读取壁纸数据失败：<cause>", "壁纸图片过大。".
framework::http::Task<Result<std::string>> FetchWallpaperImage(LazyWallpaperClient& client, std::string url,
                                                               WallpaperTimeLimits limits = {});

// The media type of a picture from its Content-Type value: "image/jpeg" when absent, when it
// holds anything but tabs and visible ASCII, or when the part before ";" (trimmed, ASCII
// lower-cased) is not at least 6 bytes beginning "image/".
std::string WallpaperImageMediaType(const std::optional<std::string>& contentType);

// `bytes` as UTF-8 with each invalid sequence (its longest valid-looking start, or one byte)
// replaced by U+FFFD; stops once the text passes `limit` bytes, so the caller sees it is too
// long without the whole expansion being held.
std::string DecodeUtf8Lossy(std::string_view bytes, std::size_t limit);

}  // namespace pinnacove::web_images
