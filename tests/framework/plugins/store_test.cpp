#include "framework/plugins/store.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "plugin_fakes.h"

namespace pinnacove {
namespace {

namespace fs = std::filesystem;
using framework::Store;
using framework::StoreChange;
using framework::StoreCollection;
using framework::StoreOptions;
using nlohmann::json;
using plugintest::FolderNames;
using plugintest::ReadFile;
using plugintest::WriteFile;
using namespace std::chrono_literals;

// A collection over a temporary folder with a hand-driven timer and clock; it records every
// change the stores report. Everything runs on the test's thread unless a test starts more.
struct StoreFixture {
    plugintest::TempFolder temp;
    std::shared_ptr<plugintest::ManualScheduler> scheduler = std::make_shared<plugintest::ManualScheduler>();
    plugintest::FakeClock clock{plugintest::LocalInstant(2024, 3, 5, 7, 8, 9)};
    std::vector<StoreChange> changes;
    std::unique_ptr<StoreCollection> stores;

    StoreFixture() {
        stores =
            std::make_unique<StoreCollection>(framework::StoreCollectionOptions{temp.path(), scheduler, clock.Clock()});
        stores->SetChangeListener([this](const StoreChange& change) { changes.push_back(change); });
    }
    std::shared_ptr<Store> Open(std::string_view name, const StoreOptions& options = {}) {
        auto store = stores->Open(name, options);
        EXPECT_TRUE(store) << store.error();
        return store ? *store : nullptr;
    }
    fs::path File(const char* name) const { return temp.path() / name; }
};

TEST(StoreCollection, HandsOutOneStorePerFile) {
    StoreFixture f;
    const auto settings = f.Open("settings.json");
    EXPECT_EQ(f.Open("./settings.json"), settings);
    EXPECT_EQ(f.stores->Find("settings.json"), settings);
    EXPECT_EQ(f.stores->FindById(settings->Id()), settings);
    EXPECT_EQ(f.Open("sub\\names.json"), f.Open("sub/./names.json"));
    EXPECT_NE(f.Open("customNames.json"), settings);
    EXPECT_EQ(f.stores->Find("never-opened.json"), nullptr);
    EXPECT_EQ(settings->File(), f.File("settings.json"));
}

TEST(StoreCollection, RefusesNamesOutsideTheDataFolder) {
    StoreFixture f;
    for (const char* name : {"", "/etc/settings.json", "C:/settings.json", "../settings.json", "a/../../b.json",
                             "folder/", "\\\\server\\share\\x.json"}) {
        auto store = f.stores->Open(name);
        ASSERT_FALSE(store) << name;
        EXPECT_EQ(store.error().rfind("Failed to open store `", 0), 0u) << store.error();
    }
    StoreCollection unbound(framework::StoreCollectionOptions{{}, f.scheduler, {}});
    auto store = unbound.Open("settings.json");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), "Failed to open store `settings.json`: the data folder is not known");
}

TEST(Store, WritesMembersOrderedByKey) {
    StoreFixture f;
    const auto store = f.Open("settings.json");
    store->Set("windowMode", "medium");
    store->Set("language", "en");
    store->Set("Zoom", json{{"b", 1}, {"a", 2}});
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadFile(f.File("settings.json")),
              "{\n  \"Zoom\": {\n    \"a\": 2,\n    \"b\": 1\n  },\n  \"language\": \"en\",\n"
              "  \"windowMode\": \"medium\"\n}\n");
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"Zoom", "language", "windowMode"}));
}

TEST(Store, ReadsTheFileOnFirstUse) {
    StoreFixture f;
    const auto store = f.Open("settings.json", StoreOptions{json{{"language", "zh"}, {"dockEnabled", true}}});
    // Written after opening but before the first use: the store must see it.
    WriteFile(f.File("settings.json"), R"({"language": "en", "iconSize": "large"})");
    EXPECT_EQ(store->Get("language"), json("en"));
    EXPECT_EQ(store->Snapshot(), (json{{"dockEnabled", true}, {"iconSize", "large"}, {"language", "en"}}));
    store->Reset();
    EXPECT_EQ(store->Snapshot(), (json{{"dockEnabled", true}, {"language", "zh"}}));
}

TEST(Store, SavesOnceTheChangesHaveSettled) {
    StoreFixture f;
    const auto store = f.Open("settings.json");
    store->Set("a", 1);
    f.scheduler->Advance(99ms);
    EXPECT_FALSE(fs::exists(f.File("settings.json")));
    store->Set("b", 2);  // restarts the delay
    f.scheduler->Advance(99ms);
    EXPECT_FALSE(fs::exists(f.File("settings.json")));
    EXPECT_TRUE(store->HasUnsavedChanges());
    f.scheduler->Advance(1ms);
    EXPECT_EQ(json::parse(ReadFile(f.File("settings.json"))), (json{{"a", 1}, {"b", 2}}));
    EXPECT_FALSE(store->HasUnsavedChanges());
    EXPECT_EQ(f.scheduler->Pending(), 0u);
}

TEST(Store, AStoreWithoutAutomaticSavesWaitsForSave) {
    StoreFixture f;
    StoreOptions manual;
    manual.autoSave.reset();
    const auto store = f.Open("manual.json", manual);
    store->Set("a", 1);
    f.scheduler->Advance(10s);
    ASSERT_TRUE(f.stores->SaveAll());
    EXPECT_FALSE(fs::exists(f.File("manual.json")));
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(json::parse(ReadFile(f.File("manual.json"))), (json{{"a", 1}}));
}

TEST(StoreCollection, SaveAllFlushesWhatTheTimerHasNotWrittenYet) {
    StoreFixture f;
    f.Open("settings.json")->Set("language", "en");
    f.Open("customNames.json")->Set("customNames", json::object());
    f.Open("untouched.json")->Get("x");
    ASSERT_TRUE(f.stores->SaveAll());
    EXPECT_EQ(FolderNames(f.temp.path()), (std::vector<std::string>{"customNames.json", "settings.json"}));
    EXPECT_EQ(json::parse(ReadFile(f.File("settings.json"))), (json{{"language", "en"}}));
}

TEST(StoreCollection, DestructionFlushesUnsavedStores) {
    plugintest::TempFolder temp;
    {
        StoreCollection stores(framework::StoreCollectionOptions{temp.path(), nullptr, {}});
        auto store = stores.Open("settings.json");
        ASSERT_TRUE(store);
        (*store)->Set("language", "en");
    }
    EXPECT_EQ(json::parse(ReadFile(temp.path() / "settings.json")), (json{{"language", "en"}}));
}

TEST(Store, AnUnreadableFileCountsAsEmptyAndIsMovedAsideBeforeItIsReplaced) {
    struct Case {
        std::string contents;
        bool unreadable;
    };
    const Case cases[] = {
        {"{\"language\": \"en\",", true},
        // Deeper than any page can store: it would take a thread's stack to copy or write.
        {"{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}", true},
        {"[1, 2]", true},
        {"\"settings\"", true},
        {"\xff\xfe{}", true},
        {"", false},
        {" \r\n", false},
    };
    for (const auto& c : cases) {
        plugintest::WarningCapture warnings;
        StoreFixture f;
        WriteFile(f.File("settings.json"), c.contents);
        const auto store = f.Open("settings.json");
        EXPECT_EQ(store->Length(), 0u) << c.contents;
        EXPECT_EQ(ReadFile(f.File("settings.json")), c.contents) << "untouched until a save";
        store->Set("language", "zh");
        f.scheduler->Advance(100ms);

        EXPECT_EQ(json::parse(ReadFile(f.File("settings.json"))), (json{{"language", "zh"}}));
        const auto lines = warnings.lines();
        if (c.unreadable) {
            EXPECT_EQ(FolderNames(f.temp.path()),
                      (std::vector<std::string>{"settings.json", "settings.json.corrupt-20240305-070809"}));
            EXPECT_EQ(ReadFile(f.File("settings.json.corrupt-20240305-070809")), c.contents);
            ASSERT_EQ(lines.size(), 2u) << c.contents;
            EXPECT_EQ(lines[0].rfind("Warning: Failed to read store `settings.json`: ", 0), 0u) << lines[0];
            EXPECT_EQ(lines[1].rfind("Warning: Failed to keep store `settings.json` in place: ", 0), 0u) << lines[1];
        } else {
            EXPECT_EQ(FolderNames(f.temp.path()), std::vector<std::string>{"settings.json"});
            EXPECT_TRUE(lines.empty()) << c.contents;
        }
    }
}

TEST(Store, AFileThatCannotBeMovedAsideIsNeverOverwritten) {
    plugintest::WarningCapture warnings;  // outlives the collection's flush at destruction
    StoreFixture f;
    WriteFile(f.File("settings.json"), "not json");
    // Every name the store may pick for the aside copy is taken by a folder, so the move fails.
    for (int i = 0; i < 1000; ++i) {
        std::string name = "settings.json.corrupt-20240305-070809";
        if (i > 0) name.append("-").append(std::to_string(i));
        fs::create_directories(f.temp.path() / name);
    }
    const auto store = f.Open("settings.json");
    store->Set("language", "zh");
    const Status saved = store->Save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().rfind("Failed to save store `settings.json`: the unreadable file cannot be moved", 0), 0u)
        << saved.error();
    EXPECT_EQ(ReadFile(f.File("settings.json")), "not json");
    EXPECT_TRUE(store->HasUnsavedChanges());
}

TEST(Store, AFailedSaveKeepsTheChangesUnsaved) {
    plugintest::WarningCapture warnings;  // outlives the collection's flush at destruction
    StoreFixture f;
    const auto store = f.Open("settings.json");
    store->Load();
    fs::create_directories(f.File("settings.json") / "inner");  // the file's place is taken
    store->Set("language", "en");
    f.scheduler->Advance(100ms);
    EXPECT_TRUE(store->HasUnsavedChanges());
    const auto lines = warnings.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Warning: Failed to save store `settings.json`: cannot replace ", 0), 0u) << lines[0];

    fs::remove_all(f.File("settings.json"));
    ASSERT_TRUE(f.stores->SaveAll());
    EXPECT_FALSE(store->HasUnsavedChanges());
    EXPECT_EQ(json::parse(ReadFile(f.File("settings.json"))), (json{{"language", "en"}}));
}

TEST(Store, ReadersNeverSeeAHalfWrittenFile) {
    StoreFixture f;
    const auto store = f.Open("settings.json");
    const std::string big(256 * 1024, 'b');
    store->Set("launchpadBackgroundImage", big);
    ASSERT_TRUE(store->Save());

    std::atomic<bool> done{false};
    std::atomic<int> broken{0};
    std::thread reader([&] {
        while (!done) {
            const std::string text = ReadFile(f.File("settings.json"));
            if (text.empty()) continue;  // on Windows an open can lose the race with the rename
            const json parsed = json::parse(text, nullptr, false);
            if (!parsed.is_object() || !parsed.contains("launchpadBackgroundImage")) ++broken;
        }
    });
    for (int round = 0; round < 100; ++round) {
        store->Set("round", round);
        store->Set("launchpadBackgroundImage", big + std::to_string(round));
        // On Windows a reader holding the file can make one replace fail; that is allowed.
        (void)store->Save();
    }
    done = true;
    reader.join();
    EXPECT_EQ(broken.load(), 0);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(FolderNames(f.temp.path()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(json::parse(ReadFile(f.File("settings.json")))["round"], 99);
}

TEST(Store, ReportsEachChangedKeyOnce) {
    StoreFixture f;
    const auto store = f.Open("settings.json", StoreOptions{json{{"language", "zh"}}});
    store->Set("language", "zh");  // unchanged: no event
    store->Set("themeMode", "dark");
    store->Set("themeMode", "dark");
    EXPECT_TRUE(store->Delete("themeMode"));
    EXPECT_FALSE(store->Delete("themeMode"));
    store->Set("iconSize", "large");
    store->Clear();
    const auto id = store->Id();
    const std::vector<std::tuple<std::string, json, bool>> expected = {
        {"themeMode", "dark", true},  {"themeMode", nullptr, false}, {"iconSize", "large", true},
        {"iconSize", nullptr, false}, {"language", nullptr, false},
    };
    ASSERT_EQ(f.changes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [key, value, exists] = expected[i];
        EXPECT_EQ(f.changes[i].storeId, id);
        EXPECT_EQ(f.changes[i].path, "settings.json");
        EXPECT_EQ(f.changes[i].key, key) << i;
        EXPECT_EQ(f.changes[i].value, value) << i;
        EXPECT_EQ(f.changes[i].exists, exists) << i;
    }
}

TEST(Store, ReloadTakesTheFileAndReportsWhatDiffers) {
    StoreFixture f;
    const auto store = f.Open("search-shortcut-usage.json");
    const Status missing = store->Reload();
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("os error 2"), std::string::npos) << missing.error();

    store->Set("state", json{{"version", 1}});
    store->Set("other", 1);
    f.changes.clear();
    WriteFile(f.File("search-shortcut-usage.json"), R"({"state": {"version": 1}, "added": true})");
    ASSERT_TRUE(store->Reload());
    EXPECT_EQ(store->Snapshot(), (json{{"added", true}, {"state", {{"version", 1}}}}));
    ASSERT_EQ(f.changes.size(), 2u);
    EXPECT_EQ(f.changes[0].key, "added");
    EXPECT_EQ(f.changes[1].key, "other");
    EXPECT_FALSE(f.changes[1].exists);
    // The dropped changes are not written back later.
    EXPECT_FALSE(store->HasUnsavedChanges());
    f.scheduler->Advance(1s);
    EXPECT_EQ(json::parse(ReadFile(f.File("search-shortcut-usage.json"))),
              (json{{"added", true}, {"state", {{"version", 1}}}}));

    WriteFile(f.File("search-shortcut-usage.json"), "{broken");
    const Status corrupt = store->Reload();
    ASSERT_FALSE(corrupt);
    EXPECT_EQ(corrupt.error().rfind("Failed to reload store `search-shortcut-usage.json`: ", 0), 0u);
    EXPECT_EQ(store->Length(), 2u) << "values stay";
}

TEST(TimerThread, RunsTasksByDeadlineAndSkipsCancelledOnes) {
    framework::TimerThread timer;
    std::mutex mutex;
    std::vector<std::string> ran;
    std::promise<void> last;
    const auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        };
    };
    timer.After(30ms, record("third"));
    timer.After(10ms, record("first"));
    const auto cancelled = timer.After(20ms, record("cancelled"));
    timer.After(15ms, record("second"));
    timer.Cancel(cancelled);
    timer.After(40ms, [&] { last.set_value(); });
    ASSERT_EQ(last.get_future().wait_for(10s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
}

}  // namespace
}  // namespace pinnacove
