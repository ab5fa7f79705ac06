/*
 * Builds loggers on a temporary folder and a clock moved by hand, writes records through them,
 * then compares the log files and the console text byte by byte. Since the fixture supplies the
 * clock, time stamps and the names of rotated files are fixed values the tests can spell out. The
 * last two tests go through the process-wide logger instead: they install one and take it out
 * again before the fixture, which its console callback points into, is destroyed.
 */
#include "framework/plugins/log.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/warning.h"
#include "plugin_fakes.h"

namespace pinnacove {
namespace {

using framework::Logger;
using framework::LoggerOptions;
using framework::LogLevel;
using plugintest::FakeClock;
using plugintest::FolderNames;
using plugintest::LocalInstant;
using plugintest::ReadFile;
using plugintest::TempFolder;

// A temporary log folder, a clock standing at 2024-03-05 07:08:09 local time and the
// console lines, for loggers built on the test's thread.
struct LoggerFixture {
    TempFolder temp;
    FakeClock clock{LocalInstant(2024, 3, 5, 7, 8, 9)};
    std::mutex consoleMutex;
    std::string console;

    // The console callback keeps a pointer to this fixture, so a logger built from these options
    // must not outlive it. The fixture is therefore declared ahead of the logger in the tests.
    LoggerOptions Options(std::uintmax_t maxBytes = 512'000) {
        LoggerOptions options;
        options.folder = temp.path() / "logs";
        options.maxFileBytes = maxBytes;
        options.clock = clock.Clock();
        options.console = [this](std::string_view line) {
            std::lock_guard lock(consoleMutex);
            console.append(line);
        };
        return options;
    }
    std::filesystem::path Active() const { return temp.path() / "logs" / "pinnacove.log"; }
};

TEST(Logger, WritesOneLocalTimeLinePerRecordAtInfoAndAbove) {
    struct Case {
        LogLevel level;
        const char* expected;  // nullptr: dropped
    };
    const Case cases[] = {
        {LogLevel::Trace, nullptr},
        {LogLevel::Debug, nullptr},
        {LogLevel::Info, "[2024-03-05][07:08:09][INFO][pinnacove_lib::updater] message\n"},
        {LogLevel::Warn, "[2024-03-05][07:08:09][WARN][pinnacove_lib::updater] message\n"},
        {LogLevel::Error, "[2024-03-05][07:08:09][ERROR][pinnacove_lib::updater] message\n"},
    };
    // A fresh fixture for each level, so that output of one case cannot show up in the next.
    for (const auto& c : cases) {
        LoggerFixture fixture;
        {
            // The inner block ends the logger's life before the file is read back.
            Logger logger(fixture.Options());
            logger.Write(c.level, "pinnacove_lib::updater", "message");
        }
        // A dropped level must leave both the file and the console empty.
        const std::string expected = c.expected ? c.expected : "";
        EXPECT_EQ(ReadFile(fixture.Active()), expected) << static_cast<int>(c.level);
        EXPECT_EQ(fixture.console, expected) << static_cast<int>(c.level);
    }
}

TEST(Logger, AppendsToTheFileOfAnEarlierRun) {
    LoggerFixture fixture;
    plugintest::WriteFile(fixture.Active(), "earlier line\n");
    Logger logger(fixture.Options());
    logger.Write(LogLevel::Info, "pinnacove_lib", "Pinnacove v1.0.9 starting (pid 42)");
    // The logger is still open here, so the record has to be in the file by the time Write
    // returns.
    EXPECT_EQ(ReadFile(fixture.Active()),
              "earlier line\n[2024-03-05][07:08:09][INFO][pinnacove_lib] Pinnacove v1.0.9 starting (pid 42)\n");
}

// Records of exactly 1,000 bytes: "[2024-03-05][07:08:09][INFO][t] " is 32 bytes.
const std::string kThousandByteMessage(1000 - 32 - 1, 'x');

TEST(Logger, RotatesOnlyWhenARecordWouldPassTheSizeLimit) {
    LoggerFixture fixture;
    Logger logger(fixture.Options());
    // 512 records of 1,000 bytes make 512,000, exactly the default limit. Filling the file to its
    // last byte must not rotate it yet.
    for (int i = 0; i < 512; ++i) logger.Write(LogLevel::Info, "t", kThousandByteMessage);
    EXPECT_EQ(std::filesystem::file_size(fixture.Active()), 512'000u);
    EXPECT_EQ(FolderNames(fixture.temp.path() / "logs"), std::vector<std::string>{"pinnacove.log"});

    fixture.clock.Advance(std::chrono::seconds(3600 + 61));  // 08:09:10
    // This record would bring the file to 513,000 bytes. The full file is named after the time of
    // the rotation, not of its first record, and the new record opens the next file.
    logger.Write(LogLevel::Info, "t", kThousandByteMessage);
    EXPECT_EQ(FolderNames(fixture.temp.path() / "logs"),
              (std::vector<std::string>{"pinnacove.log", "pinnacove_2024-03-05_08-09-10.log"}));
    EXPECT_EQ(std::filesystem::file_size(fixture.temp.path() / "logs" / "pinnacove_2024-03-05_08-09-10.log"), 512'000u);
    EXPECT_EQ(ReadFile(fixture.Active()), "[2024-03-05][08:09:10][INFO][t] " + kThousandByteMessage + "\n");
}

TEST(Logger, AnEarlierRunsFileCountsTowardsTheLimit) {
    LoggerFixture fixture;
    // 511,500 bytes and a record of 1,000 make 512,500, past the limit of 512,000, so the first
    // write already rotates. A logger that counted from zero would append instead.
    plugintest::WriteFile(fixture.Active(), std::string(511'500, 'e'));
    Logger logger(fixture.Options());
    logger.Write(LogLevel::Info, "t", kThousandByteMessage);
    EXPECT_EQ(std::filesystem::file_size(fixture.temp.path() / "logs" / "pinnacove_2024-03-05_07-08-09.log"), 511'500u);
    EXPECT_EQ(std::filesystem::file_size(fixture.Active()), 1000u);
}

TEST(Logger, KeepsTheFiveNewestRotatedFilesAndLeavesOtherFilesAlone) {
    LoggerFixture fixture;
    plugintest::WriteFile(fixture.temp.path() / "logs" / "notes.txt", "mine");
    // Shares prefix and extension with the rotated files but has no time in its name, so pruning
    // must neither count nor delete it.
    plugintest::WriteFile(fixture.temp.path() / "logs" / "pinnacove_backup.log", "mine");
    // A limit below one record: every record after the first rotates the file.
    Logger logger(fixture.Options(10));
    // Record 0 meets an empty file and is written without a rotation although it is longer than
    // the limit. Records 1 to 8 each push out the one before.
    for (int i = 0; i < 9; ++i) {
        logger.Write(LogLevel::Info, "t", "record " + std::to_string(i));
        fixture.clock.Advance(std::chrono::seconds(1));
    }
    // Eight rotations, at 07:08:10 .. 07:08:17; the three oldest are gone.
    EXPECT_EQ(FolderNames(fixture.temp.path() / "logs"),
              (std::vector<std::string>{"notes.txt", "pinnacove.log", "pinnacove_2024-03-05_07-08-13.log",
                                        "pinnacove_2024-03-05_07-08-14.log", "pinnacove_2024-03-05_07-08-15.log",
                                        "pinnacove_2024-03-05_07-08-16.log", "pinnacove_2024-03-05_07-08-17.log",
                                        "pinnacove_backup.log"}));
    // Record 7 was written at 07:08:16 and moved aside by record 8 a second later, so the file's
    // name is one second ahead of its content.
    EXPECT_EQ(ReadFile(fixture.temp.path() / "logs" / "pinnacove_2024-03-05_07-08-17.log"),
              "[2024-03-05][07:08:16][INFO][t] record 7\n");
}

TEST(Logger, TwoRotationsInOneSecondKeepBothFiles) {
    LoggerFixture fixture;
    Logger logger(fixture.Options(10));
    // The clock stands still, so three rotations compete for one name. The first takes the plain
    // one; the later two need a suffix or they would overwrite it.
    for (int i = 0; i < 4; ++i) logger.Write(LogLevel::Info, "t", "record " + std::to_string(i));
    EXPECT_EQ(FolderNames(fixture.temp.path() / "logs"),
              (std::vector<std::string>{"pinnacove.log", "pinnacove_2024-03-05_07-08-09.log",
                                        "pinnacove_2024-03-05_07-08-09_1.log", "pinnacove_2024-03-05_07-08-09_2.log"}));
    EXPECT_EQ(ReadFile(fixture.temp.path() / "logs" / "pinnacove_2024-03-05_07-08-09.log"),
              "[2024-03-05][07:08:09][INFO][t] record 0\n");
    EXPECT_EQ(ReadFile(fixture.Active()), "[2024-03-05][07:08:09][INFO][t] record 3\n");
}

TEST(Logger, LinesFromManyThreadsStayWhole) {
    LoggerFixture fixture;
    // At 78 bytes a line, a file takes 256 lines (19,968 bytes). 800 lines therefore rotate three
    // times, too few for old files to be deleted and lines to go missing.
    Logger logger(fixture.Options(20'000));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // `t` is copied because the loop changes it while threads are running. The logger is
        // shared by reference and outlives the joins below.
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 200; ++i) logger.Write(LogLevel::Info, "thread", std::string(40, char('a' + t)));
        });
    }
    for (auto& thread : threads) thread.join();
    std::size_t lines = 0;
    for (const auto& name : FolderNames(fixture.temp.path() / "logs")) {
        std::istringstream text(ReadFile(fixture.temp.path() / "logs" / name));
        for (std::string line; std::getline(text, line); ++lines) {
            // The prefix has 32 bytes with the source `t`; `thread` is five longer, and getline
            // drops the newline: 32 + 5 + 40 = 77.
            ASSERT_EQ(line.size(), 32u + 5 + 40) << line;
            // From offset 37 on, the message must repeat one letter. A different letter would come
            // from another thread's record.
            ASSERT_EQ(line.find_first_not_of(line.back(), 37), std::string::npos) << line;
        }
    }
    // 800 lines of 78 bytes (62,400 bytes) fit into the active file and three rotated ones.
    EXPECT_EQ(lines, 800u);
    EXPECT_EQ(fixture.console.size(), 800u * 78);
}

TEST(LogFacade, GoesToTheInstalledLoggerAndFiltersBelowInfo) {
    LoggerFixture fixture;
    framework::InstallLogger(std::make_shared<Logger>(fixture.Options()));
    EXPECT_FALSE(framework::LogEnabled(LogLevel::Debug));
    EXPECT_TRUE(framework::LogEnabled(LogLevel::Info));
    framework::Log(LogLevel::Debug, "pinnacove_lib", "hidden");
    framework::Log(LogLevel::Error, "pinnacove_lib", "shown");
    // Takes the logger out while the fixture still exists. The record that follows must be
    // accepted without reaching the file.
    framework::InstallLogger(nullptr);
    framework::Log(LogLevel::Error, "pinnacove_lib", "after uninstall");
    EXPECT_EQ(ReadFile(fixture.Active()), "[2024-03-05][07:08:09][ERROR][pinnacove_lib] shown\n");
}

TEST(Warnings, AreOneLineOfTheirOwnAndNeverReachTheLogFile) {
    LoggerFixture fixture;
    auto logger = std::make_shared<Logger>(fixture.Options());
    framework::InstallLogger(logger);
    std::vector<std::string> lines;
    {
        plugintest::WarningCapture capture;
        framework::Warn("save store `settings.json`", "disk full");
        // A success returns true and adds no line, so the four calls in this block leave three
        // warnings.
        EXPECT_TRUE(framework::WarnIfFailed(Status{}, "do nothing"));
        // Without an action the error text stands as it is; with one, as in the next call, `Failed
        // to` and the action go before it.
        EXPECT_FALSE(framework::WarnIfFailed(Status(Err("Failed to open `x`: denied"))));
        EXPECT_FALSE(framework::WarnIfFailed(Status(Err("denied")), "open `y`"));
        // Copied out while the capture still exists, as it ends with this block.
        lines = capture.lines();
    }
    framework::InstallLogger(nullptr);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Warning: Failed to save store `settings.json`: disk full",
                                        "Warning: Failed to open `x`: denied", "Warning: Failed to open `y`: denied"}));
    // A logger was installed during the warnings, so an empty file shows that they bypass it.
    EXPECT_EQ(ReadFile(fixture.Active()), "");
}

}  // namespace
}  // namespace pinnacove
