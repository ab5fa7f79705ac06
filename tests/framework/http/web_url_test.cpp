// Web URLs on libcurl's parser: the web's habits laid over it, joins of every reference form,
// and the texts of failures.
#include "framework/http/web_url.h"

#include <gtest/gtest.h>

namespace pinnacove::framework::http {
namespace {

TEST(WebUrlTest, ParsesAbsoluteUrlsAsTheWebSerialisesThem) {
    struct Case {
        const char* input;
        const char* text;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        {"https://example.test", "https://example.test/", "example.test", ""},
        {"HTTPS://Example.TEST/Path", "https://example.test/Path", "example.test", ""},
        {"https://example.test:443/a", "https://example.test/a", "example.test", ""},
        {"http://example.test:80/a", "http://example.test/a", "example.test", ""},
        {"http://example.test:8080/a?q=1#f", "http://example.test:8080/a?q=1#f", "example.test", "8080"},
        {"https:\\\\example.test\\a\\b.png?x=\\y", "https://example.test/a/b.png?x=\\y", "example.test", ""},
        {"https://exa\tmple.test/a\nb", "https://example.test/ab", "example.test", ""},
        {"  https://example.test/with space  ", "https://example.test/with%20space", "example.test", ""},
#ifdef _WIN32
        // International names in their ASCII form (WinIDN); the native libcurl without a
        // UTF-8 locale keeps them as written.
        {"https://B\xC3\xBC"
         "cher.test/",
         "https://xn--bcher-kva.test/", "xn--bcher-kva.test", ""},
#else
        {"https://B\xC3\x9C"
         "cher.test/",
         "https://b\xC3\xBC"
         "cher.test/",
         "b\xC3\xBC"
         "cher.test",
         ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto url = ParseWebUrl(c.input);
        ASSERT_TRUE(url) << url.error();
        EXPECT_EQ(url->text, c.text);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
    }
}

TEST(WebUrlTest, KeepsDataAndOtherSchemesOpaque) {
    auto data = ParseWebUrl("data:image/svg+xml;base64,PHN2Zz4=");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->scheme, "data");
    EXPECT_EQ(data->text, "data:image/svg+xml;base64,PHN2Zz4=");
    auto script = ParseWebUrl("JavaScript:alert(1)");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->scheme, "javascript");
}

TEST(WebUrlTest, JoinsEveryKindOfReference) {
    auto base = ParseWebUrl("https://site.test/a/b.html?x=1");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        {"icon.png", "https://site.test/a/icon.png"},
        {"/favicon.ico", "https://site.test/favicon.ico"},
        {"../up.png?v=2", "https://site.test/up.png?v=2"},
        {"//cdn.test/logo.svg", "https://cdn.test/logo.svg"},
        {"\\img\\logo.png", "https://site.test/img/logo.png"},
        {"http://other.test:80/x", "http://other.test/x"},
        {"#top", "https://site.test/a/b.html?x=1#top"},
        {"?y=2", "https://site.test/a/b.html?y=2"},
        {"", "https://site.test/a/b.html?x=1"},
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        auto joined = JoinWebUrl(*base, reference);
        ASSERT_TRUE(joined) << joined.error();
        EXPECT_EQ(joined->text, expected);
    }
    auto mail = JoinWebUrl(*base, "mailto:someone@site.test");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme, "mailto");
}

TEST(WebUrlTest, FailuresCarryTheParsersText) {
    auto noHost = ParseWebUrl("https://");
    ASSERT_FALSE(noHost);
    EXPECT_FALSE(noHost.error().empty());
    auto relative = ParseWebUrl("://host.test");
    ASSERT_FALSE(relative);
    EXPECT_FALSE(relative.error().empty());
    EXPECT_NE(relative.error(), noHost.error());
}

TEST(WebUrlTest, OriginsAndFormEncoding) {
    auto url = ParseWebUrl("https://Site.test:8443/path?q");
    ASSERT_TRUE(url);
    EXPECT_EQ(WebOrigin(*url), "https://site.test:8443");
    auto plain = ParseWebUrl("http://site.test/");
    ASSERT_TRUE(plain);
    EXPECT_EQ(WebOrigin(*plain), "http://site.test");
    EXPECT_EQ(FormEncode("https://a.test:1/ b*~"), "https%3A%2F%2Fa.test%3A1%2F+b*%7E");
}

}  // namespace
}  // namespace pinnacove::framework::http
