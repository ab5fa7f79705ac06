// Reading records from an already parsed JSON value (command arguments): key order,
// object and array forms, defaults and the wording of every failure.
#include <gtest/gtest.h>

#include <limits>

#include "record_test_util.h"
#include "records/ai_records.h"
#include "records/icon_records.h"
#include "records/search_records.h"
#include "records/snapshot_records.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;
using testing::ValueError;

TEST(JsonValueReading, UnknownKeysAreSkippedUnread) {
    EXPECT_EQ(testing::MustReadValue<IconMutationTarget>({{"id", "a"}, {"id2", 5}}).id, "a");
    EXPECT_EQ(testing::MustReadValue<IconMutationTarget>({{"id", "a"}, {"x", {{"y", {1, nullptr, "z"}}}}}).id, "a");
}

TEST(JsonValueReading, KeysAreCaseSensitive) {
    EXPECT_EQ(ValueError<CreateIconEntryInput>({{"DisplayName", "a"}, {"targetPath", "b"}}),
              "missing field `displayName`");
}

TEST(JsonValueReading, MembersAreVisitedInKeyOrder) {
    // "icons" sorts before "version", whatever order the object was built in.
    EXPECT_EQ(ValueError<IconSnapshot>({{"version", "b"}, {"icons", 5}}),
              "invalid type: integer `5`, expected a sequence");
}

TEST(JsonValueReading, AliasedFieldGivenTwiceIsADuplicate) {
    EXPECT_EQ(ValueError<AiGroup>(
                  {{"folder_name", "f"}, {"icon_keys", json::array()}, {"size", "1x1"}, {"folderSize", "2x2"}}),
              "duplicate field `folder_size`");
}

TEST(JsonValueReading, FoundValuesAreDescribedByKind) {
    // Strings are shown against a boolean field, every other kind against a string field.
    const struct {
        json found;
        std::string text;
    } cases[] = {
        {nullptr, "unit value"},
        {true, "boolean `true`"},
        {false, "boolean `false`"},
        {7u, "integer `7`"},
        {-7, "integer `-7`"},
        {1.5, "floating point `1.5`"},
        {5.0, "floating point `5.0`"},
        {-0.0, "floating point `-0.0`"},
        {1e-7, "floating point `0.0000001`"},
        {1e21, "floating point `1000000000000000000000.0`"},
        {0.1, "floating point `0.1`"},
        {"say \"hi\"\t\\\x1f", R"(string "say \"hi\"\t\\\u{1f}")"},
        {"\xE4\xB8\xAD", "string \"\xE4\xB8\xAD\""},
        {json::array(), "sequence"},
        {json::object(), "map"},
    };
    for (const auto& c : cases) {
        if (c.found.is_string()) {
            EXPECT_EQ(ValueError<SearchIconRequest>({{"path", "p"}, {"isFolder", c.found}}),
                      "invalid type: " + c.text + ", expected a boolean");
        } else {
            EXPECT_EQ(ValueError<IconMutationTarget>({{"id", c.found}}),
                      "invalid type: " + c.text + ", expected a string");
        }
    }
}

TEST(JsonValueReading, IntegersMustFitTheirType) {
    const struct {
        json offset;
        std::string error;
    } cases[] = {
        {0, "<read>"},
        {4294967295u, "<read>"},
        {4294967296u, "invalid value: integer `4294967296`, expected u32"},
        {-1, "invalid value: integer `-1`, expected u32"},
        {5.0, "invalid type: floating point `5.0`, expected u32"},
        {"5", "invalid type: string \"5\", expected u32"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueError<SearchQuery>({{"keyword", "k"}, {"offset", c.offset}}), c.error) << c.offset;
    }
    EXPECT_EQ(ValueError<SnapshotIconItem>({{"display_order", -1}}), "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(testing::MustReadValue<SnapshotIconItem>({{"id", ""},
                                                        {"key", ""},
                                                        {"name", ""},
                                                        {"path", ""},
                                                        {"target_path", ""},
                                                        {"item_type", ""},
                                                        {"display_order", std::numeric_limits<std::uint64_t>::max()}})
                  .displayOrder,
              std::numeric_limits<std::uint64_t>::max());
}

TEST(JsonValueReading, ArrayFormLengths) {
    // The first field is required: its index is the length reported.
    EXPECT_EQ(ValueError<IconMutationTarget>(json::array()),
              "invalid length 0, expected struct IconMutationTarget with 1 element");
    EXPECT_EQ(ValueError<IconMutationTarget>(json::object()), "missing field `id`");
    // The first field has a default, the second is required.
    EXPECT_EQ(ValueError<AiConfig>(json::array()), "invalid length 1, expected struct AiConfig with 8 elements");
    EXPECT_EQ(ValueError<SearchIconRequest>({"p", false, "x"}), "invalid length 3, expected fewer elements in array");
    // Extra elements are judged after the fields, so a bad field wins.
    EXPECT_EQ(ValueError<SearchIconRequest>({"p", 1, "x"}), "invalid type: integer `1`, expected a boolean");
}

TEST(JsonValueReading, ListsFailAsAWhole) {
    using Targets = std::vector<IconMutationTarget>;
    EXPECT_EQ(ValueError<Targets>({{"id", "a"}}), "invalid type: map, expected a sequence");
    EXPECT_EQ(ValueError<Targets>(json::array({{{"id", "a"}}, "b", {{"id", "c"}}})),
              "invalid type: string \"b\", expected struct IconMutationTarget");
    EXPECT_EQ(testing::MustReadValue<Targets>(json::array()), Targets{});
    EXPECT_EQ(testing::MustReadValue<Targets>(json::array({{{"id", "a"}}, json::array({"b"})})),
              (Targets{{"a"}, {"b"}}));
}

TEST(JsonValueReading, DeeplyNestedValuesDoNotExhaustTheStack) {
    json deep = json::array();
    for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
    // Moved, not copied: nlohmann's own copy would recurse.
    json payload = {{"id", "a"}};
    payload["deep"] = std::move(deep);
    EXPECT_EQ(testing::MustReadValue<IconMutationTarget>(payload).id, "a");
    EXPECT_EQ(ValueError<IconMutationTarget>(payload["deep"]), "invalid type: sequence, expected a string");
}

}  // namespace
}  // namespace pinnacove::records
