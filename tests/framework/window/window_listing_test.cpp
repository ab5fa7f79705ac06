/*
 * Tests the JSON list of windows: its text, the file that successive writes replace, the error
 * from a failed write and the path taken from an environment variable. Tests that write keep their
 * file in a scratch folder, declared first so that it is destroyed last. The environment variable
 * is shared by the whole process, so the last test sets it before each check and clears it at the
 * end.
 */
#include "framework/window/window_listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/random.h"

namespace pinnacove {
namespace {

using framework::WindowListEntry;
using framework::WindowListFile;
using nlohmann::json;

class ScratchFolder {
public:
    ScratchFolder() {
        auto suffix = RandomHex(8);
        // Without a random suffix the name ends in "x", and create_directories accepts a folder
        // that already exists.
        m_path = std::filesystem::temp_directory_path() / ("pinnacove-window-list-" + (suffix ? *suffix : "x"));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program.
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
    // With exceptions turned off, a missing or broken file gives a discarded value instead of a
    // throw.
    return json::parse(text.str(), nullptr, false);
}

void SetVariable(const char* value) {
#ifdef _WIN32
    // On Windows an empty value removes the variable, so null and "" have the same effect here;
    // elsewhere "" leaves it set but empty.
    _putenv_s(framework::kWindowListVariable, value ? value : "");
#else
    if (value) {
        setenv(framework::kWindowListVariable, value, 1);
    } else {
        unsetenv(framework::kWindowListVariable);
    }
#endif
}

TEST(WindowListTest, ListsTheWindowsSortedByLabelWithTheirState) {
    const std::string text = framework::FormatWindowList(
        3, 77,
        {{"settings", "http://127.0.0.1:1/w/b/index.html?page=settings", false, true, false, false},
         {"main", "http://127.0.0.1:1/w/a/index.html", true, false, true, true}});
    // Comparing parsed values ignores spacing and key order but not array order, so "settings",
    // passed first, must come out second.
    EXPECT_EQ(json::parse(text), json::parse(R"({"format":1,"pid":77,"sequence":3,"windows":[
        {"label":"main","page":"http://127.0.0.1:1/w/a/index.html","visible":true,"minimized":false,
         "focused":true,"pageConnected":true},
        {"label":"settings","page":"http://127.0.0.1:1/w/b/index.html?page=settings","visible":false,
         "minimized":true,"focused":false,"pageConnected":false}]})"));
}

TEST(WindowListTest, EveryWriteReplacesTheFileWithTheNextSequence) {
    ScratchFolder folder;
    WindowListFile file(folder.Path() / "windows.json");
    ASSERT_TRUE(file.Write({{"main", "p", false, false, false, false}}));
    EXPECT_EQ(ReadJson(file.Path())["sequence"], 1);
    ASSERT_TRUE(file.Write({}));
    const json second = ReadJson(file.Path());
    EXPECT_EQ(second["sequence"], 2);
    EXPECT_EQ(second["windows"], json::array());
    // Only the list is left in the folder: the file it was written to first was renamed.
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::filesystem::path>{"windows.json"});
}

TEST(WindowListTest, AFileThatCannotBeWrittenGivesAnError) {
    ScratchFolder folder;
    // The parent folder is not created, which makes the write fail.
    WindowListFile file(folder.Path() / "missing-folder" / "windows.json");
    auto written = file.Write({});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("Failed to write window list"), std::string::npos) << written.error();
}

TEST(WindowListTest, TheFileIsNamedByTheEnvironment) {
    SetVariable(nullptr);
    EXPECT_FALSE(WindowListFile::FromEnvironment());
    SetVariable("");
    EXPECT_FALSE(WindowListFile::FromEnvironment());
    SetVariable("windows.json");
    auto file = WindowListFile::FromEnvironment();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Path(), std::filesystem::path("windows.json"));
    SetVariable(nullptr);
}

}  // namespace
}  // namespace pinnacove
