#include "framework/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pinnacove {
namespace {

using framework::kMaxJsonDepth;
using framework::NestingLimitText;
using framework::ReadJsonText;
using nlohmann::json;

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
    EXPECT_TRUE(both.tooDeep);
    EXPECT_EQ(both.error, NestingLimitText());
    EXPECT_TRUE(both.value.is_null());

    const auto badUtf8 = ReadJsonText("\"\xff\"");
    EXPECT_NE(badUtf8.error.find("invalid string"), std::string::npos) << badUtf8.error;

    EXPECT_EQ(ReadJsonText(Nested(3), 2).value, json::parse("[[]]"));
}

}  // namespace
}  // namespace pinnacove
