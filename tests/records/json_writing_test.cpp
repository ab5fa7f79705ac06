// Writing JSON: string escapes, number texts, the indented layout and generic values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/float_text.h"
#include "records/json_writer.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;

std::string Written(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

TEST(JsonWriting, EscapesOnlyQuoteBackslashAndControlCharacters) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\"b\\c\td\x1f", R"("a\"b\\c\td\u001f")"},
        {std::string("\0\x01\b\f\n\r\x7f", 7), R"("\u0000\u0001\b\f\n\r)"
                                               "\x7f\""},
        {"caf\xC3\xA9/\xE6\xA1\x8C\xE9\x9D\xA2", "\"caf\xC3\xA9/\xE6\xA1\x8C\xE9\x9D\xA2\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        // Malformed UTF-8 never reaches the output as such.
        {"a\xFF"
         "b\xC3",
         "\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        // Long plain runs (picture data URIs) with escapes and UTF-8 at their edges.
        {"\n" + std::string(70000, 'A') + "+/=\"" + std::string(5, 'z') + "\xC3\xA9",
         "\"\\n" + std::string(70000, 'A') + "+/=\\\"" + std::string(5, 'z') + "\xC3\xA9\""},
        {std::string(3, '\\') + std::string(9000, '0') + "\x1f",
         "\"" + std::string(6, '\\') + std::string(9000, '0') + "\\u001f\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.in), c.out);
}

TEST(JsonWriting, Float32IsShortestAndKeepsAFractionPart) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.7f, "0.7"},
        {1.0f, "1.0"},
        {-2.5f, "-2.5"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1e-6f, "0.000001"},
        {1e-7f, "1e-7"},
        {1.25e-7f, "1.25e-7"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {1.5e20f, "1.5e20"},
        {123456.7f, "123456.7"},
        {16777216.0f, "16777216.0"},
        {std::numeric_limits<float>::max(), "3.4028235e38"},
    };
    for (const auto& c : cases) {
        JsonWriter writer;
        writer.Float32(c.value);
        EXPECT_EQ(writer.Text(), c.text) << c.value;
    }
}

TEST(JsonWriting, Float64UsesTheWiderPlainRange) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},         {1e15, "1000000000000000.0"}, {1e16, "1e16"},   {0.0001, "0.0001"},
        {0.00001, "0.00001"}, {0.000001, "1e-6"},           {1e300, "1e300"}, {-1.5e-300, "-1.5e-300"},
    };
    for (const auto& c : cases) {
        JsonWriter writer;
        writer.Float64(c.value);
        EXPECT_EQ(writer.Text(), c.text) << c.value;
    }
}

TEST(JsonWriting, NonFiniteNumbersAreNull) {
    JsonWriter writer;
    writer.BeginArray();
    writer.Float32(std::numeric_limits<float>::infinity());
    writer.Float32(std::nanf(""));
    writer.Float64(-std::numeric_limits<double>::infinity());
    writer.EndArray();
    EXPECT_EQ(writer.Text(), "[null,null,null]");
}

TEST(JsonWriting, FoundFloatsAreWrittenOutInFull) {
    EXPECT_EQ(FormatFoundFloat(1e300), "1" + std::string(300, '0') + ".0");
    EXPECT_EQ(FormatFoundFloat(1.5e-10), "0.00000000015");
    EXPECT_EQ(FormatFoundFloat(18446744073709551616.0), "18446744073709552000.0");
    EXPECT_EQ(FormatFoundFloat(-12.25), "-12.25");
}

TEST(JsonWriting, PrettyLayoutIndentsTwoSpacesPerLevel) {
    JsonWriter writer(JsonWriter::Layout::kPretty);
    writer.BeginObject();
    writer.Key("a");
    writer.Unsigned(1);
    writer.Key("empty");
    writer.BeginArray();
    writer.EndArray();
    writer.Key("none");
    writer.BeginObject();
    writer.EndObject();
    writer.Key("list");
    writer.BeginArray();
    writer.BeginObject();
    writer.Key("b");
    writer.Bool(true);
    writer.EndObject();
    writer.Signed(-3);
    writer.EndArray();
    writer.EndObject();
    EXPECT_EQ(writer.Text(),
              "{\n"
              "  \"a\": 1,\n"
              "  \"empty\": [],\n"
              "  \"none\": {},\n"
              "  \"list\": [\n"
              "    {\n"
              "      \"b\": true\n"
              "    },\n"
              "    -3\n"
              "  ]\n"
              "}");
}

TEST(JsonWriting, GenericValuesHaveSortedKeys) {
    json value = {{"zeta", 1}, {"Alpha", json::array({true, nullptr, 0.5})}, {"beta", {{"y", "\n"}, {"x", -1}}}};
    EXPECT_EQ(ToCompactJson(value), R"({"Alpha":[true,null,0.5],"beta":{"x":-1,"y":"\n"},"zeta":1})");
    EXPECT_EQ(ToCompactJson(json(1e300)), "1e300");
    EXPECT_EQ(ToCompactJson(json(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

TEST(JsonWriting, DeepGenericValuesDoNotExhaustTheStack) {
    json deep = json::array();
    for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
    const std::string text = ToCompactJson(deep);
    EXPECT_EQ(text.size(), 2u * 100001u);
    EXPECT_EQ(text.substr(0, 3), "[[[");
}

}  // namespace
}  // namespace pinnacove::records
