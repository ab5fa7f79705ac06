// The icon snapshot files: reading their text and writing their exact indented form.
#include "records/snapshot_records.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using testing::TextError;

// The six required keys with the given item text spliced in before the closing brace.
std::string Item(const std::string& extra = "") {
    // `extra` is pasted in raw, so it must be empty or begin with a comma. It follows the required
    // keys, which lets a case repeat one of them to provoke a duplicate.
    return R"({"id":"i1","key":"k1","name":"n","path":"p","target_path":"t","item_type":"app")" + extra + "}";
}

std::string Snapshot(const std::string& items) {
    // `items` is the inside of the array: nothing for an empty list, otherwise items with commas
    // between them.
    return R"({"version":2,"icons":[)" + items + "]}";
}

// The value that the text of Item() must read to: the same six strings, with the other members
// left at the struct's defaults. A change to one of the two needs the same change in the other.
SnapshotIconItem MinimalItem() {
    SnapshotIconItem item;
    item.id = "i1";
    item.key = "k1";
    item.name = "n";
    item.path = "p";
    item.targetPath = "t";
    item.itemType = "app";
    return item;
}

TEST(IconSnapshotFile, EmptySnapshotIsThirtyThreeBytes) {
    const IconSnapshot snapshot = testing::MustReadText<IconSnapshot>(R"({"version":2,"icons":[]})");
    EXPECT_EQ(snapshot, (IconSnapshot{2, {}}));
    const std::string text = WriteIconSnapshot(snapshot);
    EXPECT_EQ(text, "{\n  \"version\": 2,\n  \"icons\": []\n}");
    EXPECT_EQ(text.size(), 33u);
    EXPECT_EQ(testing::MustReadText<IconSnapshot>("[2,[]]"), snapshot);
}

// The eighteen keys are all of an item's fields but the nineteenth, `icons`, which is absent here
// and so not written.
TEST(IconSnapshotFile, MinimalItemTakesDefaultsAndIsWrittenWithEighteenKeys) {
    const IconSnapshot snapshot = testing::MustReadText<IconSnapshot>(Snapshot(Item()));
    ASSERT_EQ(snapshot.icons.size(), 1u);
    EXPECT_EQ(snapshot.icons[0], MinimalItem());
    // MinimalItem() leaves the origin at the struct's default, so the comparison above would hold
    // for any default. This line pins the text itself.
    EXPECT_EQ(snapshot.icons[0].origin, "import");
    // The whole text is compared, which fixes the two-space indent and the key order.
    // `display_order` comes third although the input did not have it.
    EXPECT_EQ(WriteIconSnapshot(snapshot),
              "{\n"
              "  \"version\": 2,\n"
              "  \"icons\": [\n"
              "    {\n"
              "      \"id\": \"i1\",\n"
              "      \"key\": \"k1\",\n"
              "      \"display_order\": 0,\n"
              "      \"name\": \"n\",\n"
              "      \"path\": \"p\",\n"
              "      \"target_path\": \"t\",\n"
              "      \"launch_arguments\": \"\",\n"
              "      \"working_directory\": \"\",\n"
              "      \"custom_icon_path\": \"\",\n"
              "      \"icon_source\": \"\",\n"
              "      \"icon_color\": \"\",\n"
              "      \"icon_text\": \"\",\n"
              "      \"item_type\": \"app\",\n"
              "      \"origin\": \"import\",\n"
              "      \"hidden\": false,\n"
              "      \"icon\": \"\",\n"
              "      \"automatic_target_icon_cache\": false,\n"
              "      \"automatic_target_icon_cache_version\": 0\n"
              "    }\n"
              "  ]\n"
              "}");
}

// Null and a missing key both mean that there are no legacy paths, whereas an empty object counts
// as present and is written back with its four keys.
TEST(IconSnapshotFile, LegacyPathsAreWrittenOnlyWhenPresent) {
    const auto withNull = testing::MustReadText<IconSnapshot>(Snapshot(Item(R"(,"icons":null)")));
    EXPECT_FALSE(withNull.icons[0].icons.has_value());
    // The search includes the opening brace because the snapshot has an `icons` key of its own.
    // That one is followed by a bracket, and a search for the name alone would find it.
    EXPECT_EQ(WriteIconSnapshot(withNull).find("\"icons\": {"), std::string::npos);

    const auto empty = testing::MustReadText<IconSnapshot>(Snapshot(Item(R"(,"icons":{})")));
    EXPECT_EQ(empty.icons[0].icons, LegacySnapshotIconPaths{});
    const std::string text = WriteIconSnapshot(empty);
    // The version line is the last one of an item without legacy paths. Here it needs a comma,
    // since `icons` follows it.
    EXPECT_NE(text.find("      \"automatic_target_icon_cache_version\": 0,\n"
                        "      \"icons\": {\n"
                        "        \"master\": \"\",\n"
                        "        \"small\": \"\",\n"
                        "        \"medium\": \"\",\n"
                        "        \"large\": \"\"\n"
                        "      }\n"
                        "    }\n"),
              std::string::npos)
        << text;

    const auto onlyMaster = testing::MustReadText<IconSnapshot>(Snapshot(Item(R"(,"icons":{"master":"m.png"})")));
    EXPECT_EQ(onlyMaster.icons[0].icons, (LegacySnapshotIconPaths{"m.png", "", "", ""}));
    // A short array fills the paths from the front, "a" as master and "b" as small, and leaves the
    // rest at their defaults.
    const auto asArray = testing::MustReadText<IconSnapshot>(Snapshot(Item(R"(,"icons":["a","b"])")));
    EXPECT_EQ(asArray.icons[0].icons, (LegacySnapshotIconPaths{"a", "b", "", ""}));
}

TEST(IconSnapshotFile, RoundTripKeepsEveryValue) {
    SnapshotIconItem item = MinimalItem();
    // This is the largest u64. Passing through a double would round it up to 18446744073709551616,
    // so the reader and the writer both have to keep it as an integer.
    item.displayOrder = 18446744073709551615ull;
    item.launchArguments = "--a \"b\"";
    // The color and the icon source are kept as free text: names that belong to no known set must
    // come back unchanged.
    item.iconColor = "not-a-palette-name";
    item.iconSource = "weird";
    item.origin = "";
    item.hidden = true;
    item.icon = "C:\\cache\\x.png";
    item.automaticTargetIconCache = true;
    // The largest u32 reads, and one more, 4294967296, is refused in RejectedTexts.
    item.automaticTargetIconCacheVersion = 4294967295u;
    item.icons = LegacySnapshotIconPaths{"m", "s", "md", "lg"};
    // The version number is carried through as it is, so 7 comes back as 7. The second item has no
    // legacy paths, which puts both written forms in one file.
    const IconSnapshot snapshot{7, {item, MinimalItem()}};
    const std::string text = WriteIconSnapshot(snapshot);
    EXPECT_EQ(testing::MustReadText<IconSnapshot>(text), snapshot);
    EXPECT_NE(text.find("\"display_order\": 18446744073709551615,"), std::string::npos);
    // Line breaks are bare \n, and the file ends with its closing brace instead of a line break.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.back(), '\n');
}

// When several fields are missing, the first in the struct's order is named: `{}` reports
// `version` though `icons` is missing too, and the item without `id` and `name` reports `id`. A
// key in the wrong spelling, such as `targetPath`, is skipped as unknown, so its field counts as
// missing. A byte order mark before the text is not skipped and fails as the start of a value.
TEST(IconSnapshotFile, RejectedTexts) {
    const struct {
        std::string text;
        std::string errorStart;
    } cases[] = {
        {R"({"icons":[]})", "missing field `version`"},
        {"{}", "missing field `version`"},
        {R"({"version":2})", "missing field `icons`"},
        {R"({"version":2,"icons":null})", "invalid type: unit value, expected a sequence"},
        {"[2]", "invalid length 1, expected struct IconSnapshot with 2 elements"},
        {Snapshot(R"({"id":"i","key":"k","name":"n","path":"p","target_path":"t"})"), "missing field `item_type`"},
        {Snapshot(R"({"key":"k","path":"p","target_path":"t","item_type":"a"})"), "missing field `id`"},
        {Snapshot(R"({"id":"i","key":"k","name":"n","path":"p","targetPath":"t","item_type":"a"})"),
         "missing field `target_path`"},
        {Snapshot(Item(R"(,"key":"again")")), "duplicate field `key`"},
        {Snapshot(Item(R"(,"display_order":-1)")), "invalid value: integer `-1`, expected u64"},
        {Snapshot(Item(R"(,"display_order":1.5)")), "invalid type: floating point `1.5`, expected u64"},
        {Snapshot(Item(R"(,"display_order":1e3)")), "invalid type: floating point `1000.0`, expected u64"},
        {Snapshot(Item(R"(,"automatic_target_icon_cache_version":4294967296)")),
         "invalid value: integer `4294967296`, expected u32"},
        {Snapshot(Item(R"(,"hidden":null)")), "invalid type: unit value, expected a boolean"},
        {Snapshot(Item(R"(,"hidden":0)")), "invalid type: integer `0`, expected a boolean"},
        {Snapshot(Item(R"(,"hidden":"true")")), "invalid type: string \"true\", expected a boolean"},
        {Snapshot(Item(R"(,"launch_arguments":null)")), "invalid type: unit value, expected a string"},
        {Snapshot(Item(R"(,"icons":"x")")), "invalid type: string \"x\", expected struct LegacySnapshotIconPaths"},
        {Snapshot(R"("item")"), "invalid type: string \"item\", expected struct SnapshotIconItem"},
        {"\xEF\xBB\xBF" + Snapshot(""), "expected value"},
    };
    for (const auto& c : cases) {
        const std::string error = TextError<IconSnapshot>(c.text);
        EXPECT_EQ(error.substr(0, c.errorStart.size()), c.errorStart) << c.text;
        EXPECT_NE(error.find(" at line 1 column "), std::string::npos) << error;
    }
}

TEST(IconSnapshotFile, ItemArrayFormNeedsItsRequiredPositions) {
    // Thirteen elements reach `item_type`, the last position that has no default. An array may end
    // there, and the origin then becomes "import" as in the object form.
    const std::string first13 = R"(["i","k",0,"n","p","t","","","","","","","app")";
    const auto read = testing::MustReadText<IconSnapshot>(Snapshot(first13 + "]"));
    EXPECT_EQ(read.icons[0].itemType, "app");
    EXPECT_EQ(read.icons[0].origin, "import");

    // The length in the message is the index of the first required position that was not found,
    // not always the number of elements. `["i","k"]` has two, but `display_order` at index 2 has a
    // default and is passed over, so reading stops at the name, index 3. In the last case 19
    // positions are filled and the twentieth element is too many.
    const struct {
        std::string item;
        std::string error;
    } cases[] = {
        {"[]", "invalid length 0, expected struct SnapshotIconItem with 19 elements"},
        {R"(["i"])", "invalid length 1, expected struct SnapshotIconItem with 19 elements"},
        {R"(["i","k"])", "invalid length 3, expected struct SnapshotIconItem with 19 elements"},
        {R"(["i","k",0,"n"])", "invalid length 4, expected struct SnapshotIconItem with 19 elements"},
        {R"(["i","k",0,"n","p"])", "invalid length 5, expected struct SnapshotIconItem with 19 elements"},
        {R"(["i","k",0,"n","p","t","","","","","",""])",
         "invalid length 12, expected struct SnapshotIconItem with 19 elements"},
        {first13 + R"(,"import",false,"",false,0,null,"extra"])", "trailing characters"},
    };
    for (const auto& c : cases) {
        const std::string error = TextError<IconSnapshot>(Snapshot(c.item));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.item;
    }
}

}  // namespace
}  // namespace pinnacove::records
