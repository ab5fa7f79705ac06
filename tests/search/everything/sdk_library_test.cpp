#include "search/everything/sdk_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "base/paths.h"
#include "support/test_app.h"

namespace pinnacove::search {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

fs::path SdkDir(const fs::path& base) {
    return base / "resources" / "everything" / "Everything-SDK" / "dll";
}

TEST(EverythingSdkPrepare, NoShippedFolderListsEveryTriedPath) {
    testing::TempDir dir;
    const SdkLocations locations{dir.path() / "resolved", dir.path() / "app", dir.path() / "dev"};
    auto prepared = PrepareEverythingSdk(locations, dir.path() / "data");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(),
              "Failed to locate packaged Everything SDK resources. Tried: " + PathToUtf8(dir.path() / "resolved") +
                  " | " + PathToUtf8(SdkDir(dir.path() / "app")) + " | " + PathToUtf8(SdkDir(dir.path() / "dev")));
    // Bases that cannot be determined are left out; the development folder is always there.
    auto devOnly = PrepareEverythingSdk(SdkLocations{std::nullopt, std::nullopt, dir.path() / "dev"}, dir.path());
    ASSERT_FALSE(devOnly);
    EXPECT_EQ(devOnly.error(),
              "Failed to locate packaged Everything SDK resources. Tried: " + PathToUtf8(SdkDir(dir.path() / "dev")));
}

TEST(EverythingSdkPrepare, FolderWithoutTheLibraryCopiesNothing) {
    testing::TempDir dir;
    fs::create_directories(SdkDir(dir.path() / "app"));
    auto prepared =
        PrepareEverythingSdk(SdkLocations{std::nullopt, dir.path() / "app", dir.path() / "dev"}, dir.path() / "data");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(),
              "Everything SDK DLL is missing: " + PathToUtf8(SdkDir(dir.path() / "app") / "Everything64.dll"));
    EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

TEST(EverythingSdkPrepare, CopiesOnlyWhenLengthDiffersOrTargetIsOlder) {
    testing::TempDir dir;
    const fs::path source = SdkDir(dir.path() / "dev") / "Everything64.dll";
    const fs::path target = dir.path() / "data" / "everything-sdk" / "Everything64.dll";
    const SdkLocations locations{std::nullopt, dir.path() / "app", dir.path() / "dev"};
    WriteFile(source, "library-v1");

    auto first = PrepareEverythingSdk(locations, dir.path() / "data");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, target);
    EXPECT_EQ(ReadAll(target), "library-v1");

    // Same length, target not older: kept.
    WriteFile(target, "library-XX");
    fs::last_write_time(target, fs::last_write_time(source) + std::chrono::hours(1));
    ASSERT_TRUE(PrepareEverythingSdk(locations, dir.path() / "data"));
    EXPECT_EQ(ReadAll(target), "library-XX");

    // Same length, target older: copied.
    fs::last_write_time(target, fs::last_write_time(source) - std::chrono::hours(1));
    ASSERT_TRUE(PrepareEverythingSdk(locations, dir.path() / "data"));
    EXPECT_EQ(ReadAll(target), "library-v1");

    // Another length: copied even when the target is newer.
    WriteFile(target, "short");
    fs::last_write_time(target, fs::last_write_time(source) + std::chrono::hours(1));
    ASSERT_TRUE(PrepareEverythingSdk(locations, dir.path() / "data"));
    EXPECT_EQ(ReadAll(target), "library-v1");
}

TEST(EverythingSdkPrepare, LocalDataFailureIsPassedOn) {
    testing::TempDir dir;
    WriteFile(SdkDir(dir.path() / "dev") / "Everything64.dll", "x");
    auto prepared = PrepareEverythingSdk(SdkLocations{std::nullopt, std::nullopt, dir.path() / "dev"},
                                         Err("Failed to resolve app local data directory: gone"));
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "Failed to resolve app local data directory: gone");
}

// The engine's state as the status query sees it, through a fake table.
struct StatusFake {
    std::uint32_t major = 1;
    bool loaded = true;
    std::vector<std::uint32_t> errors;  // answers of GetLastError, in turn
    std::size_t next = 0;
    int unloads = 0;
};
StatusFake g_status;

SdkLoader FakeStatusLoader() {
    return [](const std::string&) -> Result<EverythingSdkApi> {
        EverythingSdkFunctions fn;
        fn.GetMajorVersion = [] { return g_status.major; };
        fn.IsDBLoaded = []() -> SdkBool { return g_status.loaded ? 1 : 0; };
        fn.GetLastError = [] { return g_status.next < g_status.errors.size() ? g_status.errors[g_status.next++] : 0u; };
        return EverythingSdkApi(fn, [] { ++g_status.unloads; });
    };
}

TEST(EverythingStatusQuery, Table) {
    struct Case {
        std::uint32_t major;
        bool loaded;
        std::vector<std::uint32_t> errors;
        std::optional<EverythingStatus> status;
        const char* error;
    } cases[] = {
        {1, true, {0, 0}, EverythingStatus{true, true}, ""},
        {1, false, {0, 0}, EverythingStatus{true, false}, ""},  // index still loading
        {1, false, {0, 2}, EverythingStatus{false, false}, ""},
        {1, false, {0, 5}, std::nullopt, "Everything database status query failed (code=5): Invalid query parameters"},
        {0, false, {2}, EverythingStatus{false, false}, ""},  // not running
        {0, false, {0}, EverythingStatus{false, false}, ""},
        {0,
         false,
         {3},
         std::nullopt,
         "Everything status query failed (code=3): Failed to register search query window class"},
        {0, false, {9}, std::nullopt, "Everything status query failed (code=9): Unknown Everything IPC error"},
    };
    for (const auto& c : cases) {
        g_status = StatusFake{c.major, c.loaded, c.errors};
        std::vector<std::string> lines;
        auto status = QueryEverythingStatus(FakeStatusLoader(), "sdk.dll",
                                            [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(g_status.unloads, 1);
        if (c.status) {
            ASSERT_TRUE(status) << status.error();
            EXPECT_EQ(*status, *c.status);
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error(), c.error);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "ipc inspect: major_version=" + std::to_string(c.major) +
                                " error_code=" + std::to_string(c.errors[0]));
        EXPECT_EQ(lines.size(), c.major != 0 ? 2u : 1u);
    }
}

TEST(EverythingStatusQuery, LoadFailureIsReturnedUnchanged) {
    auto status = QueryEverythingStatus(
        [](const std::string&) -> Result<EverythingSdkApi> { return Err("Failed to load Everything DLL x: gone"); },
        "x", [](std::string_view) {});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Failed to load Everything DLL x: gone");
}

}  // namespace
}  // namespace pinnacove::search
