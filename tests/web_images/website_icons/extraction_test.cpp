// The whole extraction against a hostile stand-in website on 127.0.0.1 (treated as a public
// address; 127.0.0.2 as a private one). The peer's request log proves what was asked, in what
// order and with which Referer; icons are real PNG pictures decoded and ranked for real.
#include "web_images/website_icons/website_icon_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "support/http_peer.h"
#include "web_images/website_icons/held_icons.h"
#include "web_images/website_icons/test_images.h"

namespace pinnacove::web_images {
namespace {

using nlohmann::json;
using pinnacove::testing::HttpPeer;
using pinnacove::testing::LoggedRequest;

// The peer sends each character of a body as one byte.
std::string Latin1(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::string PngBody(std::int32_t side, std::uint8_t red) {
    return Latin1(testing::Png(testing::Filled(side, side, red, 10, 20, 255)));
}

json Headers(std::initializer_list<std::pair<std::string, std::string>> headers) {
    json list = json::array();
    for (const auto& [name, value] : headers) list.push_back(json::array({name, value}));
    return list;
}

class WebsiteExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!HttpPeer::Find(m_peer, why)) GTEST_FAIL() << why;
        m_peer.Reset();
    }

    WebsiteIconSettings Settings() const {
        WebsiteIconSettings settings;
        settings.services.googleEndpoint = m_peer.HttpUrl("/s2/favicons");
        settings.services.duckDuckGoPrefix = m_peer.HttpUrl("/ip3/");
        settings.classify = [](const http::IpAddress& address) {
            if (address.Text() == "127.0.0.2") return http::AddressClass::Private;
            if (address.Text() == "127.0.0.1") return http::AddressClass::Public;
            return http::ClassifyAddress(address);
        };
        return settings;
    }

    records::WebsiteIconResult Extract(const std::string& url) const {
        auto result = ExtractWebsiteIconBlocking(url, Settings());
        EXPECT_TRUE(result) << result.error();
        return result ? *result : records::WebsiteIconResult{};
    }

    void Page(const std::string& path, const std::string& html, json headers = json::array(), int status = 200) const {
        const std::vector<std::uint8_t> bytes(html.begin(), html.end());
        m_peer.Route({{"path", path}, {"status", status}, {"body", Latin1(bytes)}, {"headers", std::move(headers)}});
    }
    void Png(const std::string& path, std::int32_t side, std::uint8_t red = 200) const {
        m_peer.Route(
            {{"path", path}, {"body", PngBody(side, red)}, {"headers", Headers({{"Content-Type", "image/png"}})}});
    }

    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const LoggedRequest& r : m_peer.Log()) paths.push_back(r.path);
        return paths;
    }
    std::size_t Count(const std::string& path) const {
        const auto paths = Paths();
        return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
    }
    std::string Base() const { return m_peer.HttpUrl(""); }

    HttpPeer m_peer;
};

TEST_F(WebsiteExtractionTest, APageWithAnIconAnswersItsAddressTitleAndPicture) {
    Page("/home", "<title> Example \xE7\xAB\x99 </title><link rel=icon href=/i/icon.png sizes=64x64>");
    Png("/i/icon.png", 64);
    const auto result = Extract(m_peer.HttpUrl("/home"));
    EXPECT_EQ(result.url, m_peer.HttpUrl("/home"));
    EXPECT_EQ(result.title, "Example \xE7\xAB\x99");
    ASSERT_EQ(result.icons.size(), 1u);
    EXPECT_EQ(result.iconBase64, result.icons[0]);
    EXPECT_EQ(testing::DecodePngUri(result.icons[0]).width, 64);

    const auto log = m_peer.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].path, "/home");
    EXPECT_FALSE(log[0].HasHeader("Referer"));
    EXPECT_EQ(log[0].Header("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8");
    EXPECT_TRUE(log[0].Header("User-Agent").ends_with(" Pinnacove/1.0.9"));
    // Manifests and browserconfig come next, one at a time, then the candidates; every one of
    // them names the page.
    const std::vector<std::string> next = {"/site.webmanifest", "/manifest.webmanifest", "/manifest.json",
                                           "/browserconfig.xml"};
    ASSERT_GE(log.size(), 1 + next.size());
    for (std::size_t i = 0; i < next.size(); ++i) EXPECT_EQ(log[1 + i].path, next[i]);
    for (std::size_t i = 1; i < log.size(); ++i)
        EXPECT_EQ(log[i].Header("Referer"), m_peer.HttpUrl("/home")) << log[i].path;
    EXPECT_EQ(Count("/i/icon.png"), 1u);
}

TEST_F(WebsiteExtractionTest, RefreshChainsStopAtFourPagesAndSelfRefreshesKeepThePage) {
    for (int i = 1; i <= 5; ++i)
        Page("/r" + std::to_string(i), "<title>Step</title><link rel=icon href=/own" + std::to_string(i) +
                                           ".png><meta http-equiv=refresh content='0;url=/r" + std::to_string(i + 1) +
                                           "'>");
    const auto chained = Extract(m_peer.HttpUrl("/r1"));
    EXPECT_EQ(Count("/r1") + Count("/r2") + Count("/r3") + Count("/r4"), 4u);
    EXPECT_EQ(Count("/r5"), 0u);
    // The empty document of the typed address: its well-known paths, and the host as title.
    EXPECT_EQ(chained.title, "127.0.0.1");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Count("/own" + std::to_string(i) + ".png"), 0u);
    EXPECT_EQ(Count("/favicon.ico"), 1u);
    EXPECT_TRUE(chained.icons.empty());

    m_peer.Reset();
    Page("/self", "<title>Self</title><meta http-equiv=refresh content='30;url=/self'><link rel=icon href=/s.png>");
    Png("/s.png", 48);
    const auto self = Extract(m_peer.HttpUrl("/self"));
    EXPECT_EQ(Count("/self"), 1u);
    EXPECT_EQ(self.title, "Self");
    EXPECT_EQ(self.icons.size(), 1u);
}

TEST_F(WebsiteExtractionTest, AFailedPageGivesTheWellKnownPathsOfWhereItEnded) {
    Page("/moved", "", Headers({{"Location", "/gone"}}), 302);
    Page("/gone", "<title>Gone</title><link rel=icon href=/never.png>",
         Headers({{"Link", "</link-never.png>; rel=icon"}}), 404);
    Png("/apple-touch-icon.png", 180);
    const auto result = Extract(m_peer.HttpUrl("/moved"));
    EXPECT_EQ(result.url, m_peer.HttpUrl("/moved"));
    EXPECT_EQ(result.title, "127.0.0.1");
    EXPECT_EQ(Count("/never.png"), 0u);
    EXPECT_EQ(Count("/link-never.png"), 0u);
    ASSERT_EQ(result.icons.size(), 1u);
    EXPECT_EQ(testing::DecodePngUri(result.icons[0]).width, 180);
}

TEST_F(WebsiteExtractionTest, ALinkHeaderIconSuppressesStylesheetsAndScripts) {
    const std::string page = "<link rel=stylesheet href=/a.css><script src=/a.js></script>";
    Page("/linked", page, Headers({{"Link", "</from-header.png>; rel=icon"}}));
    Png("/from-header.png", 32);
    const auto linked = Extract(m_peer.HttpUrl("/linked"));
    EXPECT_EQ(Count("/a.css"), 0u);
    EXPECT_EQ(Count("/a.js"), 0u);
    EXPECT_EQ(Count("/from-header.png"), 1u);
    EXPECT_EQ(linked.icons.size(), 1u);

    // Without any declaration the first 4 stylesheets and 3 scripts are read for marked images.
    m_peer.Reset();
    std::string plain;
    for (int i = 1; i <= 6; ++i) plain += "<link rel=stylesheet href=/s" + std::to_string(i) + ".css>";
    for (int i = 1; i <= 5; ++i) plain += "<script src=/j" + std::to_string(i) + ".js></script>";
    Page("/plain", plain);
    m_peer.Route({{"path", "/s2.css"}, {"body", ".site-logo{background:url(/css-logo.png)}"}});
    m_peer.Route({{"path", "/j3.js"}, {"body", "var a=\"\\/img\\/app-icon.png\";"}});
    Png("/css-logo.png", 40);
    Png("/img/app-icon.png", 50);
    const auto plainResult = Extract(m_peer.HttpUrl("/plain"));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(Count("/s" + std::to_string(i) + ".css"), i <= 4 ? 1u : 0u) << i;
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Count("/j" + std::to_string(i) + ".js"), i <= 3 ? 1u : 0u) << i;
    EXPECT_EQ(Count("/css-logo.png"), 1u);
    EXPECT_EQ(Count("/img/app-icon.png"), 1u);
    EXPECT_EQ(plainResult.icons.size(), 2u);
}

TEST_F(WebsiteExtractionTest, ManifestsWithShortcutsAndBrowserconfigAddCandidates) {
    Page("/app",
         "<link rel=icon href=/tiny.png sizes=16x16><link rel=manifest href=/app.webmanifest>"
         "<meta name=msapplication-config content=/tiles.xml>");
    m_peer.Route(
        {{"path", "/app.webmanifest"}, {"body", R"({"icons":[{"src":"/m/192.png","sizes":"192x192","purpose":"any"}],
                               "shortcuts":[{"icons":[{"src":"/m/short.png","sizes":"96x96"}]}]})"}});
    m_peer.Route({{"path", "/tiles.xml"}, {"body", "<square150x150logo src=\"/tile.png\"/>"}});
    Png("/tiny.png", 16);
    Png("/m/192.png", 192);
    Png("/m/short.png", 96);
    Png("/tile.png", 150);
    const auto result = Extract(m_peer.HttpUrl("/app"));
    ASSERT_EQ(result.icons.size(), 4u);
    // Ranked by size: the biggest picture first.
    EXPECT_EQ(testing::DecodePngUri(result.icons[0]).width, 192);
    EXPECT_EQ(testing::DecodePngUri(result.icons[3]).width, 16);
    EXPECT_EQ(Count("/browserconfig.xml"), 0u);
    EXPECT_EQ(Count("/tiles.xml"), 1u);
}

TEST_F(WebsiteExtractionTest, OnlyTheFortyBestOfFiftyIconsAreRequestedAndEightAnswered) {
    std::string page;
    for (int i = 0; i < 50; ++i)
        page += "<link rel=icon sizes=" + std::to_string(2000 - i) + "x" + std::to_string(2000 - i) + " href=/many/" +
                std::to_string(i) + ".png>";
    Page("/many", page);
    for (int i = 0; i < 50; ++i) Png("/many/" + std::to_string(i) + ".png", 20 + i, static_cast<std::uint8_t>(i));
    const auto start = std::chrono::steady_clock::now();
    const auto result = Extract(m_peer.HttpUrl("/many"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Count("/many/" + std::to_string(i) + ".png"), i < 40 ? 1u : 0u) << i;
    EXPECT_EQ(result.icons.size(), 8u);
    EXPECT_EQ(testing::DecodePngUri(result.icons[0]).width, 20 + 39);
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(WebsiteExtractionTest, UndecodableAndInvisibleImagesGiveWayAndAllFailingStillSucceeds) {
    Page("/bad",
         "<link rel=icon href=/junk.png sizes=512x512><link rel=icon href=/clear.png sizes=256x256>"
         "<link rel=icon href=/notfound.png sizes=128x128><link rel=icon href='data:image/png;base64,@@'>");
    m_peer.Route({{"path", "/junk.png"}, {"body", "this is not a picture"}});
    m_peer.Route({{"path", "/clear.png"}, {"body", Latin1(testing::Png(testing::Filled(64, 64, 0, 0, 0, 0)))}});
    m_peer.Route({{"path", "/notfound.png"}, {"status", 404}, {"body", PngBody(128, 1)}});
    // The services answer with errors; one of them still carries a picture, which counts.
    m_peer.Route({{"path", "/s2/favicons"}, {"status", 404}, {"body", PngBody(24, 9)}});
    const auto result = Extract(m_peer.HttpUrl("/bad"));
    EXPECT_EQ(Count("/notfound.png"), 1u);
    ASSERT_EQ(result.icons.size(), 1u);
    EXPECT_EQ(testing::DecodePngUri(result.icons[0]).width, 24);
    for (const LoggedRequest& r : m_peer.Log()) {
        if (r.path.starts_with("/s2/favicons") || r.path.starts_with("/ip3/")) {
            EXPECT_FALSE(r.HasHeader("Referer")) << r.path;
        }
    }
    EXPECT_EQ(Count("/ip3/127.0.0.1.ico"), 1u);

    m_peer.Reset();
    Page("/nothing", "<title>Nothing</title>");
    const auto nothing = Extract(m_peer.HttpUrl("/nothing"));
    EXPECT_TRUE(nothing.icons.empty());
    EXPECT_EQ(nothing.iconBase64, "");
    EXPECT_EQ(nothing.title, "Nothing");
    const std::string origin = json(m_peer.HttpUrl("")).get<std::string>();
    EXPECT_EQ(Count("/s2/favicons?domain_url=" + std::string("http%3A%2F%2F127.0.0.1%3A") +
                    std::to_string(m_peer.HttpPort()) + "&sz=256"),
              1u)
        << origin;
}

TEST_F(WebsiteExtractionTest, CookiesLiveForOneCallOnly) {
    Page("/cookie", "<link rel=icon href=/gated.png>", Headers({{"Set-Cookie", "session=abc; Path=/"}}));
    m_peer.Route({{"path", "/gated.png"}, {"require_cookie", "session=abc"}, {"body", PngBody(33, 3)}});
    const auto first = Extract(m_peer.HttpUrl("/cookie"));
    ASSERT_EQ(first.icons.size(), 1u);
    EXPECT_EQ(testing::DecodePngUri(first.icons[0]).width, 33);
    const auto second = Extract(m_peer.HttpUrl("/cookie"));
    EXPECT_EQ(second.icons.size(), 1u);
    int pageRequests = 0;
    for (const LoggedRequest& r : m_peer.Log()) {
        if (r.path != "/cookie") continue;
        ++pageRequests;
        EXPECT_FALSE(r.HasHeader("Cookie")) << "a cookie of an earlier call was sent";
    }
    EXPECT_EQ(pageRequests, 2);
}

TEST_F(WebsiteExtractionTest, APublicPageCannotReachAPrivateAddress) {
    const std::string privatePng = m_peer.PrivateUrl("/inside.png");
    Page("/public",
         "<link rel=icon href='" + privatePng + "'><link rel=manifest href='" +
             m_peer.PrivateUrl("/inside.webmanifest") + "'><link rel=icon href=/bounce.png>",
         Headers({{"Link", "<" + m_peer.PrivateUrl("/header.png") + ">; rel=icon"}}));
    Page("/bounce.png", "", Headers({{"Location", privatePng}}), 302);
    Png("/inside.png", 64);
    const auto result = Extract(m_peer.HttpUrl("/public"));
    EXPECT_TRUE(result.icons.empty());
    for (const LoggedRequest& r : m_peer.Log()) EXPECT_NE(r.local, "127.0.0.2") << r.path;
    EXPECT_EQ(Count("/bounce.png"), 1u);

    // A refresh to a private page is not followed either; the typed address's paths are used.
    m_peer.Reset();
    Page("/to-private", "<meta http-equiv=refresh content='0;url=" + m_peer.PrivateUrl("/page") + "'>");
    Extract(m_peer.HttpUrl("/to-private"));
    for (const LoggedRequest& r : m_peer.Log()) EXPECT_NE(r.local, "127.0.0.2") << r.path;

    // A typed private site reaches its own addresses.
    m_peer.Reset();
    Page("/lan", "<link rel=icon href=/lan.png>");
    Png("/lan.png", 70);
    auto lan = ExtractWebsiteIconBlocking(m_peer.PrivateUrl("/lan"), Settings());
    ASSERT_TRUE(lan) << lan.error();
    EXPECT_EQ(lan->icons.size(), 1u);
}

// The peer keeps every connection open: what one call connected to is never another's.
TEST_F(WebsiteExtractionTest, TheGuardHoldsAfterACallThatReachedAPrivateSite) {
    Page("/lan", "<link rel=icon href=/lan.png>");
    Png("/lan.png", 70);
    auto lan = ExtractWebsiteIconBlocking(m_peer.PrivateUrl("/lan"), Settings());
    ASSERT_TRUE(lan) << lan.error();
    ASSERT_EQ(lan->icons.size(), 1u);

    Page("/public", "<link rel=icon href='" + m_peer.PrivateUrl("/lan.png") + "'><link rel=manifest href='" +
                        m_peer.PrivateUrl("/inside.webmanifest") + "'>");
    const std::size_t before = m_peer.Log().size();
    const auto result = Extract(m_peer.HttpUrl("/public"));
    EXPECT_TRUE(result.icons.empty());
    const auto log = m_peer.Log();
    for (std::size_t i = before; i < log.size(); ++i) EXPECT_NE(log[i].local, "127.0.0.2") << log[i].path;
}

// The peer keeps its connections open, so a later call finds those of earlier ones in the
// process. With the real address classes: a typed loopback site reaches loopback addresses.
TEST_F(WebsiteExtractionTest, ManyCallsToAKeepAliveSiteLoseNoRequest) {
    WebsiteIconSettings settings = Settings();
    settings.classify = nullptr;
    std::string page = "<link rel=icon href=/own.png sizes=64x64>";
    for (int i = 0; i < 8; ++i) page += "<link rel=icon href=/gone" + std::to_string(i) + ".png>";
    Page("/kept", page);
    Png("/own.png", 64);
    constexpr int kCalls = 25;
    for (int call = 0; call < kCalls; ++call) {
        auto result = ExtractWebsiteIconBlocking(m_peer.HttpUrl("/kept"), settings);
        ASSERT_TRUE(result) << result.error();
        ASSERT_EQ(result->icons.size(), 1u) << "call " << call;
        EXPECT_EQ(testing::DecodePngUri(result->icons[0]).width, 64);
    }
    EXPECT_EQ(Count("/kept"), static_cast<std::size_t>(kCalls));
    EXPECT_EQ(Count("/own.png"), static_cast<std::size_t>(kCalls));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Count("/gone" + std::to_string(i) + ".png"), std::size_t{kCalls}) << i;
}

// Twelve pictures of about 2048 x 2048 would hold 47 million pixels at once: what reaches the
// ranking stays within the budget and is the head of the ranking of all of them.
TEST_F(WebsiteExtractionTest, DecodedPicturesStayWithinThePixelBudget) {
    constexpr int kPictures = 12;
    std::vector<std::uint32_t> sides;
    std::string page;
    for (int i = 0; i < kPictures; ++i) {
        const std::string path = "/big/" + std::to_string(i) + ".png";
        sides.push_back(static_cast<std::uint32_t>(2048 - 16 * i));
        page += "<link rel=icon href=" + path + ">";
        Png(path, static_cast<std::int32_t>(sides.back()), static_cast<std::uint8_t>(i));
    }
    Page("/big", page);
    WebsiteIconSettings settings = Settings();
    std::vector<std::uint32_t> ranked;
    std::uint64_t pixels = 0;
    settings.rank = [&](std::vector<DecodedWebsiteIcon> icons) {
        for (const auto& icon : icons) {
            ranked.push_back(icon.maxSide);
            pixels += static_cast<std::uint64_t>(icon.image.width) * static_cast<std::uint64_t>(icon.image.height);
        }
        return std::vector<std::string>();
    };
    auto result = ExtractWebsiteIconBlocking(m_peer.HttpUrl("/big"), settings);
    ASSERT_TRUE(result) << result.error();
    for (int i = 0; i < kPictures; ++i) EXPECT_EQ(Count("/big/" + std::to_string(i) + ".png"), 1u) << i;
    EXPECT_LE(pixels, kHeldIconPixels);
    ASSERT_FALSE(ranked.empty());
    std::sort(ranked.begin(), ranked.end(), std::greater<>());
    EXPECT_EQ(ranked, std::vector<std::uint32_t>(sides.begin(), sides.begin() + static_cast<long>(ranked.size())));
}

TEST_F(WebsiteExtractionTest, OnlyTheFirstTwoStepsFail) {
    auto empty = ExtractWebsiteIconBlocking("   ", Settings());
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "Website URL is required");
    auto ftp = ExtractWebsiteIconBlocking("ftp://127.0.0.1/", Settings());
    ASSERT_FALSE(ftp);
    EXPECT_EQ(ftp.error(), "Only HTTP and HTTPS website URLs are supported");
    WebsiteIconSettings broken = Settings();
    broken.makeClient = [](http::ClientOptions) -> Result<std::shared_ptr<http::Client>> { return Err("no stack"); };
    auto noClient = ExtractWebsiteIconBlocking(m_peer.HttpUrl("/"), broken);
    ASSERT_FALSE(noClient);
    EXPECT_EQ(noClient.error(), "Failed to initialize website request: no stack");
    // An address nobody answers still succeeds, with the host as title.
    auto silent = ExtractWebsiteIconBlocking("http://127.0.0.1:9/", Settings());
    ASSERT_TRUE(silent) << silent.error();
    EXPECT_EQ(silent->title, "127.0.0.1");
    EXPECT_TRUE(silent->icons.empty());
}

}  // namespace
}  // namespace pinnacove::web_images
