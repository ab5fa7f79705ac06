/*
 * Checks that the JSON reader gives a value and an account of what it changed, for text that is
 * too deep, broken or holds lone surrogates. The tests are tables: a row holds the text and the
 * expected results, and one loop reads the text and compares, naming the row on failure. Value and
 * error are checked side by side, because a text can leave a value and still report an error. A
 * last table covers the search for one member in text that need not parse as a whole.
 */
#include "framework/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pinnacove {
namespace {

using framework::kMaxJsonDepth;
using framework::NestingLimitText;
using framework::ReadJsonText;
using nlohmann::json;

// Nested(3) gives "[[[]]]" and Nested(2, "1") gives "[[1]]": levels counts the arrays, and inner
// sits in the last of them.
std::string Nested(std::size_t levels, std::string_view inner = "") {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(JsonText, KeepsWhatNestsWithinTheBoundAndDropsTheLevelsBelowIt) {
    struct Case {
        const char* name;
        std::string text;
        json value;
        bool tooDeep;
    };
    const std::string deep = Nested(100'000, "1");  // about 200 KB
    // In the two rows with neighbours the outer object or array is itself level one, so the deep
    // part keeps kMaxJsonDepth - 1, or 126, nested arrays. What follows it must still be read,
    // which shows that reading goes on past the dropped levels.
    const Case cases[] = {
        {"plain", R"({"a":[1,{"b":null}],"c":"d"})", json::parse(R"({"a":[1,{"b":null}],"c":"d"})"), false},
        {"duplicate key: the last wins", R"({"a":1,"a":2})", json{{"a", 2}}, false},
        {"exactly the bound", Nested(kMaxJsonDepth, "1"), json::parse(Nested(kMaxJsonDepth, "1")), false},
        // The 128th level is left out; what remains is 127 levels with an empty innermost array.
        {"one level more", Nested(kMaxJsonDepth + 1, "1"), json::parse(Nested(kMaxJsonDepth)), true},
        {"members beside a deep one stay", R"({"id":7,"args":)" + deep + R"(,"after":[2]})",
         json{{"id", 7}, {"args", json::parse(Nested(kMaxJsonDepth - 1))}, {"after", json::array({2})}}, true},
        {"elements beside a deep one stay", "[1," + deep + ",3]", json{1, json::parse(Nested(kMaxJsonDepth - 1)), 3},
         true},
    };
    for (const Case& c : cases) {
        const auto read = ReadJsonText(c.text);
        EXPECT_EQ(read.value, c.value) << c.name;
        EXPECT_EQ(read.tooDeep, c.tooDeep) << c.name;
        EXPECT_EQ(read.error, read.tooDeep ? NestingLimitText() : std::string()) << c.name;
    }
}

TEST(JsonText, ReportsTheFirstFailureAndNeverThrows) {
    EXPECT_EQ(NestingLimitText(), "recursion limit exceeded: arrays and objects nest at most 127 levels deep");

    const auto broken = ReadJsonText("[1,");
    EXPECT_TRUE(broken.value.is_null());
    EXPECT_FALSE(broken.tooDeep);
    EXPECT_NE(broken.error.find("parse error"), std::string::npos) << broken.error;

    // Too deep first, broken later: the nesting is what the text got wrong first.
    const auto both = ReadJsonText(Nested(200) + ",");
    // The 128th opening bracket sets the flag, and the trailing comma then makes the text invalid.
    // The flag and the first error survive that later failure, while the value is lost.
    EXPECT_TRUE(both.tooDeep);
    EXPECT_EQ(both.error, NestingLimitText());
    EXPECT_TRUE(both.value.is_null());

    const auto badUtf8 = ReadJsonText("\"\xff\"");
    EXPECT_NE(badUtf8.error.find("invalid string"), std::string::npos) << badUtf8.error;

    // The second argument replaces the default bound: of three levels, two are kept.
    EXPECT_EQ(ReadJsonText(Nested(3), 2).value, json::parse("[[]]"));
}

TEST(JsonText, ReadsLoneSurrogatesAsReplacementsAndSaysWhereEachMemberHeldOne) {
    using Paths = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::string text;
        json value;
        // One entry for each affected top-level member: the keys and array positions that lead to
        // the text, with positions as decimal strings. A top-level text has an empty path.
        Paths paths;
        std::string error;
    };
    // Joined with + rather than written inside longer literals: a hex escape takes in every hex
    // digit after it, so "\xBDA" would be read as one escape.
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"a pair is no lone surrogate", R"({"a":"\ud83d\ude00"})", json{{"a", "\xF0\x9F\x98\x80"}}, {}, ""},
        {"high at the end of a text",
         R"({"a":"x\ud800"})",
         json{{"a", "x" + fffd}},
         {{"a"}},
         "unexpected end of hex escape at line 1 column 14"},
        {"high before a letter",
         R"({"a":"\ud800z"})",
         json{{"a", fffd + "z"}},
         {{"a"}},
         "unexpected end of hex escape at line 1 column 13"},
        {"high before another escape",
         R"({"a":"\uD800\u0041"})",
         json{{"a", fffd + "A"}},
         {{"a"}},
         "lone leading surrogate in hex escape at line 1 column 18"},
        {"low alone",
         R"({"a":"\udc00"})",
         json{{"a", fffd}},
         {{"a"}},
         "lone leading surrogate in hex escape at line 1 column 12"},
        {"two highs then a pair: only the first is lone",
         R"(["\ud800\ud800\udc00"])",
         json::array({fffd + "\xF0\x90\x80\x80"}),
         {{"0"}},
         "lone leading surrogate in hex escape at line 1 column 14"},
        {"nested, beside a pair, after an escaped quote and backslash",
         R"({"q":"\"\\u","args":{"list":[1,{"k":"\ud800"}],"ok":"\ud83d\ude00"}})",
         json{{"q", "\"\\u"}, {"args", {{"list", {1, {{"k", fffd}}}}, {"ok", "\xF0\x9F\x98\x80"}}}},
         {{"args", "list", "1", "k"}},
         "unexpected end of hex escape at line 1 column 44"},
        {"in a key, and only the first of a member counts",
         R"({"m":{"\udc01":1,"b":"\udc02"},"n":"\ud800"})",
         json{{"m", {{fffd, 1}, {"b", fffd}}}, {"n", fffd}},
         {{"m", fffd}, {"n"}},
         "lone leading surrogate in hex escape at line 1 column 13"},
        {"two in one text, then one in the next member",
         R"({"a":"\udc00\udc01","b":"\udc02"})",
         json{{"a", fffd + fffd}, {"b", fffd}},
         {{"a"}, {"b"}},
         "lone leading surrogate in hex escape at line 1 column 12"},
        {"a top-level text",
         R"("\udfff")",
         json(fffd),
         {{}},
         "lone leading surrogate in hex escape at line 1 column 7"},
    };
    for (const Case& c : cases) {
        const auto read = ReadJsonText(c.text);
        EXPECT_EQ(read.value, c.value) << c.name;
        Paths paths;
        for (const auto& lone : read.loneSurrogates) paths.push_back(lone.path);
        EXPECT_EQ(paths, c.paths) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
        // The overall error is the reason of the first entry, so the order of the list matters.
        if (!read.loneSurrogates.empty()) EXPECT_EQ(read.loneSurrogates[0].reason, c.error) << c.name;
        EXPECT_FALSE(read.tooDeep) << c.name;
    }
    // A syntax error later still nulls the value; the lone surrogate came first.
    const auto broken = ReadJsonText(R"({"a":"\udc00",)");
    EXPECT_TRUE(broken.value.is_null());
    EXPECT_EQ(broken.error, "lone leading surrogate in hex escape at line 1 column 12");
}

// The result is the member's raw text, so strings keep their quotes. Only members of the outermost
// object count, and a string without its closing quote gives nothing.
TEST(JsonText, FindsATopLevelScalarInATextThatDoesNotRead) {
    using framework::FindTopLevelScalar;
    struct Case {
        const char* name;
        std::string text;
        std::string key;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"cut short after the member", R"( {"kind":"invoke","id":42,"args":{"a":)", "id", "42"},
        {"a text with its quotes", R"({"id":1,"kind" : "invoke","x":)", "kind", "\"invoke\""},
        {"broken bytes after it", "{\"id\":7,\"args\":{\"k\":\"\xff\"}}", "id", "7"},
        {"nested members do not count", R"({"args":{"id":5},"id":6})", "id", "6"},
        {"inside a text they do not either", R"({"args":"\"id\":5","id":9})", "id", "9"},
        {"a value spelled like the key", R"({"cmd":"id","x":1})", "id", std::nullopt},
        {"containers are not scalars", R"({"id":[1]})", "id", std::nullopt},
        {"missing", R"({"kind":"invoke"})", "id", std::nullopt},
        {"not an object", R"([{"id":1}])", "id", std::nullopt},
        {"after the object closed", R"({"a":1}{"id":2})", "id", std::nullopt},
        {"a text cut inside", R"({"kind":"inv)", "kind", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = FindTopLevelScalar(c.text, c.key);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, c.found) << c.name;
    }
}

}  // namespace
}  // namespace pinnacove
