#include "search/everything/debug_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_app.h"

namespace pinnacove::search {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteBytes(const fs::path& path, std::size_t size, char fill) {
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

struct Capture {
    fs::path folder;
    std::int64_t millis = 1700000000123;
    std::vector<std::string> errLines;
    SearchDebugSink Sink() {
        return SearchDebugSink{
            .folder = [this]() -> Result<fs::path> { return folder; },
            .unixMillis = [this] { return millis; },
            .standardError = [this](std::string_view line) { errLines.emplace_back(line); },
        };
    }
};

TEST(SearchDebugLog, WritesStampedLineAndStandardErrorLine) {
    testing::TempDir dir;
    Capture capture{dir.path() / "data"};
    LogSearchDebugTo(capture.Sink(), "ipc worker ready");
    capture.millis = 0;  // a clock before 1970 is written as 0
    LogSearchDebugTo(capture.Sink(), "second");
    EXPECT_EQ(ReadAll(capture.folder / "search-debug.log"), "[1700000000123] ipc worker ready\n[0] second\n");
    ASSERT_EQ(capture.errLines.size(), 2u);
    EXPECT_EQ(capture.errLines[0], "[search-debug] ipc worker ready\n");
}

TEST(SearchDebugLog, RotatesOnlyOnceTheLimitIsReached) {
    testing::TempDir dir;
    Capture capture{dir.path()};
    const fs::path current = dir.path() / "search-debug.log";
    WriteBytes(current, kSearchDebugLogRotateBytes - 1, 'a');
    LogSearchDebugTo(capture.Sink(), "x");
    EXPECT_FALSE(fs::exists(dir.path() / "search-debug.log.1"));
    EXPECT_GT(fs::file_size(current), kSearchDebugLogRotateBytes);

    LogSearchDebugTo(capture.Sink(), "after");
    EXPECT_EQ(ReadAll(current), "[1700000000123] after\n");
    EXPECT_EQ(fs::file_size(dir.path() / "search-debug.log.1"), kSearchDebugLogRotateBytes - 1 + 18);
}

TEST(SearchDebugLog, RotationShiftsOlderFilesAndKeepsThree) {
    testing::TempDir dir;
    Capture capture{dir.path()};
    const auto numbered = [&](int n) { return dir.path() / ("search-debug.log." + std::to_string(n)); };
    WriteBytes(dir.path() / "search-debug.log", kSearchDebugLogRotateBytes, 'c');
    WriteBytes(numbered(1), 11, '1');
    WriteBytes(numbered(2), 22, '2');
    LogSearchDebugTo(capture.Sink(), "new");
    EXPECT_EQ(ReadAll(numbered(3)), std::string(22, '2'));
    EXPECT_EQ(ReadAll(numbered(2)), std::string(11, '1'));
    EXPECT_EQ(fs::file_size(numbered(1)), kSearchDebugLogRotateBytes);
    EXPECT_EQ(ReadAll(dir.path() / "search-debug.log"), "[1700000000123] new\n");

    // A full set: the oldest is dropped.
    WriteBytes(dir.path() / "search-debug.log", kSearchDebugLogRotateBytes, 'd');
    LogSearchDebugTo(capture.Sink(), "again");
    EXPECT_EQ(ReadAll(numbered(3)), std::string(11, '1'));
    EXPECT_FALSE(fs::exists(numbered(4)));
}

TEST(SearchDebugLog, UnavailableFolderWritesOnlyStandardError) {
    testing::TempDir dir;
    std::vector<std::string> errLines;
    const SearchDebugSink sink{
        .folder = []() -> Result<fs::path> { return Err("Failed to resolve app local data directory: none"); },
        .unixMillis = [] { return std::int64_t{5}; },
        .standardError = [&](std::string_view line) { errLines.emplace_back(line); },
    };
    LogSearchDebugTo(sink, "lost");
    ASSERT_EQ(errLines.size(), 1u);
    EXPECT_EQ(errLines[0], "[search-debug] lost\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SearchDebugLog, AppHandleWritesUnderTheLocalDataFolder) {
    testing::TestApp app;
    LogSearchDebug(app.handle(), "through the app");
    const std::string text = ReadAll(app.dataDir() / "search-debug.log");
    EXPECT_EQ(text.front(), '[');
    EXPECT_NE(text.find("] through the app\n"), std::string::npos);
}

}  // namespace
}  // namespace pinnacove::search
