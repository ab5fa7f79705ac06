// Reading records from JSON text: text order, duplicate keys, positions in messages, the
// byte-order mark, nesting depth, trailing characters and the syntax messages.
#include <gtest/gtest.h>

#include <string>

#include "record_test_util.h"
#include "records/language_records.h"
#include "records/memory_records.h"
#include "records/snapshot_records.h"

namespace pinnacove::records {
namespace {

using testing::TextError;

struct TextCase {
    const char* name;
    std::string text;
    std::string error;
};

class SnapshotTextErrors : public ::testing::TestWithParam<TextCase> {};

TEST_P(SnapshotTextErrors, GiveTheExactMessage) {
    EXPECT_EQ(TextError<IconSnapshot>(GetParam().text), GetParam().error) << GetParam().text;
}

// Columns count the bytes of the line up to the byte the reader stood on: the last byte
// of a value it has read, or the byte it was looking at.
INSTANTIATE_TEST_SUITE_P(
    CommonRules, SnapshotTextErrors,
    ::testing::Values(
        TextCase{"Empty", "", "EOF while parsing a value at line 1 column 0"},
        TextCase{"OnlySpace", " \t\r", "EOF while parsing a value at line 1 column 3"},
        TextCase{"ByteOrderMark", "\xEF\xBB\xBF{\"version\":2,\"icons\":[]}", "expected value at line 1 column 1"},
        TextCase{"MissingFirstRequired", "{}", "missing field `version` at line 1 column 2"},
        TextCase{"MissingSecondRequired", R"({"version":2})", "missing field `icons` at line 1 column 13"},
        TextCase{"NullList", R"({"version":2,"icons":null})",
                 "invalid type: unit value, expected a sequence at line 1 column 25"},
        TextCase{"ContainerFoundStandsBeforeIt", R"({"version":[1],"icons":[]})",
                 "invalid type: sequence, expected u32 at line 1 column 11"},
        TextCase{"Duplicate", R"({"version":2,"version":3,"icons":[]})",
                 "duplicate field `version` at line 1 column 22"},
        TextCase{"Negative", R"({"version":-1,"icons":[]})",
                 "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        TextCase{"TooLarge", R"({"version":4294967296,"icons":[]})",
                 "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
        TextCase{"Fraction", R"({"version":2.0,"icons":[]})",
                 "invalid type: floating point `2.0`, expected u32 at line 1 column 14"},
        TextCase{"Exponent", R"({"version":1e3,"icons":[]})",
                 "invalid type: floating point `1000.0`, expected u32 at line 1 column 14"},
        TextCase{"NegativeZeroIsAFloat", R"({"version":-0,"icons":[]})",
                 "invalid type: floating point `-0.0`, expected u32 at line 1 column 13"},
        TextCase{"LeadingZero", R"({"version":01,"icons":[]})", "invalid number at line 1 column 13"},
        TextCase{"BeyondDouble", R"({"version":1e400,"icons":[]})", "number out of range at line 1 column 16"},
        TextCase{"ArrayTooShort", "[2]",
                 "invalid length 1, expected struct IconSnapshot with 2 elements at line 1 column 3"},
        TextCase{"EmptyArray", "[]",
                 "invalid length 0, expected struct IconSnapshot with 2 elements at line 1 column 2"},
        TextCase{"ArrayTooLong", "[2,[],3]", "trailing characters at line 1 column 7"},
        TextCase{"ArrayTooLongWithGarbage", "[2,[], @", "trailing characters at line 1 column 8"},
        TextCase{"ArrayTrailingComma", "[2,[],]", "trailing comma at line 1 column 7"},
        TextCase{"TrailingText", R"({"version":2,"icons":[]} x)", "trailing characters at line 1 column 26"},
        TextCase{"TrailingNul", std::string(R"({"version":2,"icons":[]})") + '\0',
                 "trailing characters at line 1 column 25"},
        TextCase{"TwoValues", R"({"version":2,"icons":[]}{})", "trailing characters at line 1 column 25"},
        TextCase{"UnclosedObject", R"({"version":2,"icons":[])", "EOF while parsing an object at line 1 column 23"},
        TextCase{"UnclosedList", R"({"version":2,"icons":[)", "EOF while parsing a list at line 1 column 22"},
        TextCase{"EofAfterComma", R"({"version":2,)", "EOF while parsing a value at line 1 column 13"},
        TextCase{"ObjectTrailingComma", R"({"version":2,"icons":[],})", "trailing comma at line 1 column 25"},
        TextCase{"MissingComma", R"({"version":2 "icons":[]})", "expected `,` or `}` at line 1 column 14"},
        TextCase{"MissingColon", R"({"version" 2})", "expected `:` at line 1 column 12"},
        TextCase{"BareKey", R"({version:2})", "key must be a string at line 1 column 2"},
        TextCase{"BadLiteral", R"({"version":tru})", "expected ident at line 1 column 15"},
        TextCase{"UnknownWord", R"({"version":x})", "expected value at line 1 column 12"},
        TextCase{"ControlCharacterInString", "{\"x\":\"a\x01\"}",
                 "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
        TextCase{"BadEscape", R"({"x":"\q"})", "invalid escape at line 1 column 8"},
        TextCase{"LoneSurrogate", R"({"x":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 12"},
        TextCase{"MalformedUtf8", "{\"x\":\"\xC3\x28\"}", "invalid unicode code point at line 1 column 7"},
        TextCase{"UnterminatedString", R"({"x":"abc)", "EOF while parsing a string at line 1 column 9"},
        TextCase{"LineAndColumnOnLaterLines", "{\n  \"version\": 2,\n  \"icons\": 5\n}",
                 "invalid type: integer `5`, expected a sequence at line 3 column 12"},
        TextCase{"MalformedUnknownMember", R"({"version":2,"icons":[],"extra":[1,}])",
                 "expected value at line 1 column 36"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(JsonTextReading, ReportsTheFailureThatComesFirstInTheText) {
    // A type failure before a syntax error wins, and the other way round.
    EXPECT_EQ(TextError<IconSnapshot>(R"({"version":"x","icons":[}garbage)"),
              "invalid type: string \"x\", expected u32 at line 1 column 14");
    EXPECT_EQ(TextError<IconSnapshot>(R"({"icons":[} ,"version":"x"})"), "expected value at line 1 column 11");
    // Members are met in text order, not key order: "version" sorts after "icons".
    EXPECT_EQ(TextError<IconSnapshot>(R"({"version":"b","icons":5})"),
              "invalid type: string \"b\", expected u32 at line 1 column 14");
}

TEST(JsonTextReading, ReadsMembersInAnyOrderAndSkipsUnknownOnes) {
    const auto snapshot = testing::MustReadText<IconSnapshot>(
        R"( {"Version":"ignored","icons":[],"extra":{"deep":[1,{"x":null}],"n":-1.5e-3},"version":7} )");
    EXPECT_EQ(snapshot.version, 7u);
    EXPECT_TRUE(snapshot.icons.empty());
}

std::string Nested(std::size_t levels) {
    return R"({"version":2,"icons":[],"x":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

TEST(JsonTextReading, NestsAtMostOneHundredTwentySevenLevels) {
    // The record is level 1, so 126 levels below it are the most that read.
    EXPECT_EQ(TextError<IconSnapshot>(Nested(126)), "<read>");
    EXPECT_EQ(TextError<IconSnapshot>(Nested(127)), "recursion limit exceeded at line 1 column 155");
    // Far deeper input fails the same way, without exhausting the stack.
    EXPECT_EQ(TextError<IconSnapshot>(Nested(200000)), "recursion limit exceeded at line 1 column 155");
}

TEST(JsonTextReading, FieldWithNullCountsAsMetForDuplicates) {
    EXPECT_EQ(TextError<AgentMemory>(R"({"runs":[],"runs":[]})"), "duplicate field `runs` at line 1 column 17");
    EXPECT_EQ(TextError<IconSnapshot>(R"({"version":2,"icons":[{"id":"i","key":"k","name":"n","path":"p",)"
                                      R"("target_path":"t","item_type":"app","icons":null,"icons":{}}]})"),
              "duplicate field `icons` at line 1 column 120");
}

TEST(JsonTextReading, RecordOfTheWrongKind) {
    EXPECT_EQ(TextError<LanguageChangedPayload>(R"("en")"),
              "invalid type: string \"en\", expected struct LanguageChangedPayload at line 1 column 4");
    EXPECT_EQ(TextError<LanguageChangedPayload>("null"),
              "invalid type: unit value, expected struct LanguageChangedPayload at line 1 column 4");
}

TEST(JsonTextReading, DecodesEscapesInKeysAndStrings) {
    const auto payload = testing::MustReadText<LanguageChangedPayload>(R"({"lang\u0075age":"\u4e2d\ud83d\ude00\n"})");
    EXPECT_EQ(payload.language, "\xE4\xB8\xAD\xF0\x9F\x98\x80\n");
}

}  // namespace
}  // namespace pinnacove::records
