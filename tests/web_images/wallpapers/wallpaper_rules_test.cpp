// The pure rules of the wallpaper downloads: the allow-list check, the picture's media type,
// lossy UTF-8 with its expansion, and the shared client's one-time build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "web_images/wallpapers/wallpaper_fetch.h"
#include "web_images/wallpapers/wallpaper_hosts.h"

namespace pinnacove::web_images {
namespace {

namespace http = framework::http;

struct UrlCase {
    const char* url;
    bool feed;
    bool image;
};

TEST(WallpaperHosts, UrlsAreCheckedByExactHostAfterParsing) {
    const UrlCase cases[] = {
        {"https://cdn.jsdelivr.net/gh/owner/repo@main/archive.json?x=1#top", true, false},
        {"https://raw.githubusercontent.com/owner/repo/main/list.json", true, false},
        {"https://commons.wikimedia.org/w/api.php?action=query&format=json", true, true},
        {"https://wallhaven.cc/api/v1/search?q=sky", true, false},
        {"https://api.pexels.com/v1/search?query=sea", true, false},
        {"https://cn.bing.com/th?id=OHR.Sample_1920x1080.jpg", false, true},
        {"https://www.bing.com/th?id=OHR.Sample_UHD.jpg", false, true},
        {"https://s.cn.bing.net/th?id=OHR.Sample_400x240.jpg", false, true},
        {"https://images.pexels.com/photos/1/pexels-photo-1.jpeg?auto=compress", false, true},
        {"https://th.wallhaven.cc/small/ab/abc123.jpg", false, true},
        {"https://w.wallhaven.cc/full/ab/wallhaven-abc123.png", false, true},
        {"https://upload.wikimedia.org/wikipedia/commons/a/ab/Sample.jpg", false, true},
        {"https://commons.wikimedia.org/wiki/Special:FilePath/Sample.jpg?width=2560", true, true},
        // Capitals, an explicit port and user information are not looked at.
        {"https://CDN.JsDelivr.NET/gh/x", true, false},
        {"https://Images.Pexels.com:8443/photos/1.jpeg", false, true},
        {"https://user:secret@wallhaven.cc:443/api/v1/search", true, false},
        // Only https.
        {"http://cdn.jsdelivr.net/gh/x", false, false},
        {"http://images.pexels.com/photos/1.jpeg", false, false},
        {"ftp://wallhaven.cc/x", false, false},
        {"HTTPS://wallhaven.cc/x", true, false},
        // Exact hosts only: subdomains, trailing dots, look-alike endings, parents and addresses.
        {"https://evil.cdn.jsdelivr.net/x", false, false},
        {"https://cdn.jsdelivr.net./x", false, false},
        {"https://images.pexels.com./x.jpg", false, false},
        {"https://notwallhaven.cc/api", false, false},
        {"https://wallhaven.cc.evil.example/api", false, false},
        {"https://bing.com/th?id=x", false, false},
        {"https://wikimedia.org/x", false, false},
        {"https://cn.bing.net/th?id=x", false, false},
        {"https://127.0.0.1/x", false, false},
        {"https://[::1]/x", false, false},
        {"https://13.107.21.200/th", false, false},
        // Not absolute URLs.
        {"", false, false},
        {"/gh/owner/repo", false, false},
        {"cdn.jsdelivr.net/gh/x", false, false},
        {"https://", false, false},
        {"https:///path", false, false},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(IsAllowedWallpaperUrl(c.url, kWallpaperFeedHosts), c.feed) << c.url;
        EXPECT_EQ(IsAllowedWallpaperUrl(c.url, kWallpaperImageHosts), c.image) << c.url;
    }
}

TEST(WallpaperHosts, TheListsAreLowerCaseBareNamesSharingOnlyTheCommonsHost) {
    for (auto list : {WallpaperHostList(kWallpaperFeedHosts), WallpaperHostList(kWallpaperImageHosts)}) {
        for (std::string_view host : list) {
            for (char c : host)
                EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') << host;
            EXPECT_TRUE(IsAllowedWallpaperUrl("https://" + std::string(host) + "/", list)) << host;
        }
    }
    // Commons answers both the file search and scaled pictures; no other host serves both kinds.
    for (std::string_view feed : kWallpaperFeedHosts) {
        EXPECT_EQ(IsAllowedWallpaperUrl("https://" + std::string(feed) + "/", kWallpaperImageHosts),
                  feed == "commons.wikimedia.org")
            << feed;
    }
}

TEST(WallpaperImageType, ContentTypeGivesTheMediaTypeOrJpeg) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "image/jpeg"},
        {"image/png", "image/png"},
        {"IMAGE/PNG; charset=x", "image/png"},
        {"  Image/WebP  ;q=1", "image/webp"},
        {"\timage/avif\t", "image/avif"},
        {"image/", "image/"},
        {"image", "image/jpeg"},
        {"text/html", "image/jpeg"},
        {"", "image/jpeg"},
        {";image/png", "image/jpeg"},
        {"application/octet-stream", "image/jpeg"},
        {"imagex/png", "image/jpeg"},
        {"image/png\x7f", "image/jpeg"},      // not visible ASCII: the default, not a cut
        {"image/p\xc3\xa9ng", "image/jpeg"},  // UTF-8 in the value
        {"image/png\r\n", "image/jpeg"},
        {"image/svg+xml", "image/svg+xml"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(WallpaperImageMediaType(value), expected) << (value ? *value : "(none)");
    }
}

TEST(WallpaperFeedText, InvalidUtf8BecomesReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain {\"a\":1}", "plain {\"a\":1}"},
        {"\xE5\xA3\x81\xE7\xBA\xB8 \xF0\x9F\x8C\x84", "\xE5\xA3\x81\xE7\xBA\xB8 \xF0\x9F\x8C\x84"},
        {std::string("a\xFF"
                     "b"),
         "a" + fffd + "b"},
        {std::string("\x80\x80"), fffd + fffd},
        {std::string("\xE2\x82"), fffd},  // a cut sequence is one replacement
        {std::string("\xE2\x82"
                     "A"),
         fffd + "A"},                                                  // the breaking byte is read again
        {std::string("\xC0\xAF"), fffd + fffd},                        // overlong
        {std::string("\xED\xA0\x80"), fffd + fffd + fffd},             // a surrogate
        {std::string("\xF4\x90\x80\x80"), fffd + fffd + fffd + fffd},  // past U+10FFFF
        {std::string("\xF0\x9F\x8C"), fffd},
        {fffd, fffd},
        {std::string("\0x", 2), std::string("\0x", 2)},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(DecodeUtf8Lossy(bytes, 1000), text);
    // Each bad byte grows by two: the limit is met on the text, not on the bytes.
    const std::string bad(10, '\xFF');
    EXPECT_EQ(DecodeUtf8Lossy(bad, 1000).size(), 30u);
    EXPECT_GT(DecodeUtf8Lossy(bad, 20).size(), 20u);
    EXPECT_LE(DecodeUtf8Lossy(bad, 20).size(), 23u);  // stops soon after passing the limit
    EXPECT_EQ(DecodeUtf8Lossy(std::string(20, 'a'), 20).size(), 20u);
}

// A client that answers nothing; only its builds are counted.
class IdleClient : public http::Client {
public:
    std::unique_ptr<http::Exchange> Start(http::Request) override { return nullptr; }
};

TEST(WallpaperClient, TheFirstUsesBuildOneClientWithOnlyTheUserAgent) {
    std::atomic<int> factoryCalls{0};
    http::ClientOptions seen;
    LazyWallpaperClient lazy([&](http::ClientOptions options) -> Result<std::shared_ptr<http::Client>> {
        ++factoryCalls;
        seen = options;
        // Long enough that the other threads arrive while this build is running.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::shared_ptr<http::Client>(std::make_shared<IdleClient>());
    });
    EXPECT_EQ(lazy.Builds(), 0);
    std::atomic<http::Client*> got[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : got) threads.emplace_back([&lazy, &slot] { slot = &lazy.Get(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(factoryCalls.load(), 1);
    EXPECT_EQ(lazy.Builds(), 1);
    for (auto& slot : got) EXPECT_EQ(slot.load(), got[0].load());
    EXPECT_EQ(seen.userAgent, "Pinnacove/1.0.9");
    EXPECT_TRUE(seen.defaultHeaders.empty());
    EXPECT_FALSE(seen.cookies);
    EXPECT_FALSE(seen.limits.total.has_value());
    EXPECT_FALSE(seen.limits.connect.has_value());
    EXPECT_EQ(seen.redirects.mode, http::RedirectPolicy::Mode::None);
}

// Runs one fetch to its end on an event loop of its own.
Result<std::string> RunFetch(http::Task<Result<std::string>> task) {
    boost::asio::io_context io;
    std::optional<Result<std::string>> result;
    boost::asio::co_spawn(
        io,
        [&result, task = std::move(task)]() mutable -> http::Task<void> { result.emplace(co_await std::move(task)); },
        boost::asio::detached);
    io.run();
    return result ? std::move(*result) : Result<std::string>(Err("the fetch never finished"));
}

TEST(WallpaperClient, RefusedRequestsNeverBuildTheClient) {
    LazyWallpaperClient lazy([](http::ClientOptions) -> Result<std::shared_ptr<http::Client>> {
        ADD_FAILURE() << "a refused request built the client";
        return std::shared_ptr<http::Client>(std::make_shared<IdleClient>());
    });
    const std::string longFeed = "https://cdn.jsdelivr.net/" + std::string(2049 - 25, 'a');
    ASSERT_EQ(longFeed.size(), 2049u);
    for (const std::string& url : {longFeed, std::string("http://cdn.jsdelivr.net/x"),
                                   std::string("https://images.pexels.com/x.jpg"), std::string("not a url")}) {
        auto feed = RunFetch(FetchWallpaperFeed(lazy, url));
        ASSERT_FALSE(feed) << url;
        EXPECT_EQ(feed.error(), "仅支持白名单壁纸源的列表地址。");
    }
    for (const std::string& url : {std::string("https://cdn.jsdelivr.net/x.jpg"),
                                   std::string("https://images.pexels.com./x.jpg"), std::string("")}) {
        auto image = RunFetch(FetchWallpaperImage(lazy, url));
        ASSERT_FALSE(image) << url;
        EXPECT_EQ(image.error(), "仅支持白名单壁纸源的图片地址。");
    }
    EXPECT_EQ(lazy.Builds(), 0);
}

}  // namespace
}  // namespace pinnacove::web_images
