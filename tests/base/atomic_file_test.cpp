/*
 * Checks that replacing a file either installs the complete new text or leaves the old target as
 * it was. The tests work in a throwaway folder and compare file contents and folder listings, so a
 * leftover temporary file shows up. One goes through WriteFileAtomically; the other calls
 * ReplaceFileContents with a chosen temporary path to provoke a collision.
 */
#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/random.h"

namespace pinnacove {
namespace {
namespace fs = std::filesystem;

// The random suffix keeps parallel runs apart, and the folder is removed even when an assertion
// leaves the test early.
struct TempFolder {
    TempFolder() : path(fs::temp_directory_path() / ("pinnacove-atomic-" + RandomHex(8).value())) {
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code form reports failure without throwing, which would be fatal in a
        // destructor.
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no guaranteed order, so names are sorted before comparing.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
    TempFolder temp;
    const fs::path target = temp.path / "nested" / "settings.json";
    // The nested folder does not exist yet; the write has to create it.
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Names(target.parent_path()), std::vector<std::string>{"settings.json"});

    // A non-empty folder at the target path cannot be replaced by a file, which forces the final
    // step to fail.
    fs::create_directories(temp.path / "folder.json" / "inner");
    const Status failed = WriteFileAtomically(temp.path / "folder.json", "text");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("cannot replace `", 0), 0u) << failed.error();
    EXPECT_NE(failed.error().find("(os error "), std::string::npos) << failed.error();
    EXPECT_TRUE(fs::is_directory(temp.path / "folder.json" / "inner"));
    EXPECT_EQ(Names(temp.path), (std::vector<std::string>{"folder.json", "nested"}));
}

TEST(AtomicFile, AnExistingTemporaryFileIsNeitherOverwrittenNorRemoved) {
    TempFolder temp;
    const fs::path target = temp.path / "library.json";
    const fs::path temporary = temp.path / ".library.json.tmp";
    // The result here is the failure, so an empty one means success, the opposite of Status.
    ASSERT_FALSE(ReplaceFileContents(target, temporary, "first"));
    EXPECT_EQ(Read(target), "first");
    EXPECT_FALSE(fs::exists(temporary));

    { std::ofstream(temporary) << "somebody else's"; }
    const auto failure = ReplaceFileContents(target, temporary, "second");
    ASSERT_TRUE(failure);
    // The step shows that the write stopped before touching the target.
    EXPECT_EQ(failure->step, AtomicWriteStep::kCreateTemporary);
    EXPECT_NE(failure->cause.find("(os error "), std::string::npos) << failure->cause;
    EXPECT_EQ(Read(temporary), "somebody else's");
    EXPECT_EQ(Read(target), "first");
}

}  // namespace
}  // namespace pinnacove
