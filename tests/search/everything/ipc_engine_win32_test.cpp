// The IPC worker, our SDK library and the stand-in engine together under Wine, driven through
// the everything_ipc_* calls as the search commands drive them. Each test starts its own engine
// from its own fixture and stops the worker at its end.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "search/everything/ipc_system.h"
#include "search/everything/ipc_worker.h"
#include "search/everything/sdk_library.h"
#include "search/everything_standin/standin_engine.h"

namespace pinnacove::search {
namespace {
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::StandinEngine;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

std::string SdkPath(const char* folder) {
    return (pinnacove::testing::BuildTreePath(PINNACOVE_BUILD_DIR) / folder / "Everything64.dll").string();
}
const std::string kSdk = SdkPath("resources\\everything\\Everything-SDK\\dll");

// The worker's debug lines, kept for the test (the worker may outlive it by a moment).
struct LogSink {
    std::mutex lock;
    std::vector<std::string> lines;

    std::size_t Count(const std::string& text) {
        const std::lock_guard guard(lock);
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sink = std::make_shared<LogSink>();
        m_env.platform = SystemIpcPlatform();
        m_env.log = [sink = m_sink](std::string_view line) {
            const std::lock_guard guard(sink->lock);
            sink->lines.emplace_back(line);
        };
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_tree = std::filesystem::path(temp) / ("everything-tree-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(m_tree);
        std::filesystem::create_directories(m_tree / "alphadir");
        for (const char* name : {"alpha1.txt", "Alpha2.log", "beta.txt", "alphadir/inner.txt"}) {
            std::ofstream(m_tree / name) << "x";
        }
    }
    void TearDown() override {
        ShutdownEverythingIpcWorker(m_env.log);
        std::error_code ignored;
        std::filesystem::remove_all(m_tree, ignored);
    }

    std::string Fixture(const std::string& extra) const {
        return "root " + m_tree.string() + "\nset big 120000\nset mid 1200\n" + extra;
    }
    static records::SearchQuery Query(const std::string& keyword, std::uint32_t offset = 0, std::uint32_t limit = 50) {
        records::SearchQuery q;
        q.keyword = keyword;
        q.offset = offset;
        q.limit = limit;
        return q;
    }

    std::shared_ptr<LogSink> m_sink;
    IpcEnvironment m_env;
    std::filesystem::path m_tree;
};

TEST_F(EngineTest, PagesComeBackWithEveryField) {
    StandinEngine engine(Fixture("runcount " + (m_tree / "alpha1.txt").string() + " 4\n"));
    ASSERT_TRUE(EverythingIpcProbe(kSdk, m_env));
    auto page = EverythingIpcSearch(kSdk, Query("alpha"), m_env);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->total, 3u);
    ASSERT_EQ(page->items.size(), 3u);
    // Name order: alpha1.txt, Alpha2.log, alphadir.
    const auto& first = page->items[0];
    EXPECT_EQ(first.name, "alpha1.txt");
    EXPECT_EQ(first.path, (m_tree / "alpha1.txt").string());
    EXPECT_EQ(first.parent, m_tree.string());
    EXPECT_TRUE(first.isFile);
    EXPECT_FALSE(first.isFolder);
    EXPECT_EQ(first.runCount, 4u);
    EXPECT_THAT(first.highlightedName, HasSubstr("*alpha*"));
    EXPECT_EQ(page->items[1].name, "Alpha2.log");
    EXPECT_TRUE(page->items[2].isFolder);
    EXPECT_EQ(page->items[2].name, "alphadir");

    // What reached the engine: the probe (empty text, one result) and the search.
    const auto queries = engine.Calls("query2 ");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_THAT(queries[0], AllOf(HasSubstr(" search= "), HasSubstr(" offset=0 max=1 ")));
    EXPECT_THAT(queries[1], AllOf(HasSubstr(" search=alpha "), HasSubstr(" search_flags=0x0 "),
                                  HasSubstr(" max=50000 "), HasSubstr(" request_flags=0x6403 ")));
}

TEST_F(EngineTest, SameFirstPageAgainSendsNothing) {
    StandinEngine engine(Fixture(""));
    auto first = EverythingIpcSearch(kSdk, Query("beta"), m_env);
    ASSERT_TRUE(first) << first.error();
    auto again = EverythingIpcSearch(kSdk, Query("beta"), m_env);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(engine.Calls("query2 ").size(), 1u);
    EXPECT_EQ(m_sink->Count("ipc search: reused cached first page"), 1u);
}

TEST_F(EngineTest, LaterPagesComeFromTheSnapshotUntilBeyondIt) {
    StandinEngine engine(Fixture(""));
    auto first = EverythingIpcSearch(kSdk, Query("big"), m_env);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->total, 120000u);
    EXPECT_EQ(first->items.front().name, "big-000000.txt");

    auto second = EverythingIpcSearch(kSdk, Query("big", 50), m_env);
    ASSERT_TRUE(second) << second.error();
    ASSERT_EQ(second->items.size(), 50u);
    EXPECT_EQ(second->items.front().name, "big-000050.txt");
    EXPECT_EQ(engine.Calls("query2 ").size(), 1u);
    EXPECT_EQ(m_sink->Count("ipc search: reused SDK result snapshot offset=50 limit=50"), 1u);

    // The engine held what one answer carries (see the snapshot test); 49,980 lies beyond it.
    auto beyond = EverythingIpcSearch(kSdk, Query("big", 49980), m_env);
    ASSERT_TRUE(beyond) << beyond.error();
    EXPECT_EQ(beyond->items.front().name, "big-049980.txt");
    const auto queries = engine.Calls("query2 ");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_THAT(queries[1], HasSubstr(" offset=49980 "));
}

TEST_F(EngineTest, SnapshotsComeBackWholeOrAskForMore) {
    StandinEngine engine(Fixture(""));
    ASSERT_TRUE(EverythingIpcSearch(kSdk, Query("mid", 0, 100), m_env));
    auto whole = EverythingIpcSnapshot(kSdk, Query("mid", 0, 100), m_env);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->items.size(), 1200u);
    EXPECT_EQ(whole->items.back().name, "mid-001199.txt");
    EXPECT_EQ(engine.Calls("query2 ").size(), 1u);

    // A snapshot of up to 100,000 asks for that many. Under Wine one answer carries at most
    // 2 MiB between processes, so the stand-in holds only what fits (about 13,000 here).
    auto big = EverythingIpcSnapshot(kSdk, Query("big", 0, 100000), m_env);
    ASSERT_TRUE(big) << big.error();
    const auto queries = engine.Calls("query2 ");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_THAT(queries[1], AllOf(HasSubstr(" search=big "), HasSubstr(" max=100000 ")));
    const auto replies = engine.Calls("reply ");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_THAT(replies[1],
                AllOf(HasSubstr(" items=" + std::to_string(big->items.size()) + " "), HasSubstr(" capped")));
    EXPECT_GT(big->items.size(), 10000u);
    EXPECT_EQ(big->total, 120000u);
    EXPECT_EQ(big->items.back().name, "big-" + std::string(6 - std::to_string(big->items.size() - 1).size(), '0') +
                                          std::to_string(big->items.size() - 1) + ".txt");
}

TEST_F(EngineTest, SearchSupersededByANewerOneIsToldSoAndTheEngineDropsIt) {
    StandinEngine engine(Fixture("mode slow\nslow_ms 2000\n"));
    ASSERT_TRUE(EverythingIpcProbe(kSdk, m_env));
    Result<EverythingSearchPage> older = Err("not run");
    std::thread first([&] { older = EverythingIpcSearch(kSdk, Query("alpha"), m_env); });
    ASSERT_TRUE(engine.WaitForCall("query2 reply_message=", 2));
    auto newer = EverythingIpcSearch(kSdk, Query("beta"), m_env);
    first.join();
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error(), "EverythingBusy: Previous Everything IPC request was superseded by a newer search");
    ASSERT_TRUE(newer) << newer.error();
    EXPECT_EQ(newer->items.at(0).name, "beta.txt");
    EXPECT_EQ(engine.Calls("dropped ").size(), 1u);
}

TEST_F(EngineTest, UnansweredProbeAndSearchTimeOut) {
    StandinEngine engine(Fixture("mode never_reply\n"));
    auto start = Clock::now();
    auto probe = EverythingIpcProbe(kSdk, m_env);
    auto took = Clock::now() - start;
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Everything query timed out while waiting for reply");
    EXPECT_GE(took, std::chrono::seconds(3));
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_EQ(m_sink->Count("ipc probe: timed out after"), 1u);

    start = Clock::now();
    auto search = EverythingIpcSearch(kSdk, Query("alpha"), m_env);
    took = Clock::now() - start;
    ASSERT_FALSE(search);
    EXPECT_EQ(search.error(), "Everything query timed out while waiting for reply");
    EXPECT_GE(took, std::chrono::seconds(30));
    EXPECT_LT(took, std::chrono::seconds(32));
}

// A hung engine takes the first message and never returns from it: every send gives up
// within its bound, so the worker answers each caller in time and goes on taking requests.
TEST_F(EngineTest, HungEngineFailsEachCallWithinItsBound) {
    StandinEngine engine(Fixture("mode hung\n"));
    const std::string notRunning = "Everything query failed (code=2): IPC unavailable: Everything is not running";
    for (int i = 0; i < 2; ++i) {
        const auto start = Clock::now();
        auto probe = EverythingIpcProbe(kSdk, m_env);
        ASSERT_FALSE(probe);
        EXPECT_EQ(probe.error(), notRunning) << i;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << i;
    }
    EXPECT_TRUE(engine.WaitForCall("hung"));
    auto start = Clock::now();
    auto search = EverythingIpcSearch(kSdk, Query("alpha"), m_env);
    ASSERT_FALSE(search);
    EXPECT_EQ(search.error(), notRunning);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(m_sink->Count("ipc worker failed to start search: " + notRunning), 1u);

    // The calls that go to the engine without the worker are bounded as well.
    const auto quiet = [](std::string_view) {};
    start = Clock::now();
    auto status = QueryEverythingStatus(LoadEverythingSdk, kSdk, quiet);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (EverythingStatus{false, false}));
    auto count = IncrementEverythingRunCount(kSdk, (m_tree / "beta.txt").string());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 0u);
}

TEST_F(EngineTest, StaleReplyIsNotTakenAndARepeatedOneIsHarmless) {
    {
        StandinEngine stale(Fixture("mode stale\nslow_ms 100\n"));
        auto probe = EverythingIpcProbe(kSdk, m_env);
        ASSERT_FALSE(probe);
        EXPECT_EQ(probe.error(), "Everything query timed out while waiting for reply");
        EXPECT_EQ(stale.Calls("reply ").size(), 1u);
    }
    ShutdownEverythingIpcWorker(m_env.log);
    StandinEngine twice(Fixture("mode twice\n"));
    auto first = EverythingIpcSearch(kSdk, Query("alpha"), m_env);
    ASSERT_TRUE(first) << first.error();
    auto second = EverythingIpcSearch(kSdk, Query("beta"), m_env);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->items.at(0).name, "beta.txt");
}

TEST_F(EngineTest, EngineThatRefusesOrIsAbsentGivesItsCode) {
    {
        StandinEngine refusing(Fixture("mode refuse\n"));
        auto probe = EverythingIpcProbe(kSdk, m_env);
        ASSERT_FALSE(probe);
        EXPECT_THAT(probe.error(), HasSubstr("code=2"));
    }
    ShutdownEverythingIpcWorker(m_env.log);
    // Running without its window, and not running at all.
    for (const bool started : {true, false}) {
        std::optional<StandinEngine> engine;
        if (started) engine.emplace(Fixture("mode not_running\n"), /*waitForWindow=*/false);
        ASSERT_EQ(StandinEngine::FindWindowOfEngine(), nullptr);
        auto absent = EverythingIpcProbe(kSdk, m_env);
        ASSERT_FALSE(absent);
        EXPECT_THAT(absent.error(), HasSubstr("code=2"));
    }
}

TEST_F(EngineTest, LibraryWithoutResetDoesNotStartTheWorker) {
    StandinEngine engine(Fixture(""));
    auto probe = EverythingIpcProbe(SdkPath("tests\\everything-sdk-no-reset"), m_env);
    ASSERT_FALSE(probe);
    EXPECT_THAT(probe.error(), StartsWith("Failed to load symbol Everything_Reset: "));
    EXPECT_TRUE(engine.Calls("query2 ").empty());

    // Without the optional exports the worker runs; results have no file/folder kind or count.
    auto page = EverythingIpcSearch(SdkPath("tests\\everything-sdk-no-optional"), Query("alphadir"), m_env);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->items.size(), 1u);
    EXPECT_EQ(page->items[0].name, "alphadir");
}

TEST_F(EngineTest, TwoFirstCallersStartOneWorkerAndStoppingTwiceDispatchesOnce) {
    StandinEngine engine(Fixture(""));
    Status a = Err("not run");
    Status b = Err("not run");
    std::thread one([&] { a = EverythingIpcProbe(kSdk, m_env); });
    std::thread two([&] { b = EverythingIpcProbe(kSdk, m_env); });
    one.join();
    two.join();
    // One probe may supersede the other; both reached one worker.
    EXPECT_TRUE(a || b);
    EXPECT_EQ(m_sink->Count("ipc worker ready"), 1u);
    ShutdownEverythingIpcWorker(m_env.log);
    ShutdownEverythingIpcWorker(m_env.log);
    EXPECT_EQ(m_sink->Count("ipc worker shutdown dispatch"), 1u);
}

TEST_F(EngineTest, StatusAndRunCountsGoStraightToTheEngine) {
    const auto quiet = [](std::string_view) {};
    {
        StandinEngine engine(Fixture("db_loading_ms 600000\n"));
        auto loading = QueryEverythingStatus(LoadEverythingSdk, kSdk, quiet);
        ASSERT_TRUE(loading) << loading.error();
        EXPECT_EQ(*loading, (EverythingStatus{true, false}));
    }
    {
        StandinEngine engine(Fixture(""));
        auto ready = QueryEverythingStatus(LoadEverythingSdk, kSdk, quiet);
        ASSERT_TRUE(ready) << ready.error();
        EXPECT_EQ(*ready, (EverythingStatus{true, true}));

        const std::string file = (m_tree / "beta.txt").string();
        for (std::uint32_t expected : {1u, 2u}) {
            auto count = IncrementEverythingRunCount(kSdk, file);
            ASSERT_TRUE(count) << count.error();
            EXPECT_EQ(*count, expected);
        }
        EXPECT_THAT(engine.Calls("inc_run_count "), Contains("inc_run_count path=" + file + " count=2"));
        auto page = EverythingIpcSearch(kSdk, Query("beta"), m_env);
        ASSERT_TRUE(page) << page.error();
        EXPECT_EQ(page->items.at(0).runCount, 2u);
    }
    auto stopped = QueryEverythingStatus(LoadEverythingSdk, kSdk, quiet);
    ASSERT_TRUE(stopped) << stopped.error();
    EXPECT_EQ(*stopped, (EverythingStatus{false, false}));
}

TEST_F(EngineTest, LateWindowIsReachedOnceItAppears) {
    StandinEngine engine(Fixture("window_delay_ms 1500\n"), /*waitForWindow=*/false);
    ASSERT_TRUE(engine.Started());
    EXPECT_FALSE(EverythingIpcProbe(kSdk, m_env));
    ASSERT_TRUE(engine.WaitForWindow());
    EXPECT_TRUE(EverythingIpcProbe(kSdk, m_env));
}

}  // namespace
}  // namespace pinnacove::search
