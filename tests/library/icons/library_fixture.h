/*
 * Sets up the folders, fakes and context that the library tests share. A test writes files with
 * the helpers, runs a library operation on Context(), then compares what the operation returned or
 * what is left on disk. Each context is built anew but refers to the same platform and file layer,
 * so a failure armed on those members reaches the next operation.
 */
#pragma once
// A temporary local data folder with a library context over the fake platform and the faulty
// file layer, plus helpers to write targets and to photograph the whole folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "library/icons/icon_library.h"
#include "library/icons/library_fakes.h"
#include "records/snapshot_records.h"
#include "support/test_app.h"

namespace pinnacove::icons::testing {

class LibraryTest : public ::testing::Test {
protected:
    LibraryTest() : m_platform(m_app.dataDir()) {
        std::filesystem::create_directories(m_app.dataDir());
        std::filesystem::create_directories(Targets());
    }

    LibraryContext Context() { return LibraryContext{m_app.handle(), m_app.dataDir(), m_platform, m_files}; }
    std::filesystem::path Data() const { return m_app.dataDir(); }
    // Lies outside Data(), so targets do not show up in Tree().
    std::filesystem::path Targets() const { return m_app.localAppData() / "targets"; }
    std::filesystem::path LibraryFile() const { return Data() / "icon_library_snapshot.json"; }

    std::string MakeTarget(const std::string& relative, const std::string& contents = "x") {
        const auto path = Targets() / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the contents are written
        // out before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so check existence separately where
    // that matters.
    static std::string ReadWhole(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every file under the local data folder with its contents.
    std::map<std::string, std::string> Tree() const {
        // Keyed by relative path and sorted, so two trees compare directly. Empty folders leave no
        // trace in it.
        std::map<std::string, std::string> tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Data())) {
            if (entry.is_regular_file())
                tree[entry.path().lexically_relative(Data()).string()] = ReadWhole(entry.path());
        }
        return tree;
    }

    // Loading can itself write, by seeding or repairing the library file. A failed load is
    // recorded without stopping the test, which goes on with an empty snapshot.
    records::IconSnapshot Library() {
        auto loaded = LoadIconLibrary(Context());
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
        return loaded.ok() ? *loaded : records::IconSnapshot{};
    }

    records::CreateIconEntryInput Input(const std::string& name, const std::string& target) {
        records::CreateIconEntryInput input;
        input.displayName = name;
        input.targetPath = target;
        return input;
    }

    // Must stay declared before m_platform, whose construction asks it for the data folder.
    pinnacove::testing::TestApp m_app;
    FakePlatform m_platform;
    FaultyFiles m_files;
};

}  // namespace pinnacove::icons::testing
