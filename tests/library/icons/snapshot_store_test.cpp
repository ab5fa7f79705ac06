/*
 * Checks how a stored snapshot is repaired, read, seeded and replaced. The repair and path rules
 * are called directly on values in memory, while the fixture tests put JSON in the data folder and
 * judge both the result and the files left behind. Injected failures serve two ends: they show
 * that an error leaves the old file in place, and they reveal a write that should not have
 * happened.
 */
#include <gtest/gtest.h>

#include "library/icons/library_fixture.h"
#include "library/icons/snapshot_store.h"

namespace pinnacove::icons::testing {
namespace {

using records::IconSnapshot;
using records::SnapshotIconItem;

SnapshotIconItem Item(const std::string& id, std::uint64_t order) {
    SnapshotIconItem item;
    item.id = id;
    item.displayOrder = order;
    return item;
}

// One stored item with the required fields and whatever else `extra` adds.
std::string J(const std::string& id, int order, const std::string& extra = "") {
    // Whatever is passed as extra lands right after the last field, so it must begin with a comma.
    // The id goes in unescaped.
    return "{\"id\": \"" + id + "\", \"key\": \"k" + id + "\", \"display_order\": " + std::to_string(order) +
           ", \"name\": \"" + id + "\", \"path\": \"\", \"target_path\": \"\", \"item_type\": \"file\"" + extra + "}";
}

std::vector<std::uint64_t> Orders(const IconSnapshot& snapshot) {
    std::vector<std::uint64_t> orders;
    for (const auto& item : snapshot.icons) orders.push_back(item.displayOrder);
    return orders;
}

TEST(RepairSnapshot, DisplayOrdersBecomeUniqueInFileOrder) {
    struct Case {
        std::vector<std::uint64_t> before;
        std::vector<std::uint64_t> after;
        bool changed;
    };
    // Zero counts as unset. In the first case 5 stays, 0 becomes 6, the second 5 becomes 7 because
    // 6 is now taken, and 2 stays because it is nonzero and unused, even though it is lower than
    // its predecessors.
    const Case cases[] = {
        {{5, 0, 5, 2}, {5, 6, 7, 2}, true},
        {{0, 0, 0}, {1, 2, 3}, true},
        {{3, 1, 2}, {3, 1, 2}, false},
        {{}, {}, false},
        {{UINT64_MAX, 0}, {UINT64_MAX, UINT64_MAX}, true},  // saturates rather than wrapping to 0
    };
    for (const Case& c : cases) {
        IconSnapshot snapshot{2, {}};
        for (std::size_t i = 0; i < c.before.size(); ++i)
            snapshot.icons.push_back(Item("i" + std::to_string(i), c.before[i]));
        std::vector<std::string> obsolete;
        EXPECT_EQ(RepairSnapshot(snapshot, obsolete), c.changed);
        EXPECT_EQ(Orders(snapshot), c.after);
        // Repair renumbers but must not sort: each item keeps its position.
        for (std::size_t i = 0; i < snapshot.icons.size(); ++i)
            EXPECT_EQ(snapshot.icons[i].id, "i" + std::to_string(i));
    }
}

TEST(RepairSnapshot, LegacyPathsFoldIntoIconAndTheRestAreObsolete) {
    IconSnapshot snapshot{2, {Item("a", 1), Item("b", 2)}};
    // The fields are master, small, medium and large. With no icon and no master, the first item
    // takes medium over small. The second already has an icon, so its legacy paths replace
    // nothing.
    snapshot.icons[0].icons = records::LegacySnapshotIconPaths{"", "icons/small/a.png", "icons/medium/a.png", ""};
    snapshot.icons[1].icon = "icons/library/b.img";
    snapshot.icons[1].icons = records::LegacySnapshotIconPaths{"icons/library/b.img", "s", "m", "l"};
    std::vector<std::string> obsolete;
    EXPECT_TRUE(RepairSnapshot(snapshot, obsolete));
    EXPECT_EQ(snapshot.icons[0].icon, "icons/medium/a.png");
    EXPECT_EQ(snapshot.icons[1].icon, "icons/library/b.img");
    EXPECT_FALSE(snapshot.icons[0].icons || snapshot.icons[1].icons);
    // Sorted across both items, without empty strings and without paths still in use: the second
    // item's master equals its icon, so listing it would get a live picture deleted.
    EXPECT_EQ(obsolete, (std::vector<std::string>{"icons/small/a.png", "l", "m", "s"}));
}

class SnapshotStoreTest : public LibraryTest {};

TEST_F(SnapshotStoreTest, ReadRewritesOnlyWhatNeedsRepairAndDeletesOnlyInsideTheFolder) {
    WriteFile(Data() / "icons/small/a.png", "small");
    WriteFile(Data() / "icons/medium/a.png", "medium");
    WriteFile(m_app.localAppData() / "outside.png", "user file");
    // Four repairs at once: the old version, the orders 5, 0, 5, 2, and two items with legacy
    // paths. Item a folds medium into its icon and leaves a small path that climbs out of the
    // folder; item b keeps its icon and leaves a master inside it.
    WriteFile(
        LibraryFile(),
        "{\"version\": 1, \"icons\": [" +
            J("a", 5,
              R"(, "icons": {"master": "", "small": "../outside.png", "medium": "icons/medium/a.png", "large": ""})") +
            "," +
            J("b", 0,
              R"(, "icon": "icons/library/b.img", "icons": {"master": "icons/small/a.png", "small": "", "medium": "", "large": ""})") +
            "," + J("c", 5) + "," + J("d", 2) + "]}");
    auto read = ReadIconSnapshot(Context(), IconKind::kLibrary);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(Orders(**read), (std::vector<std::uint64_t>{5, 6, 7, 2}));
    EXPECT_EQ((*read)->version, 2u);
    EXPECT_EQ((*read)->icons[0].icon, "icons/medium/a.png");
    // Obsolete through item b's master path, not through item a, whose small path points outside.
    EXPECT_FALSE(std::filesystem::exists(Data() / "icons/small/a.png"));
    EXPECT_TRUE(std::filesystem::exists(Data() / "icons/medium/a.png"));
    // A stored path that climbs out of the local data folder is never deleted.
    EXPECT_TRUE(std::filesystem::exists(m_app.localAppData() / "outside.png"));
    const std::string written = ReadWhole(LibraryFile());
    // The brace matters: the top-level list is also called "icons" but opens with a bracket.
    EXPECT_EQ(written.find("\"icons\": {"), std::string::npos);
    EXPECT_EQ(written.back(), '}');

    // A current file is not rewritten at all (the failing write would show).
    m_files.FailNth(FileOp::kReplace, 1);
    auto again = ReadIconSnapshot(Context(), IconKind::kLibrary);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(ReadWhole(LibraryFile()), written);
}

TEST_F(SnapshotStoreTest, AFileThatCannotBeReadOrParsedIsNeverTreatedAsAbsent) {
    // Byte FF cannot occur in valid UTF-8, so the second text is refused as unreadable before it
    // counts as a parse error.
    const struct {
        const char* name;
        std::string text;
        const char* prefix;
    } cases[] = {
        {"not json", "{\"version\": 2, \"icons\": [", "Failed to parse icon snapshot JSON: "},
        {"bad utf-8", "{\"version\": 2, \"icons\": [{\"id\": \"\xFF\"}]}", "Failed to read icon snapshot file: "},
    };
    // A usable older file is present on purpose: if a bad library passed for a missing one,
    // loading would seed from this and overwrite it.
    WriteFile(Data() / "icons_snapshot.json", "{\"version\": 2, \"icons\": [" + J("old", 1) + "]}");
    for (const auto& c : cases) {
        WriteFile(LibraryFile(), c.text);
        auto loaded = LoadIconLibrary(Context());
        ASSERT_FALSE(loaded.ok()) << c.name;
        EXPECT_EQ(loaded.error().rfind(c.prefix, 0), 0u) << loaded.error();
        EXPECT_EQ(ReadWhole(LibraryFile()), c.text) << c.name;
        // Creating must fail as well, or the new item would be saved over contents that might
        // still be recovered.
        auto created = CreateIconEntry(Context(), Input("Site", "https://example.com"));
        EXPECT_FALSE(created.ok()) << c.name;
        EXPECT_EQ(ReadWhole(LibraryFile()), c.text) << c.name;
    }
    m_files.FailNth(FileOp::kRead, 1);
    EXPECT_FALSE(LoadIconLibrary(Context()).ok());
}

TEST_F(SnapshotStoreTest, MissingLibraryIsSeededFromTheOlderFilesInOrder) {
    // Seeding takes this file first, sorted by display order, so d2 precedes d1. The second file's
    // c1 follows, and its order 2 becomes 3 in the joint numbering.
    WriteFile(Data() / "icons_snapshot.json", "{\"version\": 2, \"icons\": [" + J("d1", 2) + "," + J("d2", 1) + "]}");
    WriteFile(Data() / "customapp_icons_snapshot.json", "{\"version\": 2, \"icons\": [" + J("c1", 2) + "]}");
    const IconSnapshot library = Library();
    std::vector<std::string> ids;
    for (const auto& item : library.icons) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"d2", "d1", "c1"}));
    EXPECT_EQ(Orders(library), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::exists(Data() / "icons_snapshot.json"));
    EXPECT_TRUE(std::filesystem::exists(LibraryFile()));
}

TEST_F(SnapshotStoreTest, NoFilesAtAllWritesAnEmptyLibrary) {
    EXPECT_TRUE(Library().icons.empty());
    // Pins the exact bytes: two-space indent and no final newline.
    EXPECT_EQ(ReadWhole(LibraryFile()), "{\n  \"version\": 2,\n  \"icons\": []\n}");
}

TEST_F(SnapshotStoreTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
    // Version 1 forces a rewrite on load, which is what brings the injected replace failure into
    // play.
    WriteFile(LibraryFile(), R"({"version": 1, "icons": []})");
    m_files.FailNth(FileOp::kReplace, 1);
    EXPECT_FALSE(LoadIconLibrary(Context()).ok());
    EXPECT_EQ(ReadWhole(LibraryFile()), R"({"version": 1, "icons": []})");
    // One file in the whole folder means no temporary stayed behind.
    EXPECT_EQ(Tree().size(), 1u);

    // The real layer: a target that cannot be replaced (a folder in its place).
    std::filesystem::remove(LibraryFile());
    // The injected failure is already spent, so the next replace reaches the real layer. The
    // folder is not empty, so a file cannot take its place.
    std::filesystem::create_directories(LibraryFile() / "blocker");
    auto written = WriteIconSnapshot(Context(), IconKind::kLibrary, {2, {}});
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.error().rfind("Failed to replace icon snapshot: ", 0), 0u) << written.error();
    std::size_t temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Data())) {
        if (entry.path().extension() == ".tmp") ++temporaries;
    }
    EXPECT_EQ(temporaries, 0u);
}

// Both separators match, but the folder name is case-sensitive: "Medium" is refused.
TEST(IsLegacySizeIconPath, MatchesTheSizeFoldersExactly) {
    EXPECT_TRUE(IsLegacySizeIconPath("icons\\medium\\x.png"));
    EXPECT_TRUE(IsLegacySizeIconPath("icons/small/x.png"));
    EXPECT_FALSE(IsLegacySizeIconPath("icons\\Medium\\x.png"));
    EXPECT_FALSE(IsLegacySizeIconPath("icons/library/x.img"));
}

}  // namespace
}  // namespace pinnacove::icons::testing
