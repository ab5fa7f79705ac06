// The shared candidate rules and the website address rule.
#include "web_images/website_icons/candidate_rules.h"

#include <gtest/gtest.h>

#include <optional>

#include "library/icons/website_address.h"
#include "web_images/website_icons/reader_test_support.h"

namespace pinnacove::web_images {
namespace {

using testing::Texts;
using testing::Url;

TEST(CandidateRulesTest, LogoMarkers) {
    const std::pair<const char*, bool> cases[] = {
        {"header Site-Logo big", true},
        {"/img/favicon-32.png", true},
        {"nav brand-mark", true},
        {"APPLE-TOUCH-ICON", true},
        {"app-icon", true},
        {"branding", false},
        {"hero image", false},
        {"", false},
        {"site-ico", false},
        {"footer-logo", true},
        {"商标LOGO", true},
        {"lo", false},
        {"brand-logx", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(HasLogoMarker(text), expected) << text;
}

TEST(CandidateRulesTest, SizeTokens) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"16x16", 16},
        {"512X256", 256},
        {"+48x+32", 32},
        {"any", 1024},
        {"AnY", 1024},
        {"0x0", 0},
        {"1x2x3", std::nullopt},
        {"x16", std::nullopt},
        {"16x", std::nullopt},
        {"-16x16", std::nullopt},
        {"16", std::nullopt},
        {"4294967296x16", std::nullopt},
        {"4294967295x4294967295", 4294967295u},
        {"16 x16", std::nullopt},
        {"anyx", std::nullopt},
    };
    for (const auto& [token, expected] : cases) EXPECT_EQ(ParseIconSizesToken(token), expected) << token;
    EXPECT_EQ(LargestIconSize("16x16 180x180\t32x32"), 180u);
    EXPECT_EQ(LargestIconSize("junk  nothing"), 0u);
    EXPECT_EQ(LargestIconSize(""), 0u);
}

TEST(CandidateRulesTest, ResolvesReferences) {
    const auto base = Url("https://site.test/a/b.html");
    const std::pair<const char*, const char*> cases[] = {
        {"icon.png", "https://site.test/a/icon.png"},
        {"/favicon.ico", "https://site.test/favicon.ico"},
        {"//cdn.test/x.png", "https://cdn.test/x.png"},
        {"  ' \"icon.png\" '  ", "https://site.test/a/icon.png"},
        {"\xE2\x80\x83/wide.png\xE3\x80\x80", "https://site.test/wide.png"},
        {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
        {"http://other.test/i.png", "http://other.test/i.png"},
        {"", nullptr},
        {"   ", nullptr},
        {"#", nullptr},
        {"#logo", nullptr},
        {"blob:https://site.test/1", nullptr},
        {"javascript:void(0)", nullptr},
        {"mailto:a@site.test", nullptr},
        {"BLOB:https://site.test/1", nullptr},
        {"about:blank", nullptr},
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        auto url = ResolveIconHref(base, reference);
        if (!expected) {
            EXPECT_FALSE(url) << url->text;
        } else {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->text, expected);
        }
    }
}

TEST(CandidateRulesTest, AssetListsHoldEachWebUrlOnce) {
    const auto base = Url("https://site.test/a/b.html");
    std::vector<framework::http::WebUrl> list;
    PushAssetUrl(list, base, "/site.webmanifest");
    PushAssetUrl(list, base, "https://site.test/site.webmanifest");
    PushAssetUrl(list, base, "/site.webmanifest");
    PushAssetUrl(list, base, "data:application/json,{}");
    PushAssetUrl(list, base, "#x");
    PushAssetUrl(list, base, "other.json");
    EXPECT_EQ(Texts(list),
              (std::vector<std::string>{"https://site.test/site.webmanifest", "https://site.test/a/other.json"}));
}

TEST(WebsiteAddressTest, NormalisesWhatTheUserTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"  example.test  ", "https://example.test/"},
        {"example.test:8080/docs", "https://example.test:8080/docs"},
        {"HTTP://EXAMPLE.TEST/Path", "http://example.test/Path"},
        {"http://example.test", "http://example.test/"},
        // "://" anywhere keeps the text as typed, so this is not given a scheme.
        {"https://a.test/?next=https://b.test", "https://a.test/?next=https://b.test"},
    };
    for (const auto& [typed, expected] : cases) {
        auto url = icons::NormalizeWebsiteUrl(typed);
        ASSERT_TRUE(url) << typed << ": " << url.error();
        EXPECT_EQ(url->text, expected) << typed;
    }
    auto failure = [](const char* typed) {
        auto url = icons::NormalizeWebsiteUrl(typed);
        return url ? std::string("ok") : url.error();
    };
    EXPECT_EQ(failure(""), "Website URL is required");
    EXPECT_EQ(failure(" \t "), "Website URL is required");
    EXPECT_EQ(failure("ftp://files.test/"), "Only HTTP and HTTPS website URLs are supported");
    EXPECT_EQ(failure("file:///etc/hosts"), "Only HTTP and HTTPS website URLs are supported");
    const std::string noHost = failure("https://");
    const std::string noScheme = failure("://host.test");
    EXPECT_TRUE(noHost.starts_with("Invalid website URL: ")) << noHost;
    EXPECT_TRUE(noScheme.starts_with("Invalid website URL: ")) << noScheme;
    EXPECT_NE(noHost, noScheme);
    // A bare "a.test/path" without "://" gets the scheme; one with a scheme-like prefix too.
    EXPECT_EQ(failure("localhost:3000"), "ok");
}

}  // namespace
}  // namespace pinnacove::web_images
