#include <gtest/gtest.h>

#include "base/unicode.h"

namespace pinnacove {
namespace {

TEST(TrimWhiteSpace, StripsEveryUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"  key  ", "key"},
        {"\t\n\v\f\rkey\r\n", "key"},
        {"\u00A0key\u3000", "key"},              // no-break space, ideographic space
        {"\u2028\u2029key\u0085\u1680", "key"},  // line/paragraph separators, NEL, ogham
        {"\u202Fk e y\u205F", "k e y"},          // inner white space stays
        {"\u200Bkey\u200B", "\u200Bkey\u200B"},  // zero-width space is not White_Space
        {"\uFEFFkey", "\uFEFFkey"},              // nor is the byte-order mark
        {" \u3000 ", ""},
        {"", ""},
        {" \xFF ", "\xFF"},                // a stray byte is kept, never taken for white space
        {"\xE3\x80 key", "\xE3\x80 key"},  // a truncated ideographic space is not trimmed
        {"key \xC2", "key \xC2"},
        {"\xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode::TrimWhiteSpace(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(DecodeUtf8, RefusesOverlongSurrogateAndOutOfRangeForms) {
    const char* malformed[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"};
    for (const char* text : malformed) {
        std::size_t pos = 0;
        EXPECT_EQ(unicode::DecodeUtf8(text, pos), U'\uFFFD') << text;
        EXPECT_EQ(pos, 1u);
    }
    std::size_t pos = 0;
    EXPECT_EQ(unicode::DecodeUtf8("\xE2\x82\xAC!", pos), U'\u20AC');
    EXPECT_EQ(pos, 3u);
}

}  // namespace
}  // namespace pinnacove
