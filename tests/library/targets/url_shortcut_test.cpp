#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/targets/url_shortcut.h"
#include "support/test_app.h"

namespace pinnacove::icons {
namespace {

std::string Utf16Le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST(ParseInternetShortcut, ReadsKeysOfTheRightSections) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<UrlShortcut> expected;
    };
    const Case cases[] = {
        {"utf16le mixed-case header, CRLF",
         Utf16Le(u"[InternetShortcut]\r\nURL=https://example.com/\r\nIconFile=C:\\i.ico\r\nIconIndex=2\r\n"),
         UrlShortcut{"https://example.com/", "C:\\i.ico", 2}},
        {"utf16be", std::string("\xFE\xFF\0u\0r\0l\0=\0x", 12), UrlShortcut{"x", "", 0}},
        {"utf8 bom hides the first header", "\xEF\xBB\xBF[InternetShortcut]\nURL=https://a/\n[Other]\nIconIndex=4\n",
         UrlShortcut{"https://a/", "", 0}},
        {"keys above the first header count, other sections do not",
         "url=https://top/\n[DEFAULT]\nURL=https://default/\n[ InternetShortcut ]\nIconFile=f.ico\n",
         UrlShortcut{"https://top/", "f.ico", 0}},
        {"header only", "[InternetShortcut]\r\n", std::nullopt},
        {"only an index of 0", "[InternetShortcut]\nIconIndex=0", UrlShortcut{"", "", 0}},
        {"second address wins, quotes and inner blanks go",
         "[InternetShortcut]\nURL=https://one/\nURL = \"  https://two/  \" \n", UrlShortcut{"https://two/", "", 0}},
        {"comments, blank lines, lines without =",
         "; URL=https://comment/\n\n  \nno equals here\n[InternetShortcut]\nurl=\n", UrlShortcut{"", "", 0}},
        {"lone CR does not break a line", "[InternetShortcut]\nURL=a\rIconIndex=5\n",
         UrlShortcut{"a\rIconIndex=5", "", 0}},
        {"ansi bytes are still read", "[InternetShortcut]\nURL=caf\xE9\nIconIndex=1\n",
#ifdef _WIN32
         UrlShortcut{"caf\xC3\xA9", "", 1}},
#else
         UrlShortcut{"caf\xEF\xBF\xBD", "", 1}},
#endif
        {"nothing at all", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInternetShortcut(c.bytes), c.expected) << c.name;
}

TEST(ParseInternetShortcut, IconIndexIsAStrict32BitDecimal) {
    struct Case {
        const char* value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"-3", -3},
        {"+7", 7},
        {"", 0},
        {"1a", 0},
        {"0x10", 0},
        {"- 4", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseInternetShortcut(std::string("[InternetShortcut]\nIconIndex=") + c.value + "\n");
        ASSERT_TRUE(parsed.has_value()) << c.value;
        EXPECT_EQ(parsed->icon_index, c.expected) << c.value;
    }
}

TEST(ParseInternetShortcut, OddUtf16ByteAndUnpairedSurrogate) {
    std::string bytes = Utf16Le(u"URL=a");
    bytes += std::string("\x00\xD8", 2);  // a lone high surrogate
    bytes += "\x41";                      // odd last byte, dropped
    const auto parsed = ParseInternetShortcut(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->url, "a\xEF\xBF\xBD");
}

TEST(ReadInternetShortcut, ReadsFilesAndRefusesMissingOrHugeOnes) {
    testing::TempDir dir;
    const auto path = dir.path() / "site.url";
    {
        std::ofstream out(path, std::ios::binary);
        out << "[InternetShortcut]\r\nURL=https://example.org/\r\n";
    }
    EXPECT_EQ(ReadInternetShortcut(path.string()), (UrlShortcut{"https://example.org/", "", 0}));
    EXPECT_EQ(ReadInternetShortcut((dir.path() / "missing.url").string()), std::nullopt);
    EXPECT_EQ(ReadInternetShortcut(dir.path().string()), std::nullopt);  // a folder
    const auto huge = dir.path() / "huge.url";
    {
        std::ofstream out(huge, std::ios::binary);
        out << "URL=https://big/\n" << std::string(kMaxInternetShortcutBytes, ' ');
    }
    EXPECT_EQ(ReadInternetShortcut(huge.string()), std::nullopt);
}

}  // namespace
}  // namespace pinnacove::icons
