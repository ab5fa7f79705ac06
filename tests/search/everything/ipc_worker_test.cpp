// The IPC worker against a fake SDK table and a fake message pump: the pump plays the engine,
// handing the reply of the last query sent to the reply state exactly as the reply window would.
#include "search/everything/ipc_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "base/text_encoding.h"
#include "search/everything/reply_state.h"

namespace pinnacove::search {
namespace {

using records::SearchQuery;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

enum class EngineMode { kReply, kSilent, kStale };

// One fake engine for the process: the SDK's exports are plain functions.
struct FakeEngine {
    std::mutex lock;
    std::vector<std::string> calls;
    std::atomic<EngineMode> mode{EngineMode::kReply};
    std::uint32_t total = 120000;
    std::uint32_t offset = 0, max = 0, replyId = 0, lastError = 0;
    std::atomic<bool> queryOk{true}, sent{false};
    std::u16string path;

    void Record(std::string call) {
        const std::lock_guard guard(lock);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> TakeCalls() {
        const std::lock_guard guard(lock);
        return std::exchange(calls, {});
    }
    std::uint32_t Held() {
        const std::uint32_t left = total > offset ? total - offset : 0;
        return std::min(left, max);
    }
};
FakeEngine g_engine;

void SetSearchW(const SdkChar* text) {
    g_engine.Record("SetSearchW(" + Utf16ToUtf8(text) + ")");
}
void SetMatchPath(SdkBool v) {
    g_engine.Record("SetMatchPath(" + std::to_string(v) + ")");
}
void SetMatchCase(SdkBool v) {
    g_engine.Record("SetMatchCase(" + std::to_string(v) + ")");
}
void SetMatchWholeWord(SdkBool v) {
    g_engine.Record("SetMatchWholeWord(" + std::to_string(v) + ")");
}
void SetRegex(SdkBool v) {
    g_engine.Record("SetRegex(" + std::to_string(v) + ")");
}
void SetRequestFlags(SdkDword v) {
    g_engine.Record("SetRequestFlags(" + std::to_string(v) + ")");
}
void SetSort(SdkDword v) {
    g_engine.Record("SetSort(" + std::to_string(v) + ")");
}
void SetOffset(SdkDword v) {
    g_engine.Record("SetOffset(" + std::to_string(v) + ")");
    g_engine.offset = v;
}
void SetMax(SdkDword v) {
    g_engine.Record("SetMax(" + std::to_string(v) + ")");
    g_engine.max = v;
}
void SetReplyWindow(SdkWindow w) {
    g_engine.Record(w ? "SetReplyWindow(window)" : "SetReplyWindow(null)");
}
void SetReplyID(SdkDword id) {
    g_engine.Record("SetReplyID");
    g_engine.replyId = id;
}
SdkBool QueryW(SdkBool wait) {
    g_engine.Record("QueryW(" + std::to_string(wait) + ")");
    g_engine.sent = g_engine.queryOk.load();
    return g_engine.queryOk ? 1 : 0;
}
SdkBool IsQueryReply(std::uint32_t message, std::uintptr_t, std::intptr_t lParam, SdkDword id) {
    return message == kCopyDataMessage && static_cast<SdkDword>(lParam) == id;
}
SdkDword GetNumResults() {
    return g_engine.Held();
}
SdkDword GetTotResults() {
    return g_engine.total;
}
SdkDword GetResultFullPathNameW(SdkDword index, SdkChar* buffer, SdkDword size) {
    if (index >= g_engine.Held()) return 0;
    const std::u16string path = Utf8ToUtf16("C:\\data\\file" + std::to_string(g_engine.offset + index) + ".txt");
    const auto n = std::min<std::size_t>(path.size(), size - 1);
    std::copy_n(path.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<SdkDword>(n);
}
const SdkChar* Highlighted(SdkDword) {
    return u"*file*";
}
SdkBool IsFolderResult(SdkDword index) {
    return (g_engine.offset + index) % 10 == 0;
}
SdkDword GetResultRunCount(SdkDword index) {
    return index % 3;
}
SdkDword GetMajorVersion() {
    return 1;
}
SdkBool IsDBLoaded() {
    return 1;
}
SdkDword GetLastError() {
    return g_engine.lastError;
}
void Reset() {
    g_engine.Record("Reset");
}
void CleanUp() {
    g_engine.Record("CleanUp");
}

EverythingSdkFunctions FakeFunctions() {
    EverythingSdkFunctions fn;
    fn.SetSearchW = SetSearchW;
    fn.SetMatchPath = SetMatchPath;
    fn.SetMatchCase = SetMatchCase;
    fn.SetMatchWholeWord = SetMatchWholeWord;
    fn.SetRegex = SetRegex;
    fn.SetRequestFlags = SetRequestFlags;
    fn.SetSort = SetSort;
    fn.SetOffset = SetOffset;
    fn.SetMax = SetMax;
    fn.SetReplyWindow = SetReplyWindow;
    fn.SetReplyID = SetReplyID;
    fn.QueryW = QueryW;
    fn.IsQueryReply = IsQueryReply;
    fn.GetNumResults = GetNumResults;
    fn.GetTotResults = GetTotResults;
    fn.GetResultFullPathNameW = GetResultFullPathNameW;
    fn.GetResultHighlightedFileNameW = Highlighted;
    fn.GetResultHighlightedPathW = Highlighted;
    fn.IsFolderResult = IsFolderResult;
    fn.GetResultRunCount = GetResultRunCount;
    fn.GetMajorVersion = GetMajorVersion;
    fn.IsDBLoaded = IsDBLoaded;
    fn.GetLastError = GetLastError;
    fn.Reset = Reset;
    fn.CleanUp = CleanUp;
    return fn;
}

class FakePlatform : public IpcWorkerPlatform {
public:
    std::atomic<int> loads{0};
    std::atomic<int> unloads{0};
    std::string loadError;

    Result<EverythingSdkApi> LoadSdk(const std::string&) override {
        ++loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // widens the start-up race
        if (!loadError.empty()) return Err(loadError);
        return EverythingSdkApi(FakeFunctions(), [this] { ++unloads; });
    }
    Result<SdkWindow> CreateReplyWindow() override { return reinterpret_cast<SdkWindow>(std::uintptr_t{0x1a2b}); }
    void DestroyReplyWindow(SdkWindow) override {}
    bool PumpMessages() override {
        if (!g_engine.sent) return true;
        g_engine.sent = false;
        if (g_engine.mode == EngineMode::kSilent) return true;
        const std::uint32_t id = g_engine.mode == EngineMode::kStale ? g_engine.replyId - 4 : g_engine.replyId;
        TakeReplyMessage(0, static_cast<std::intptr_t>(id));
        return true;
    }
};

class IpcWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_engine.mode = EngineMode::kReply;
        g_engine.total = 120000;
        g_engine.queryOk = true;
        g_engine.sent = false;
        g_engine.TakeCalls();
        env.platform = platform;
        env.log = [this](std::string_view line) {
            const std::lock_guard guard(logLock);
            logLines.emplace_back(line);
        };
        env.now = [this] {
            return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(clockMs.load());
        };
    }
    void TearDown() override { ShutdownEverythingIpcWorker(env.log); }

    std::vector<std::string> Log() {
        const std::lock_guard guard(logLock);
        return logLines;
    }
    std::size_t LogCount(const std::string& line) {
        const auto lines = Log();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Waits until `count` lines begin with `prefix`, then a little more so that the worker has
    // taken its time stamp; the fake clock is moved only after the query was sent.
    void WaitForLog(const std::string& prefix, std::size_t count) {
        for (;;) {
            const auto lines = Log();
            const auto seen = std::count_if(lines.begin(), lines.end(),
                                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
            if (static_cast<std::size_t>(seen) >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    static SearchQuery Query(std::uint32_t offset, std::uint32_t limit) {
        SearchQuery query;
        query.keyword = "file";
        query.offset = offset;
        query.limit = limit;
        return query;
    }

    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    IpcEnvironment env;
    std::atomic<long long> clockMs{1000};
    std::mutex logLock;
    std::vector<std::string> logLines;
};

TEST_F(IpcWorkerTest, FirstPageSetsTheWholeQueryAndReadsResults) {
    SearchQuery query = Query(0, 50);
    query.regex = true;
    query.wholeWord = true;
    query.matchCase = true;
    auto page = EverythingIpcSearch("sdk.dll", query, env);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->total, 120000u);
    ASSERT_EQ(page->items.size(), 50u);
    EXPECT_EQ(page->items[1].path, "C:\\data\\file1.txt");
    EXPECT_EQ(page->items[1].name, "file1.txt");
    EXPECT_EQ(page->items[1].parent, "C:\\data");
    EXPECT_EQ(page->items[1].highlightedName, "*file*");
    EXPECT_TRUE(page->items[0].isFolder);
    EXPECT_FALSE(page->items[0].isFile);  // no IsFileResult: the opposite of isFolder
    EXPECT_TRUE(page->items[1].isFile);
    EXPECT_EQ(page->items[2].runCount, 2u);
    const std::vector<std::string> expected = {"SetReplyWindow(window)",
                                               "SetSearchW(file)",
                                               "SetMatchPath(0)",
                                               "SetMatchCase(1)",
                                               "SetMatchWholeWord(0)",
                                               "SetRegex(1)",
                                               "SetRequestFlags(25603)",
                                               "SetSort(1)",
                                               "SetOffset(0)",
                                               "SetMax(50000)",
                                               "SetReplyWindow(window)",
                                               "SetReplyID",
                                               "QueryW(0)"};
    EXPECT_EQ(g_engine.TakeCalls(), expected);
    EXPECT_THAT(Log(), Contains("ipc worker ready hwnd=HWND(0x1a2b)"));
    EXPECT_THAT(Log(), Contains("ipc search: extracting 50 results at local offset 0 (snapshot=50000, total=120000)"));
}

TEST_F(IpcWorkerTest, SameFirstPageAgainComesFromTheCacheWithoutSdkCalls) {
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 50), env));
    g_engine.TakeCalls();
    auto again = EverythingIpcSearch("sdk.dll", Query(0, 50), env);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->items.size(), 50u);
    EXPECT_TRUE(g_engine.TakeCalls().empty());
    EXPECT_EQ(LogCount("ipc search: reused cached first page"), 1u);
    // Another limit is another first page.
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 60), env));
    EXPECT_THAT(g_engine.TakeCalls(), Contains("QueryW(0)"));
}

TEST_F(IpcWorkerTest, LaterPagesComeFromTheSnapshotUntilTheyReachBeyondIt) {
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 50), env));
    g_engine.TakeCalls();
    auto second = EverythingIpcSearch("sdk.dll", Query(50, 50), env);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->items.size(), 50u);
    EXPECT_EQ(second->items[0].path, "C:\\data\\file50.txt");
    EXPECT_TRUE(g_engine.TakeCalls().empty());
    EXPECT_THAT(Log(), Contains("ipc search: reused SDK result snapshot offset=50 limit=50"));

    auto far = EverythingIpcSearch("sdk.dll", Query(49980, 50), env);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->items[0].path, "C:\\data\\file49980.txt");
    EXPECT_THAT(g_engine.TakeCalls(), Contains("SetOffset(49980)"));
}

TEST_F(IpcWorkerTest, CompleteSnapshotComesBackWholeAndBigLimitsQueryAgain) {
    g_engine.total = 1200;
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 50), env));
    auto whole = EverythingIpcSnapshot("sdk.dll", Query(0, 100), env);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->items.size(), 1200u);

    g_engine.total = 120000;
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 40), env));
    auto refused = EverythingIpcSnapshot("sdk.dll", Query(0, 50000), env);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "SearchSnapshotUnavailable: the current SDK result snapshot is incomplete");
    g_engine.TakeCalls();
    auto big = EverythingIpcSnapshot("sdk.dll", Query(0, 100000), env);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->items.size(), 100000u);
    EXPECT_THAT(g_engine.TakeCalls(), Contains("SetMax(100000)"));
}

TEST_F(IpcWorkerTest, UnansweredProbeAndSearchTimeOut) {
    g_engine.mode = EngineMode::kSilent;
    std::thread advance([this] {
        WaitForLog("ipc probe: query_w call returned", 1);
        clockMs += 2990;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        clockMs += 10;
    });
    auto probe = EverythingIpcProbe("sdk.dll", env);
    advance.join();
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Everything query timed out while waiting for reply");
    EXPECT_THAT(Log(), Contains(HasSubstr("ipc probe: timed out after 3")));

    std::thread advanceMore([this] {
        WaitForLog("ipc count: query_w call returned", 1);
        clockMs += 29000;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        clockMs += 1000;
    });
    auto search = EverythingIpcSearch("sdk.dll", Query(0, 50), env);
    advanceMore.join();
    ASSERT_FALSE(search);
    EXPECT_EQ(search.error(), "Everything query timed out while waiting for reply");
    // No snapshot was left: the next page queries again.
    g_engine.mode = EngineMode::kReply;
    g_engine.TakeCalls();
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(50, 50), env));
    EXPECT_THAT(g_engine.TakeCalls(), Contains("SetOffset(50)"));
}

TEST_F(IpcWorkerTest, StaleReplyIsNotTaken) {
    g_engine.mode = EngineMode::kStale;
    std::thread advance([this] {
        WaitForLog("ipc probe: query_w call returned", 1);
        clockMs += 3000;
    });
    auto probe = EverythingIpcProbe("sdk.dll", env);
    advance.join();
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Everything query timed out while waiting for reply");
    EXPECT_THAT(Log(), Contains(HasSubstr("ipc probe: timed out after 3000ms")));
}

TEST_F(IpcWorkerTest, NewerSearchSupersedesThePendingOne) {
    g_engine.mode = EngineMode::kSilent;
    Result<EverythingSearchPage> first = Err("not answered");
    std::thread caller([&] { first = EverythingIpcSearch("sdk.dll", Query(0, 50), env); });
    WaitForLog("ipc count: query_w call returned", 1);
    g_engine.mode = EngineMode::kReply;
    auto second = EverythingIpcSearch("sdk.dll", Query(0, 20), env);
    caller.join();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), "EverythingBusy: Previous Everything IPC request was superseded by a newer search");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->items.size(), 20u);
    EXPECT_THAT(Log(), Contains("ipc request superseded by newer query"));
}

TEST_F(IpcWorkerTest, QueryThatDoesNotStartGivesTheEngineCodeText) {
    g_engine.queryOk = false;
    g_engine.lastError = 2;
    auto page = EverythingIpcSearch("sdk.dll", Query(0, 50), env);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "Everything query failed (code=2): IPC unavailable: Everything is not running");
    EXPECT_THAT(Log(), Contains("ipc worker failed to start search: " + page.error()));
    const auto calls = g_engine.TakeCalls();
    EXPECT_THAT(calls, Contains("CleanUp"));
    EXPECT_EQ(CurrentReplyStatus(), ReplyStatus::kClosed);
}

TEST_F(IpcWorkerTest, ProbeResetsAndAsksForOneResult) {
    auto probe = EverythingIpcProbe("sdk.dll", env);
    ASSERT_TRUE(probe) << probe.error();
    const auto calls = g_engine.TakeCalls();
    const std::vector<std::string> head(calls.begin() + 1, calls.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{"Reset", "SetSearchW()", "SetOffset(0)", "SetMax(1)"}));
    EXPECT_THAT(Log(), Contains(HasSubstr("ipc probe: reply received after")));
    EXPECT_THAT(Log(), Contains(HasSubstr("(kind_tag=1) finished")));
}

TEST_F(IpcWorkerTest, StartUpFailureIsReturnedAndNothingIsRegistered) {
    platform->loadError = "Failed to load Everything DLL sdk.dll: missing";
    auto probe = EverythingIpcProbe("sdk.dll", env);
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Failed to load Everything DLL sdk.dll: missing");
    platform->loadError.clear();
    EXPECT_TRUE(EverythingIpcProbe("sdk.dll", env));
    EXPECT_EQ(platform->loads.load(), 2);
}

TEST_F(IpcWorkerTest, ConcurrentFirstCallersStartOneWorkerAndStoppingTwiceDispatchesOnce) {
    std::vector<std::thread> callers;
    std::atomic<int> ok{0};
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            if (EnsureEverythingIpcWorker("sdk.dll", env)) ++ok;
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(ok.load(), 4);
    EXPECT_EQ(platform->loads.load(), 1);
    ShutdownEverythingIpcWorker(env.log);
    ShutdownEverythingIpcWorker(env.log);
    EXPECT_EQ(LogCount("ipc worker shutdown dispatch"), 1u);
    EXPECT_EQ(LogCount("ipc worker shutdown complete"), 1u);
    EXPECT_THAT(g_engine.TakeCalls(), Contains("SetReplyWindow(null)"));
    EXPECT_EQ(platform->unloads.load(), 1);
}

TEST_F(IpcWorkerTest, StoppingWithoutAWorkerLogsNothing) {
    ShutdownEverythingIpcWorker(env.log);
    EXPECT_THAT(Log(), Not(Contains("ipc worker shutdown dispatch")));
}

}  // namespace
}  // namespace pinnacove::search
