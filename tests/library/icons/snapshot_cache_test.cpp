// The parsed library kept between reads: whatever happens to the library file, through the
// library's own operations or behind its back, a read through the cache answers what a read
// without one answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/icons/library_fixture.h"
#include "library/icons/snapshot_cache.h"
#include "library/icons/snapshot_store.h"

namespace pinnacove::icons::testing {
namespace {

class SnapshotCacheTest : public LibraryTest {
protected:
    LibraryContext Cached() {
        LibraryContext context = Context();
        context.snapshots = &m_cache;
        return context;
    }

    // Whether the cache holds the library file as it is on disk now.
    bool KeepsCurrentFile() { return m_cache.Find(LibraryFile(), ReadWhole(LibraryFile())).has_value(); }

    void ExpectReadsAgree(const std::string& step) {
        const auto cachedList = GetIcons(Cached(), 72);
        const auto cachedManager = ListIconManagerItems(Cached(), 72).value();
        EXPECT_EQ(cachedList, GetIcons(Context(), 72)) << step;
        EXPECT_EQ(cachedManager, ListIconManagerItems(Context(), 72).value()) << step;
        EXPECT_EQ(GetIcons(Cached(), 72), cachedList) << step << " (second cached read)";
    }

    records::CreateIconEntryInput TextIcon(const std::string& name, const std::string& target,
                                           const std::string& picture) {
        auto input = Input(name, target);
        input.iconSource = "text";
        input.iconText = "A";
        input.generatedIconBase64 = "data:x;base64," + picture;
        return input;
    }

    std::string IdOf(const std::string& name) {
        for (const auto& item : Library().icons)
            if (item.name == name) return item.id;
        ADD_FAILURE() << "no item named " << name;
        return {};
    }

    void ReplaceInLibraryFile(const std::string& from, const std::string& to) {
        std::string text = ReadWhole(LibraryFile());
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteFile(LibraryFile(), text);
    }

    // Deleting with both source settings off never recycles anything.
    struct RefusingRecycler final : SourceRecycler {
        Status Recycle(const std::vector<std::string>& paths) override {
            ADD_FAILURE() << "asked to recycle " << paths.size() << " paths";
            return {};
        }
    } m_recycler;
    SnapshotCache m_cache;
};

TEST_F(SnapshotCacheTest, ListsThroughTheCacheMatchUncachedListsAfterEveryChange) {
    const std::string alpha = MakeTarget("Alpha.exe"), beta = MakeTarget("Beta.exe"), gamma = MakeTarget("Gamma.exe");
    struct Step {
        std::string name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"create", [&] { ASSERT_TRUE(CreateIconEntry(Cached(), TextIcon("Alpha", alpha, "red")).ok()); }},
        {"second create", [&] { ASSERT_TRUE(CreateIconEntry(Cached(), TextIcon("Beta", beta, "red")).ok()); }},
        {"import", [&] { ASSERT_EQ(ImportDroppedPaths(Cached(), {gamma})->importedCount, 1u); }},
        {"edit of the picture",
         [&] {
             records::UpdateIconEntryInput edit;
             static_cast<records::CreateIconEntryInput&>(edit) = TextIcon("Alpha", alpha, "blu");
             edit.id = IdOf("Alpha");
             ASSERT_TRUE(UpdateIconEntry(Cached(), edit).ok());
         }},
        {"hide", [&] { ASSERT_EQ(*SetIconsHidden(Cached(), {IdOf("Beta")}, true), 1u); }},
        {"show", [&] { ASSERT_EQ(*SetIconsHidden(Cached(), {IdOf("Beta")}, false), 1u); }},
        {"delete",
         [&] {
             ASSERT_EQ(*DeleteIcons(
                           Cached(), {IdOf("Alpha")}, [] { return DeleteSourceSettings{}; }, m_recycler),
                       1u);
         }},
        // Behind the library's back: a name of the same length, then a hide, then an order the
        // read must repair (and write back).
        {"outside rename of the same length", [&] { ReplaceInLibraryFile("\"Beta\"", "\"Bete\""); }},
        {"outside hide", [&] { ReplaceInLibraryFile("\"hidden\": false", "\"hidden\": true"); }},
        {"outside order to repair", [&] { ReplaceInLibraryFile("\"display_order\": 3", "\"display_order\": 0"); }},
    };
    for (const Step& step : steps) {
        step.change();
        if (::testing::Test::HasFatalFailure()) return;
        ExpectReadsAgree("after the " + step.name);
        // The library's own writes and every clean read leave the file's contents in the cache.
        EXPECT_TRUE(KeepsCurrentFile()) << step.name;
    }
    const auto manager = ListIconManagerItems(Cached(), 72).value();
    ASSERT_EQ(manager.size(), 2u);
    EXPECT_EQ(manager[0].name, "Bete");
    EXPECT_TRUE(manager[0].hidden);
    EXPECT_EQ(GetIcons(Cached(), 72).size(), 1u);
}

TEST_F(SnapshotCacheTest, AFileThatWentBadOrAwayIsNeverAnsweredFromTheCache) {
    ASSERT_TRUE(CreateIconEntry(Cached(), Input("Alpha", MakeTarget("Alpha.exe"))).ok());
    ASSERT_TRUE(KeepsCurrentFile());
    const std::string good = ReadWhole(LibraryFile());

    // A read that fails is an error, not the kept snapshot.
    m_files.FailNth(FileOp::kRead, 1);
    const auto failed = ReadIconSnapshot(Cached(), IconKind::kLibrary);
    m_files.Heal();
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("Failed to read icon snapshot file"), std::string::npos) << failed.error();

    // Contents that no longer parse give the parse error, and the file is left alone.
    WriteFile(LibraryFile(), good.substr(0, good.size() / 2));
    const auto broken = ReadIconSnapshot(Cached(), IconKind::kLibrary);
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("Failed to parse icon snapshot JSON"), std::string::npos) << broken.error();
    EXPECT_TRUE(GetIcons(Cached(), 72).empty());

    // A removed file is absent; loading seeds an empty library.
    std::filesystem::remove(LibraryFile());
    const auto gone = ReadIconSnapshot(Cached(), IconKind::kLibrary);
    ASSERT_TRUE(gone.ok());
    EXPECT_FALSE(gone->has_value());
    EXPECT_TRUE(GetIcons(Cached(), 72).empty());

    // The good contents again read as they did before.
    WriteFile(LibraryFile(), good);
    const auto again = ReadIconSnapshot(Cached(), IconKind::kLibrary);
    ASSERT_TRUE(again.ok() && again->has_value());
    EXPECT_EQ(**again, **ReadIconSnapshot(Context(), IconKind::kLibrary));
    ASSERT_EQ((*again)->icons.size(), 1u);
}

TEST_F(SnapshotCacheTest, ChangingWhatAReadGaveLeavesTheKeptSnapshotAlone) {
    ASSERT_TRUE(CreateIconEntry(Cached(), Input("Alpha", MakeTarget("Alpha.exe"))).ok());
    auto first = LoadIconLibrary(Cached());
    ASSERT_TRUE(first.ok());
    first->icons.at(0).name = "changed in memory";
    first->icons.clear();
    const auto second = LoadIconLibrary(Cached());
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second->icons.size(), 1u);
    EXPECT_EQ(second->icons[0].name, "Alpha");
}

TEST_F(SnapshotCacheTest, AWriteThatAReadWouldRepairIsNotKeptAsWritten) {
    // Written with a repeated order and an old version: a read must still repair it.
    records::IconSnapshot snapshot;
    snapshot.version = 1;
    for (const char* id : {"a", "b"}) {
        records::SnapshotIconItem item;
        item.id = id;
        item.displayOrder = 3;
        snapshot.icons.push_back(item);
    }
    ASSERT_TRUE(WriteIconSnapshot(Cached(), IconKind::kLibrary, snapshot).ok());
    EXPECT_FALSE(KeepsCurrentFile());
    const auto read = LoadIconLibrary(Cached());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->version, kSnapshotVersion);
    ASSERT_EQ(read->icons.size(), 2u);
    EXPECT_EQ(read->icons[0].displayOrder, 3u);
    EXPECT_EQ(read->icons[1].displayOrder, 4u);
    EXPECT_TRUE(KeepsCurrentFile());  // the repair's own write
    EXPECT_EQ(*read, *LoadIconLibrary(Context()));
}

}  // namespace
}  // namespace pinnacove::icons::testing
