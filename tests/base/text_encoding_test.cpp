#include <utility>

#include <gtest/gtest.h>

#include "base/text_encoding.h"

namespace pinnacove {
namespace {

TEST(TextEncoding, RoundTripsAcrossThePlanes) {
    const std::string samples[] = {"", "plain", "启动台", "emoji \xF0\x9F\x9A\x80 end", "\xEF\xBF\xBD"};
    for (const std::string& utf8 : samples) {
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
        EXPECT_EQ(WideToUtf8(Utf8ToWide(utf8)), utf8);
    }
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x9A\x80"), std::u16string(u"\U0001F680"));
}

TEST(TextEncoding, ReplacesMalformedInput) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(Utf16ToUtf8(u"a" + std::u16string(1, char16_t(0xDC00))), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16("\xFFz"), std::u16string(u"\uFFFDz"));
}

TEST(TextEncoding, ValidUtf8KeepsGoodTextAndReplacesEachBadByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain {\"a\":1}", "plain {\"a\":1}"},
        {"启动台 \xF0\x9F\x9A\x80 \xEF\xBF\xBD", "启动台 \xF0\x9F\x9A\x80 \xEF\xBF\xBD"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // stray continuations
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // an overlong '/'
        {"\xED\xA0\x80!", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},                // a UTF-8 encoded surrogate
        {"end \xE5\x90", "end \xEF\xBF\xBD\xEF\xBF\xBD"},                          // a cut-off tail
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(ValidUtf8(in), want) << in;
}

TEST(TextEncoding, Utf16IsValidOnlyWithWholeSurrogatePairs) {
    const auto units = [](std::initializer_list<unsigned> list) {
        std::wstring text;
        for (unsigned unit : list) text.push_back(static_cast<wchar_t>(unit));
        return text;
    };
    EXPECT_TRUE(IsValidUtf16(L""));
    EXPECT_TRUE(IsValidUtf16(units({'a', 0xD83D, 0xDE80, 'b'})));
    EXPECT_FALSE(IsValidUtf16(units({'a', 0xD83D})));
    EXPECT_FALSE(IsValidUtf16(units({0xD83D, 'b'})));
    EXPECT_FALSE(IsValidUtf16(units({0xDE80, 0xD83D})));
    EXPECT_FALSE(IsValidUtf16(units({'a', 0xDC00})));
}

}  // namespace
}  // namespace pinnacove
