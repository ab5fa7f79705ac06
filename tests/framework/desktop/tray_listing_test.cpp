/*
 * Checks the JSON list of tray icons, both as formatted text and as a file kept up to date.
 * FormatTrayList is tested on plain values; TrayListFile is tested by calling Update and Remove
 * and reading the file back after each step. The `sequence` number serves as a count of writes, so
 * the tests can tell a rewritten file from an untouched one. The tests that write do so in a
 * ScratchFolder, and nothing here needs a real tray icon or window.
 */
#include "framework/desktop/tray_listing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "base/random.h"

namespace pinnacove {
namespace {

using framework::TrayListFile;
using framework::TrayListIcon;
using framework::TrayMenuEntry;
using nlohmann::json;

// Owns a folder under the system's temporary directory for one test. Declare it before the objects
// that use it, so that it is removed after they are gone.
class ScratchFolder {
public:
    ScratchFolder() {
        auto suffix = RandomHex(8);
        // If no random suffix can be had, the fixed "x" is used and the folder name is no longer
        // unique.
        m_path = std::filesystem::temp_directory_path() / ("pinnacove-tray-list-" + (suffix ? *suffix : "x"));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        // A destructor must not throw, so errors while deleting are dropped.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

json ReadJson(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Exceptions are off: text that is not valid JSON comes back as a discarded value.
    return json::parse(text.str(), nullptr, false);
}

// Only the id and the status text vary; the rest is fixed, so tests can compare against literal
// JSON. The status item is disabled and quit is enabled, which covers both values of the flag.
TrayListIcon Icon(std::string id, std::string statusText) {
    TrayListIcon icon;
    icon.id = std::move(id);
    icon.tooltip = "Pinnacove";
    icon.menu = {TrayMenuEntry::Item("tray-status", std::move(statusText), false), TrayMenuEntry::Separator(),
                 TrayMenuEntry::Item("tray-quit", "退出 Pinnacove")};
    icon.iconId = 4;
    // JSON has no hexadecimal, so the expected list shows this as 33040.
    icon.callbackMessage = 0x8110;
    icon.version4 = true;
    return icon;
}

TEST(TrayListTest, ListsEachIconWithItsMenuCommandsAndHowTheShellReachesIt) {
    auto open = Icon("main", "启动台当前: 已隐藏");
    open.menuOpen = true;
    // The icons are passed with "second" ahead of "main", so the order checked below comes from
    // sorting and not from the input.
    const std::string text = framework::FormatTrayList(5, 42, {Icon("second", "x"), open});
    const json listed = json::parse(text);
    EXPECT_EQ(listed["format"], 1);
    EXPECT_EQ(listed["pid"], 42);
    EXPECT_EQ(listed["sequence"], 5);
    ASSERT_EQ(listed["icons"].size(), 2u);
    // Sorted by id, so a reader can find "main" first.
    EXPECT_EQ(listed["icons"][0], json::parse(R"({
        "id":"main","tooltip":"Pinnacove","menuOpen":true,
        "native":{"iconId":4,"callbackMessage":33040,"version4":true},
        "menu":[{"command":1,"id":"tray-status","text":"启动台当前: 已隐藏","enabled":false},
                {"command":2,"separator":true},
                {"command":3,"id":"tray-quit","text":"退出 Pinnacove","enabled":true}]})"));
    EXPECT_EQ(listed["icons"][1]["id"], "second");
}

TEST(TrayListTest, TheFileFollowsUpdatesAndRemovalsWithoutLeavingTemporaryFiles) {
    ScratchFolder folder;
    const auto path = folder.Path() / "tray.json";
    TrayListFile file(path);

    // Update takes a function that yields the icon's state, not the state itself, so the file can
    // decide when to read it.
    file.Update([] { return Icon("main", "Launchpad: hidden"); });
    json listed = ReadJson(path);
    ASSERT_EQ(listed["icons"].size(), 1u);
    EXPECT_EQ(listed["sequence"], 1);
    EXPECT_EQ(listed["icons"][0]["menu"][0]["text"], "Launchpad: hidden");

    // The latest state replaces the icon's entry; it is not listed twice.
    file.Update([] { return Icon("main", "Launchpad: visible"); });
    listed = ReadJson(path);
    ASSERT_EQ(listed["icons"].size(), 1u);
    EXPECT_EQ(listed["sequence"], 2);
    EXPECT_EQ(listed["icons"][0]["menu"][0]["text"], "Launchpad: visible");

    file.Remove("main");
    listed = ReadJson(path);
    EXPECT_EQ(listed["icons"], json::array());
    EXPECT_EQ(listed["sequence"], 3);

    // Removing an icon that is not listed does not rewrite the file.
    file.Remove("main");
    // The sequence would be 4 had the second removal written anything.
    EXPECT_EQ(ReadJson(path)["sequence"], 3);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // Any helper file used while writing would show up in this listing, so the exact match also
    // covers leftovers.
    EXPECT_EQ(names, std::vector<std::string>{"tray.json"});
}

TEST(TrayListTest, ConcurrentChangesLeaveTheLastStateInTheFile) {
    ScratchFolder folder;
    const auto path = folder.Path() / "tray.json";
    TrayListFile file(path);
    std::atomic<int> version{0};
    // Each update reads the icon's state under the file's lock, as TrayIcon does; the last
    // read is the highest number, and the file must show it.
    std::vector<std::thread> writers;
    // Four threads with 25 updates each make 100 updates, so both the last state and the sequence
    // have to end at 100.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                // The counter goes up inside the function. Were it called outside the lock, a
                // thread could read 99, be overtaken by the one with 100, and leave the older
                // state in the file.
                file.Update([&] { return Icon("main", std::to_string(++version)); });
            }
        });
    }
    for (auto& writer : writers) writer.join();
    const json listed = ReadJson(path);
    EXPECT_EQ(listed["icons"][0]["menu"][0]["text"], "100");
    EXPECT_EQ(listed["sequence"], 100);
}

TEST(TrayListTest, AFileThatCannotBeWrittenIsAWarningAndTheListingGoesOn) {
    ScratchFolder folder;
    // The parent is a file: the list cannot be created there.
    const auto blocker = folder.Path() / "blocker";
    // The temporary stream closes at the end of this statement, so the file exists before the list
    // tries to use it as a folder.
    std::ofstream(blocker) << "x";
    TrayListFile file(blocker / "tray.json");
    testing::internal::CaptureStderr();
    // The failure must not throw or end the test: it shows only as the warning captured from
    // stderr.
    file.Update([] { return Icon("main", "a"); });
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("Warning: Failed to write tray list: "), std::string::npos) << warning;
}

TEST(TrayListTest, TheVariableNamesTheFile) {
#ifdef _WIN32
    // Starts without the variable, so a value inherited from the caller's environment cannot
    // decide the first check.
    _putenv_s(framework::kTrayListVariable, "");
#else
    unsetenv(framework::kTrayListVariable);
#endif
    EXPECT_EQ(TrayListFile::FromEnvironment(), nullptr);
#ifdef _WIN32
    _putenv_s(framework::kTrayListVariable, "C:\\lists\\tray.json");
    const std::filesystem::path expected = L"C:\\lists\\tray.json";
#else
    setenv(framework::kTrayListVariable, "/tmp/lists/tray.json", 1);
    const std::filesystem::path expected = "/tmp/lists/tray.json";
#endif
    const auto file = TrayListFile::FromEnvironment();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Path(), expected);
#ifdef _WIN32
    // The environment belongs to the whole process, so the variable is cleared again for the tests
    // that run later.
    _putenv_s(framework::kTrayListVariable, "");
#else
    unsetenv(framework::kTrayListVariable);
#endif
}

}  // namespace
}  // namespace pinnacove
