// The wallpaper commands against the stand-in peer over HTTPS with its test CA. The listed
// host names are the real ones: the test's client maps them (and one unlisted name) to the
// peer on 127.0.0.1, so the allow-list check itself runs on the names the front end sends.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "framework/http/curl_testing.h"
#include "library/image_data/base64.h"
#include "support/dispatch_call.h"
#include "support/http_peer.h"
#include "support/test_app.h"
#include "web_images/wallpapers/wallpaper_client.h"
#include "web_images/wallpapers/wallpaper_fetch.h"
#include "web_images/wallpapers/wallpaper_hosts.h"

namespace pinnacove::web_images {
namespace {

namespace http = framework::http;
using nlohmann::json;
using Answer = pinnacove::testing::CommandAnswer;

// Mapped to the peer like the listed names, but on neither list.
constexpr const char* kUnlisted = "unlisted.example";

WallpaperClientFactory PeerFactory(const pinnacove::testing::HttpPeer& peer) {
    http::testing::CurlTestOverrides overrides;
    overrides.caFile = peer.CaFile();
    std::vector<std::string_view> names(kWallpaperFeedHosts.begin(), kWallpaperFeedHosts.end());
    names.insert(names.end(), kWallpaperImageHosts.begin(), kWallpaperImageHosts.end());
    names.push_back(kUnlisted);
    for (std::string_view name : names) {
        for (int port : {peer.HttpsPort(), peer.HttpPort(), peer.SilentPort()})
            overrides.resolve.push_back(std::string(name) + ":" + std::to_string(port) + ":127.0.0.1");
    }
    return [overrides](http::ClientOptions options) {
        return http::testing::MakeCurlClientForTests(std::move(options), overrides);
    };
}

std::string Base64(std::string_view bytes) {
    return icons::image_data::EncodeBase64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Runs one fetch to its end on an event loop of its own.
Result<std::string> RunToEnd(http::Task<Result<std::string>> task) {
    boost::asio::io_context io;
    std::optional<Result<std::string>> result;
    boost::asio::co_spawn(
        io,
        [&result, task = std::move(task)]() mutable -> http::Task<void> { result.emplace(co_await std::move(task)); },
        boost::asio::detached);
    io.run();
    return result ? std::move(*result) : Result<std::string>(Err("the fetch never finished"));
}

class WallpaperFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!pinnacove::testing::HttpPeer::Find(m_peer, why)) GTEST_FAIL() << why;
        m_peer.Reset();
        // Before the process's first wallpaper request; later calls change nothing it uses.
        testing::UseProcessWallpaperClientFactory(PeerFactory(m_peer));
    }
    void TearDown() override { EXPECT_LE(ProcessWallpaperClient().Builds(), 1); }

    Answer Call(const std::string& command, const std::string& url) {
        return pinnacove::testing::DispatchAndWait(m_app.handle(), command, {{"url", url}}, std::chrono::seconds(90));
    }
    std::string Https(const std::string& host, const std::string& path) const { return m_peer.HttpsUrl(host, path); }
    // The hosts (without port) that the peer was asked for, in order.
    std::vector<std::string> AskedHosts() const {
        std::vector<std::string> hosts;
        for (const auto& entry : m_peer.Log()) {
            std::string host = entry.Header("Host");
            hosts.push_back(host.substr(0, host.find(':')));
        }
        return hosts;
    }
    static std::string Text(const Answer& answer) { return json::parse(answer.json).get<std::string>(); }
    static void ExpectFailure(const Answer& answer, const std::string& text) {
        ASSERT_TRUE(answer.answered);
        EXPECT_FALSE(answer.ok) << answer.json;
        EXPECT_EQ(json::parse(answer.json), text);
    }

    pinnacove::testing::HttpPeer m_peer;
    pinnacove::testing::TestApp m_app;
};

// First in this file, so that these two calls are the process's first wallpaper requests.
TEST_F(WallpaperFetchTest, TwoFirstCallsShareOneClientThatSendsOnlyItsUserAgent) {
    m_peer.Route({{"path", "/feed.json"}, {"body", "{\"images\":[]}"}, {"stall_ms", 200}});
    m_peer.Route({{"path", "/a.jpg"}, {"body", "JPEG"}, {"stall_ms", 200}});
    auto feed = std::async(std::launch::async,
                           [&] { return Call("fetch_wallpaper_feed", Https("cdn.jsdelivr.net", "/feed.json")); });
    auto image = std::async(std::launch::async,
                            [&] { return Call("fetch_wallpaper_image", Https("images.pexels.com", "/a.jpg")); });
    const Answer feedAnswer = feed.get();
    const Answer imageAnswer = image.get();
    ASSERT_TRUE(feedAnswer.ok) << feedAnswer.json;
    ASSERT_TRUE(imageAnswer.ok) << imageAnswer.json;
    EXPECT_EQ(Text(feedAnswer), "{\"images\":[]}");
    EXPECT_EQ(Text(imageAnswer), "data:image/jpeg;base64," + Base64("JPEG"));
    EXPECT_EQ(ProcessWallpaperClient().Builds(), 1);
    const auto log = m_peer.Log();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& entry : log) {
        EXPECT_EQ(entry.method, "GET");
        EXPECT_EQ(entry.Header("User-Agent"), "Pinnacove/1.0.9");
        for (const char* absent : {"Cookie", "Referer", "Accept-Language", "Authorization", "Accept-Encoding"})
            EXPECT_FALSE(entry.HasHeader(absent)) << absent;
    }
}

TEST_F(WallpaperFetchTest, FeedUrlsAreLimitedTo2048BytesBeforeAnyRequest) {
    m_peer.Route({{"path", "/list"}, {"body", "[1]"}});
    const std::string base = Https("wallhaven.cc", "/list?q=");
    const std::string exact = base + std::string(2048 - base.size(), 'a');
    const Answer fetched = Call("fetch_wallpaper_feed", exact);
    ASSERT_TRUE(fetched.ok) << fetched.json;
    EXPECT_EQ(Text(fetched), "[1]");
    ExpectFailure(Call("fetch_wallpaper_feed", exact + "a"), "仅支持白名单壁纸源的列表地址。");
    EXPECT_EQ(m_peer.Log().size(), 1u);
    // Image URLs have no length limit.
    m_peer.Route({{"path", "/long.jpg"}, {"body", "x"}});
    const Answer longImage =
        Call("fetch_wallpaper_image", Https("th.wallhaven.cc", "/long.jpg?") + std::string(5000, 'b'));
    EXPECT_TRUE(longImage.ok) << longImage.json;
}

TEST_F(WallpaperFetchTest, OnlyListedHttpsHostsAreAskedEachByItsOwnList) {
    m_peer.Route({{"path", "/x"}, {"body", "ok"}});
    const Answer capitals = Call("fetch_wallpaper_feed", Https("RAW.GitHubUserContent.COM", "/x"));
    ASSERT_TRUE(capitals.ok) << capitals.json;
    EXPECT_EQ(Text(capitals), "ok");
    const std::pair<std::string, std::string> refused[] = {
        {"fetch_wallpaper_feed", "http://api.pexels.com:" + std::to_string(m_peer.HttpPort()) + "/x"},
        {"fetch_wallpaper_feed", Https("images.pexels.com", "/x")},
        {"fetch_wallpaper_feed", Https("sub.wallhaven.cc", "/x")},
        {"fetch_wallpaper_feed", Https("commons.wikimedia.org.", "/x")},
        {"fetch_wallpaper_feed", Https(kUnlisted, "/x")},
        {"fetch_wallpaper_feed", Https("127.0.0.1", "/x")},
        {"fetch_wallpaper_image", Https("cdn.jsdelivr.net", "/x")},
        {"fetch_wallpaper_image", Https("wallhaven.cc", "/x")},
        {"fetch_wallpaper_image", "http://cn.bing.com:" + std::to_string(m_peer.HttpPort()) + "/x"},
        {"fetch_wallpaper_image", Https("www.bing.com.", "/x")},
        {"fetch_wallpaper_image", Https("127.0.0.1", "/x")},
    };
    for (const auto& [command, url] : refused) {
        ExpectFailure(Call(command, url), command == "fetch_wallpaper_feed" ? "仅支持白名单壁纸源的列表地址。"
                                                                            : "仅支持白名单壁纸源的图片地址。");
    }
    EXPECT_EQ(m_peer.Log().size(), 1u);
    const Answer missing = pinnacove::testing::DispatchAndWait(m_app.handle(), "fetch_wallpaper_feed", json::object(),
                                                               std::chrono::seconds(10));
    ASSERT_TRUE(missing.answered);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(json::parse(missing.json).get<std::string>().find("url"), std::string::npos) << missing.json;
}

TEST_F(WallpaperFetchTest, StatusesOutside2xxFailWithTheirReasonPhrase) {
    const std::tuple<int, std::string, std::string> cases[] = {
        {304, "fetch_wallpaper_feed", "壁纸列表返回异常状态：304 Not Modified"},
        {404, "fetch_wallpaper_feed", "壁纸列表返回异常状态：404 Not Found"},
        {430, "fetch_wallpaper_feed", "壁纸列表返回异常状态：430 <unknown status code>"},
        {599, "fetch_wallpaper_feed", "壁纸列表返回异常状态：599 <unknown status code>"},
        {304, "fetch_wallpaper_image", "下载壁纸返回异常状态：304 Not Modified"},
        {500, "fetch_wallpaper_image", "下载壁纸返回异常状态：500 Internal Server Error"},
        {403, "fetch_wallpaper_image", "下载壁纸返回异常状态：403 Forbidden"},
    };
    for (const auto& [status, command, text] : cases) {
        m_peer.Route({{"path", "/s"}, {"status", status}, {"body", "nope"}});
        const std::string host = command == "fetch_wallpaper_feed" ? "api.pexels.com" : "upload.wikimedia.org";
        ExpectFailure(Call(command, Https(host, "/s")), text);
    }
    m_peer.Route({{"path", "/s"}, {"status", 204}});
    const Answer empty = Call("fetch_wallpaper_feed", Https("api.pexels.com", "/s"));
    ASSERT_TRUE(empty.ok) << empty.json;
    EXPECT_EQ(Text(empty), "");
}

TEST_F(WallpaperFetchTest, ThePictureTypeComesFromContentType) {
    const std::pair<json, std::string> cases[] = {
        {json::array({json::array({"Content-Type", "IMAGE/PNG; charset=x"})}), "image/png"},
        {json::array({json::array({"Content-Type", "image/webp"})}), "image/webp"},
        {json::array({json::array({"Content-Type", "image/"})}), "image/"},
        {json::array({json::array({"Content-Type", "text/html"})}), "image/jpeg"},
        {json::array(), "image/jpeg"},
        {json::array({json::array({"Content-Type", "image/png\xc3\xa9"})}), "image/jpeg"},
    };
    const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    for (const auto& [headers, mime] : cases) {
        m_peer.Route({{"path", "/p.png"}, {"headers", headers}, {"body_base64", Base64(bytes)}});
        const Answer answer = Call("fetch_wallpaper_image", Https("w.wallhaven.cc", "/p.png"));
        ASSERT_TRUE(answer.ok) << answer.json;
        EXPECT_EQ(Text(answer), "data:" + mime + ";base64," + Base64(bytes)) << headers.dump();
    }
}

TEST_F(WallpaperFetchTest, BodiesAreTakenUpToTheirLimitsAndNotAByteMore) {
    const std::uint64_t image = kWallpaperImageBodyLimit, feed = kWallpaperFeedTextLimit;
    m_peer.Route({{"path", "/big.jpg"}, {"body_size", image}});
    const Answer whole = Call("fetch_wallpaper_image", Https("cn.bing.com", "/big.jpg"));
    ASSERT_TRUE(whole.ok) << whole.json.substr(0, 200);
    EXPECT_EQ(Text(whole).size(), std::string("data:image/jpeg;base64,").size() + image / 3 * 4);
    m_peer.Route({{"path", "/big.jpg"}, {"body_size", image + 1}});
    ExpectFailure(Call("fetch_wallpaper_image", Https("cn.bing.com", "/big.jpg")), "壁纸图片过大。");
    m_peer.Route({{"path", "/big.jpg"}, {"body_size", image + 1}, {"chunked", true}});
    ExpectFailure(Call("fetch_wallpaper_image", Https("cn.bing.com", "/big.jpg")), "壁纸图片过大。");

    m_peer.Route({{"path", "/feed"}, {"body_size", feed}});
    const Answer text = Call("fetch_wallpaper_feed", Https("cdn.jsdelivr.net", "/feed"));
    ASSERT_TRUE(text.ok) << text.json.substr(0, 200);
    EXPECT_EQ(Text(text).size(), feed);
    m_peer.Route({{"path", "/feed"}, {"body_size", feed + 1}, {"chunked", true}});
    ExpectFailure(Call("fetch_wallpaper_feed", Https("cdn.jsdelivr.net", "/feed")), "壁纸列表数据过大。");

    // One invalid byte becomes three: the text, not the body, meets the limit.
    m_peer.Route({{"path", "/feed"}, {"body_base64", Base64(std::string(feed - 3, 'a') + "\xff")}});
    const Answer atLimit = Call("fetch_wallpaper_feed", Https("cdn.jsdelivr.net", "/feed"));
    ASSERT_TRUE(atLimit.ok) << atLimit.json.substr(0, 200);
    const std::string decoded = Text(atLimit);
    EXPECT_EQ(decoded.size(), feed);
    EXPECT_TRUE(decoded.ends_with("a\xEF\xBF\xBD"));
    m_peer.Route({{"path", "/feed"}, {"body_base64", Base64(std::string(feed - 2, 'a') + "\xff")}});
    ExpectFailure(Call("fetch_wallpaper_feed", Https("cdn.jsdelivr.net", "/feed")), "壁纸列表数据过大。");
}

TEST_F(WallpaperFetchTest, RedirectHopsMustPassTheSameList) {
    const std::string final = Https("raw.githubusercontent.com", "/final");
    m_peer.Route({{"path", "/final"}, {"body", "landed"}});
    m_peer.Route({{"path", "/hop"}, {"status", 302}, {"headers", json::array({json::array({"Location", final})})}});
    const Answer followed = Call("fetch_wallpaper_feed", Https("cdn.jsdelivr.net", "/hop"));
    ASSERT_TRUE(followed.ok) << followed.json;
    EXPECT_EQ(Text(followed), "landed");
    EXPECT_EQ(AskedHosts(), (std::vector<std::string>{"cdn.jsdelivr.net", "raw.githubusercontent.com"}));

    struct Case {
        std::string command, from, location, text;
    };
    const std::string httpPort = std::to_string(m_peer.HttpPort());
    const Case cases[] = {
        {"fetch_wallpaper_feed", Https("cdn.jsdelivr.net", "/off"), Https(kUnlisted, "/final"),
         "请求壁纸列表失败：redirect to a host that is not allowed: unlisted.example"},
        {"fetch_wallpaper_feed", Https("wallhaven.cc", "/off"), "http://wallhaven.cc:" + httpPort + "/final",
         "请求壁纸列表失败：redirect to a host that is not allowed: http://wallhaven.cc"},
        {"fetch_wallpaper_feed", Https("wallhaven.cc", "/off"),
         "http://127.0.0.2:" + std::to_string(m_peer.HttpPort()) + "/final",
         "请求壁纸列表失败：redirect to a host that is not allowed: http://127.0.0.2"},
        {"fetch_wallpaper_image", Https("images.pexels.com", "/off"), Https("api.pexels.com", "/final"),
         "下载壁纸失败：redirect to a host that is not allowed: api.pexels.com"},
        {"fetch_wallpaper_image", Https("th.wallhaven.cc", "/off"), Https("th.wallhaven.cc.", "/final"),
         "下载壁纸失败：redirect to a host that is not allowed: th.wallhaven.cc."},
    };
    for (const Case& c : cases) {
        m_peer.Reset();
        m_peer.Route({{"path", "/final"}, {"body", "must not be asked"}});
        m_peer.Route(
            {{"path", "/off"}, {"status", 301}, {"headers", json::array({json::array({"Location", c.location})})}});
        ExpectFailure(Call(c.command, c.from), c.text);
        // Only the first host was asked; the refused one never was.
        const auto log = m_peer.Log();
        ASSERT_EQ(log.size(), 1u) << c.location;
        EXPECT_EQ(log[0].path, "/off");
    }

    // Ten hops are followed; the eleventh fails the send.
    m_peer.Reset();
    for (int i = 0; i < 11; ++i) {
        m_peer.Route({{"path", "/chain" + std::to_string(i)},
                      {"status", 307},
                      {"headers", json::array({json::array({"Location", "/chain" + std::to_string(i + 1)})})}});
    }
    m_peer.Route({{"path", "/chain10"}, {"body", "ten hops"}});
    const Answer ten = Call("fetch_wallpaper_image", Https("upload.wikimedia.org", "/chain0"));
    ASSERT_TRUE(ten.ok) << ten.json;
    EXPECT_EQ(Text(ten), "data:image/jpeg;base64," + Base64("ten hops"));
    m_peer.Route({{"path", "/loop"}, {"status", 302}, {"headers", json::array({json::array({"Location", "/loop"})})}});
    const Answer loop = Call("fetch_wallpaper_image", Https("upload.wikimedia.org", "/loop"));
    ASSERT_TRUE(loop.answered);
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(json::parse(loop.json).get<std::string>().starts_with("下载壁纸失败：")) << loop.json;
}

TEST_F(WallpaperFetchTest, TimeLimitsCoverTheWholeRequest) {
    LazyWallpaperClient client(PeerFactory(m_peer));
    const WallpaperTimeLimits limits{std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)};
    // The head comes, the body trickles past the limit.
    m_peer.Route({{"path", "/slow"}, {"body_size", 64}, {"trickle_bytes", 1}, {"trickle_ms", 100}});
    auto feed = RunToEnd(FetchWallpaperFeed(client, Https("commons.wikimedia.org", "/slow"), limits));
    ASSERT_FALSE(feed);
    EXPECT_TRUE(feed.error().starts_with("读取壁纸列表失败：")) << feed.error();
    auto image = RunToEnd(FetchWallpaperImage(client, Https("upload.wikimedia.org", "/slow"), limits));
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().starts_with("读取壁纸数据失败：")) << image.error();
    // Nothing ever answers: the send fails.
    const std::string silent = ":" + std::to_string(m_peer.SilentPort()) + "/x";
    feed = RunToEnd(FetchWallpaperFeed(client, "https://commons.wikimedia.org" + silent, limits));
    ASSERT_FALSE(feed);
    EXPECT_TRUE(feed.error().starts_with("请求壁纸列表失败：")) << feed.error();
    image = RunToEnd(FetchWallpaperImage(client, "https://upload.wikimedia.org" + silent, limits));
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().starts_with("下载壁纸失败：")) << image.error();
    // The same client goes on working.
    m_peer.Route({{"path", "/fast"}, {"body", "done"}});
    auto after = RunToEnd(FetchWallpaperFeed(client, Https("commons.wikimedia.org", "/fast"), limits));
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ(*after, "done");
    EXPECT_EQ(client.Builds(), 1);
}

TEST_F(WallpaperFetchTest, TlsIsVerifiedAgainstTheCa) {
    // A client that trusts another CA refuses the peer's certificate.
    http::testing::CurlTestOverrides overrides;
    overrides.caFile = m_peer.OtherCaFile();
    overrides.resolve = {"images.pexels.com:" + std::to_string(m_peer.HttpsPort()) + ":127.0.0.1"};
    LazyWallpaperClient client([overrides](http::ClientOptions options) {
        return http::testing::MakeCurlClientForTests(std::move(options), overrides);
    });
    m_peer.Route({{"path", "/x.jpg"}, {"body", "x"}});
    auto image = RunToEnd(FetchWallpaperImage(client, Https("images.pexels.com", "/x.jpg")));
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().starts_with("下载壁纸失败：")) << image.error();
}

}  // namespace
}  // namespace pinnacove::web_images
