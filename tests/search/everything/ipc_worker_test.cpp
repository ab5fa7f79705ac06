// The IPC worker against a fake SDK table and a fake message pump: the pump plays the engine,
// handing the reply of the last query sent to the reply state exactly as the reply window would.
// Every test has its own engine and waits for its workers to end, so tests cannot see each other.
#include "search/everything/ipc_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "base/text_encoding.h"
#include "search/everything/reply_state.h"

namespace pinnacove::search {
namespace {

using records::SearchQuery;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// How the fake engine answers the queries sent from now on.
enum class Answer {
    kReply,   // the awaited reply, at the first pump after the query
    kSilent,  // nothing
    kStale,   // once a reply with the previous query's id, then nothing
};

// One fake engine per test. Each query remembers the answer chosen when it was sent, so a
// test that changes the answer for the next query cannot change the one already in flight.
// While a sent query waits unanswered, every pump moves the engine's clock on by the tick:
// timeouts then follow from the worker's own rounds, not from the test's guess of when the
// worker took its time stamp.
class FakeEngine {
public:
    void Record(std::string call) {
        const std::lock_guard guard(m_lock);
        m_calls.push_back(std::move(call));
    }
    std::vector<std::string> TakeCalls() {
        const std::lock_guard guard(m_lock);
        return std::exchange(m_calls, {});
    }

    void SetAnswer(Answer answer, long long tickMs = 0) {
        const std::lock_guard guard(m_lock);
        m_answer = answer;
        m_tickMs = tickMs;
    }
    void SetTotal(std::uint32_t total) {
        const std::lock_guard guard(m_lock);
        m_total = total;
    }
    void FailQueries(std::uint32_t code) {
        const std::lock_guard guard(m_lock);
        m_queryOk = false;
        m_lastError = code;
    }

    void SetOffset(std::uint32_t v) {
        const std::lock_guard guard(m_lock);
        m_offset = v;
    }
    void SetMax(std::uint32_t v) {
        const std::lock_guard guard(m_lock);
        m_max = v;
    }
    void SetReplyId(std::uint32_t v) {
        const std::lock_guard guard(m_lock);
        m_replyId = v;
    }
    bool Query() {
        {
            const std::lock_guard guard(m_lock);
            if (!m_queryOk) return false;
            m_waiting = Sent{m_replyId, m_answer, false};
            ++m_queriesSent;
        }
        m_changed.notify_all();
        // A held engine takes the query only when released, as a busy one sending an earlier
        // reply does: the worker stays inside this call meanwhile.
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return !m_holding; });
        return true;
    }
    void Hold(bool holding) {
        {
            const std::lock_guard guard(m_lock);
            m_holding = holding;
        }
        m_changed.notify_all();
    }
    int QueriesSent() {
        const std::lock_guard guard(m_lock);
        return m_queriesSent;
    }
    std::uint32_t Held() {
        const std::lock_guard guard(m_lock);
        const std::uint32_t left = m_total > m_offset ? m_total - m_offset : 0;
        return std::min(left, m_max);
    }
    std::uint32_t Total() {
        const std::lock_guard guard(m_lock);
        return m_total;
    }
    std::uint32_t Offset() {
        const std::lock_guard guard(m_lock);
        return m_offset;
    }
    std::uint32_t LastError() {
        const std::lock_guard guard(m_lock);
        return m_lastError;
    }

    // The worker's message pump: offers the reply of the query in flight to the reply state,
    // as the reply window would, and moves the clock while the query waits.
    void Pump() {
        std::optional<std::uint32_t> offered;
        {
            const std::lock_guard guard(m_lock);
            if (!m_waiting) return;
            if (!m_waiting->offered) {
                m_waiting->offered = true;
                if (m_waiting->answer == Answer::kReply) offered = m_waiting->replyId;
                if (m_waiting->answer == Answer::kStale) offered = m_waiting->replyId - 4;
            }
        }
        const bool taken = offered && TakeReplyMessage(0, static_cast<std::intptr_t>(*offered));
        const std::lock_guard guard(m_lock);
        if (offered && !taken) ++m_refusedReplies;
        if (taken || CurrentReplyStatus() == ReplyStatus::kClosed) {
            m_waiting.reset();  // answered, or the worker no longer waits for it
            return;
        }
        clockMs += m_tickMs;
    }

    // Blocks until `count` queries were sent (false after 10 s).
    bool WaitForQueries(int count) {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_queriesSent >= count; });
    }
    int RefusedReplies() {
        const std::lock_guard guard(m_lock);
        return m_refusedReplies;
    }

    std::atomic<long long> clockMs{1000};
    std::atomic<int> loads{0};
    std::atomic<int> unloads{0};

private:
    struct Sent {
        std::uint32_t replyId;
        Answer answer;
        bool offered;
    };

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    Answer m_answer = Answer::kReply;
    long long m_tickMs = 0;
    std::uint32_t m_total = 120000;
    std::uint32_t m_offset = 0, m_max = 0, m_replyId = 0, m_lastError = 0;
    bool m_queryOk = true;
    std::optional<Sent> m_waiting;
    int m_queriesSent = 0;
    bool m_holding = false;
    int m_refusedReplies = 0;
};

// The SDK's exports are plain functions: they reach the engine of the worker thread that
// loaded them. Each test's worker has its own engine, so no test sees another's.
thread_local FakeEngine* t_engine = nullptr;

FakeEngine& Engine() {
    if (t_engine == nullptr) std::abort();  // an SDK call off the worker thread
    return *t_engine;
}

void SetSearchW(const SdkChar* text) {
    Engine().Record("SetSearchW(" + Utf16ToUtf8(text) + ")");
}
void SetMatchPath(SdkBool v) {
    Engine().Record("SetMatchPath(" + std::to_string(v) + ")");
}
void SetMatchCase(SdkBool v) {
    Engine().Record("SetMatchCase(" + std::to_string(v) + ")");
}
void SetMatchWholeWord(SdkBool v) {
    Engine().Record("SetMatchWholeWord(" + std::to_string(v) + ")");
}
void SetRegex(SdkBool v) {
    Engine().Record("SetRegex(" + std::to_string(v) + ")");
}
void SetRequestFlags(SdkDword v) {
    Engine().Record("SetRequestFlags(" + std::to_string(v) + ")");
}
void SetSort(SdkDword v) {
    Engine().Record("SetSort(" + std::to_string(v) + ")");
}
void SetOffset(SdkDword v) {
    Engine().Record("SetOffset(" + std::to_string(v) + ")");
    Engine().SetOffset(v);
}
void SetMax(SdkDword v) {
    Engine().Record("SetMax(" + std::to_string(v) + ")");
    Engine().SetMax(v);
}
void SetReplyWindow(SdkWindow w) {
    Engine().Record(w ? "SetReplyWindow(window)" : "SetReplyWindow(null)");
}
void SetReplyID(SdkDword id) {
    Engine().Record("SetReplyID");
    Engine().SetReplyId(id);
}
SdkBool QueryW(SdkBool wait) {
    Engine().Record("QueryW(" + std::to_string(wait) + ")");
    return Engine().Query() ? 1 : 0;
}
// Runs on the worker thread inside the reply window's test; the reply's lParam is its id.
SdkBool IsQueryReply(std::uint32_t message, std::uintptr_t, std::intptr_t lParam, SdkDword id) {
    return message == kCopyDataMessage && static_cast<SdkDword>(lParam) == id;
}
SdkDword GetNumResults() {
    return Engine().Held();
}
SdkDword GetTotResults() {
    return Engine().Total();
}
SdkDword GetResultFullPathNameW(SdkDword index, SdkChar* buffer, SdkDword size) {
    if (index >= Engine().Held()) return 0;
    const std::u16string path = Utf8ToUtf16("C:\\data\\file" + std::to_string(Engine().Offset() + index) + ".txt");
    const auto n = std::min<std::size_t>(path.size(), size - 1);
    std::copy_n(path.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<SdkDword>(n);
}
const SdkChar* Highlighted(SdkDword) {
    return u"*file*";
}
SdkBool IsFolderResult(SdkDword index) {
    return (Engine().Offset() + index) % 10 == 0;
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
    return Engine().LastError();
}
void Reset() {
    Engine().Record("Reset");
}
void CleanUp() {
    Engine().Record("CleanUp");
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
    explicit FakePlatform(std::shared_ptr<FakeEngine> engine) : m_engine(std::move(engine)) {}

    std::string loadError;
    std::atomic<bool> quit{false};  // the next pump finds WM_QUIT

    // Runs on the new worker thread, which the engine is bound to from here on.
    Result<EverythingSdkApi> LoadSdk(const std::string&) override {
        ++m_engine->loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // widens the start-up race
        if (!loadError.empty()) return Err(loadError);
        t_engine = m_engine.get();
        // The table keeps the engine alive for as long as the worker may call it.
        return EverythingSdkApi(FakeFunctions(), [engine = m_engine] { ++engine->unloads; });
    }
    Result<SdkWindow> CreateReplyWindow() override { return reinterpret_cast<SdkWindow>(std::uintptr_t{0x1a2b}); }
    void DestroyReplyWindow(SdkWindow) override {}
    bool PumpMessages() override {
        if (quit.exchange(false)) return false;
        m_engine->Pump();
        return true;
    }

private:
    std::shared_ptr<FakeEngine> m_engine;
};

class IpcWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.platform = platform;
        env.log = [log = log](std::string_view line) { log->Add(line); };
        env.now = [engine = engine] {
            return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(engine->clockMs.load());
        };
    }
    // Every worker this test started has ended and released its table before the next test.
    void TearDown() override {
        ShutdownEverythingIpcWorker(env.log);
        EXPECT_TRUE(WaitUntil([&] { return engine->unloads.load() == LoadedTables(); }))
            << "a worker of this test is still running";
    }

    // Loads that produced a table (a failed load leaves nothing to unload).
    int LoadedTables() const { return engine->loads.load() - failedLoads; }

    static bool WaitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    struct LogLines {
        std::mutex lock;
        std::vector<std::string> lines;
        void Add(std::string_view line) {
            const std::lock_guard guard(lock);
            lines.emplace_back(line);
        }
    };

    std::vector<std::string> Log() {
        const std::lock_guard guard(log->lock);
        return log->lines;
    }
    bool LogHas(const std::string& part) {
        const auto lines = Log();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::size_t LogCount(const std::string& line) {
        const auto lines = Log();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    static SearchQuery Query(std::uint32_t offset, std::uint32_t limit) {
        SearchQuery query;
        query.keyword = "file";
        query.offset = offset;
        query.limit = limit;
        return query;
    }

    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>(engine);
    std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
    IpcEnvironment env;
    int failedLoads = 0;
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
    EXPECT_EQ(engine->TakeCalls(), expected);
    EXPECT_THAT(Log(), Contains("ipc worker ready hwnd=HWND(0x1a2b)"));
    EXPECT_THAT(Log(), Contains("ipc search: extracting 50 results at local offset 0 (snapshot=50000, total=120000)"));
}

TEST_F(IpcWorkerTest, SameFirstPageAgainComesFromTheCacheWithoutSdkCalls) {
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 50), env));
    engine->TakeCalls();
    auto again = EverythingIpcSearch("sdk.dll", Query(0, 50), env);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->items.size(), 50u);
    EXPECT_TRUE(engine->TakeCalls().empty());
    EXPECT_EQ(LogCount("ipc search: reused cached first page"), 1u);
    // Another limit is another first page.
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 60), env));
    EXPECT_THAT(engine->TakeCalls(), Contains("QueryW(0)"));
}

TEST_F(IpcWorkerTest, LaterPagesComeFromTheSnapshotUntilTheyReachBeyondIt) {
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 50), env));
    engine->TakeCalls();
    auto second = EverythingIpcSearch("sdk.dll", Query(50, 50), env);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->items.size(), 50u);
    EXPECT_EQ(second->items[0].path, "C:\\data\\file50.txt");
    EXPECT_TRUE(engine->TakeCalls().empty());
    EXPECT_THAT(Log(), Contains("ipc search: reused SDK result snapshot offset=50 limit=50"));

    auto far = EverythingIpcSearch("sdk.dll", Query(49980, 50), env);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->items[0].path, "C:\\data\\file49980.txt");
    EXPECT_THAT(engine->TakeCalls(), Contains("SetOffset(49980)"));
}

TEST_F(IpcWorkerTest, CompleteSnapshotComesBackWholeAndBigLimitsQueryAgain) {
    engine->SetTotal(1200);
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 50), env));
    auto whole = EverythingIpcSnapshot("sdk.dll", Query(0, 100), env);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->items.size(), 1200u);

    engine->SetTotal(120000);
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(0, 40), env));
    auto refused = EverythingIpcSnapshot("sdk.dll", Query(0, 50000), env);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "SearchSnapshotUnavailable: the current SDK result snapshot is incomplete");
    engine->TakeCalls();
    auto big = EverythingIpcSnapshot("sdk.dll", Query(0, 100000), env);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->items.size(), 100000u);
    EXPECT_THAT(engine->TakeCalls(), Contains("SetMax(100000)"));
}

TEST_F(IpcWorkerTest, UnansweredProbeAndSearchTimeOut) {
    engine->SetAnswer(Answer::kSilent, 500);
    auto probe = EverythingIpcProbe("sdk.dll", env);
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Everything query timed out while waiting for reply");
    EXPECT_THAT(Log(), Contains("ipc probe: timed out after 3000ms waiting for reply"));

    engine->SetAnswer(Answer::kSilent, 1000);
    auto search = EverythingIpcSearch("sdk.dll", Query(0, 50), env);
    ASSERT_FALSE(search);
    EXPECT_EQ(search.error(), "Everything query timed out while waiting for reply");
    EXPECT_THAT(Log(), Contains("ipc search: timed out after 30000ms waiting for reply"));
    EXPECT_EQ(CurrentReplyStatus(), ReplyStatus::kClosed);
    // No snapshot was left: the next page queries again.
    engine->SetAnswer(Answer::kReply);
    engine->TakeCalls();
    ASSERT_TRUE(EverythingIpcSearch("sdk.dll", Query(50, 50), env));
    EXPECT_THAT(engine->TakeCalls(), Contains("SetOffset(50)"));
}

TEST_F(IpcWorkerTest, StaleReplyIsNotTaken) {
    engine->SetAnswer(Answer::kStale, 500);
    auto probe = EverythingIpcProbe("sdk.dll", env);
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Everything query timed out while waiting for reply");
    EXPECT_EQ(engine->RefusedReplies(), 1);
    EXPECT_THAT(Log(), Contains("ipc probe: timed out after 3000ms waiting for reply"));
}

// A request sent while another waits for its reply replaces it; the replaced caller is told
// at once, with the text of its own kind.
TEST_F(IpcWorkerTest, NewerRequestSupersedesThePendingOne) {
    enum class Kind { kProbe, kSearch };
    struct Case {
        Kind pending;
        Kind newer;
        std::string pendingError;
    };
    const std::string newerRequest =
        "EverythingBusy: Previous Everything IPC request was superseded by a newer request";
    const std::string newerSearch = "EverythingBusy: Previous Everything IPC request was superseded by a newer search";
    const std::vector<Case> cases = {
        {Kind::kProbe, Kind::kSearch, newerRequest},
        {Kind::kSearch, Kind::kProbe, newerSearch},
        {Kind::kSearch, Kind::kSearch, newerSearch},
    };
    int sent = 0;
    std::uint32_t limit = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pendingError + " / newer " + (c.newer == Kind::kProbe ? "probe" : "search"));
        const auto call = [&](Kind kind, std::uint32_t pageLimit) -> Status {
            if (kind == Kind::kProbe) return EverythingIpcProbe("sdk.dll", env);
            auto page = EverythingIpcSearch("sdk.dll", Query(0, pageLimit), env);
            if (!page) return Err(page.error());
            if (page->items.size() != pageLimit) return Err("page of " + std::to_string(page->items.size()));
            return {};
        };
        engine->SetAnswer(Answer::kSilent);
        Status first = Err("not answered");
        std::thread caller([&, limit] { first = call(c.pending, limit); });
        ASSERT_TRUE(engine->WaitForQueries(++sent));
        engine->SetAnswer(Answer::kReply);
        const Status second = call(c.newer, limit + 1);
        caller.join();
        ++sent;
        limit += 2;
        ASSERT_FALSE(first);
        EXPECT_EQ(first.error(), c.pendingError);
        EXPECT_TRUE(second) << second.error();
    }
    EXPECT_EQ(LogCount("ipc request superseded by newer query"), cases.size());
}

TEST_F(IpcWorkerTest, SearchesQueuedBehindABusyQueryAreSupersededWithoutAQueryButTheNewest) {
    const std::string superseded = "EverythingBusy: Previous Everything IPC request was superseded by a newer search";
    engine->SetAnswer(Answer::kReply);
    engine->Hold(true);
    Result<EverythingSearchPage> first = Err("not answered");
    std::thread firstCaller([&] { first = EverythingIpcSearch("sdk.dll", Query(0, 10), env); });
    ASSERT_TRUE(engine->WaitForQueries(1));  // the worker is inside the first query's call

    // Three more, each in the worker's queue before the next is made.
    std::vector<Result<EverythingSearchPage>> later(3, Err("not answered"));
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < later.size(); ++i) {
        std::promise<void> queued;
        IpcEnvironment mine = env;
        mine.requestQueued = [&queued] { queued.set_value(); };
        callers.emplace_back([&later, i, mine] {
            later[i] = EverythingIpcSearch("sdk.dll", Query(0, 11 + static_cast<std::uint32_t>(i)), mine);
        });
        queued.get_future().wait();
    }
    engine->Hold(false);
    firstCaller.join();
    for (auto& caller : callers) caller.join();

    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), superseded);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_FALSE(later[i]);
        EXPECT_EQ(later[i].error(), superseded);
    }
    ASSERT_TRUE(later[2]) << later[2].error();
    EXPECT_EQ(later[2]->items.size(), 13u);
    EXPECT_EQ(engine->QueriesSent(), 2);  // the first and the newest
    EXPECT_EQ(LogCount("ipc request superseded by newer query"), 3u);
}

TEST_F(IpcWorkerTest, QueryThatDoesNotStartGivesTheEngineCodeText) {
    engine->FailQueries(2);
    auto page = EverythingIpcSearch("sdk.dll", Query(0, 50), env);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "Everything query failed (code=2): IPC unavailable: Everything is not running");
    EXPECT_THAT(Log(), Contains("ipc worker failed to start search: " + page.error()));
    const auto calls = engine->TakeCalls();
    EXPECT_THAT(calls, Contains("CleanUp"));
    EXPECT_EQ(CurrentReplyStatus(), ReplyStatus::kClosed);
}

TEST_F(IpcWorkerTest, WorkerEndedByQuitIsReplacedByTheNextRequest) {
    ASSERT_TRUE(EverythingIpcProbe("sdk.dll", env));
    platform->quit = true;
    ASSERT_TRUE(WaitUntil([&] { return engine->unloads.load() == 1; }));
    const auto calls = engine->TakeCalls();
    EXPECT_THAT(calls, Contains("SetReplyWindow(null)"));
    EXPECT_THAT(calls, Contains("CleanUp"));
    EXPECT_THAT(Log(), Not(Contains("ipc worker shutdown requested")));

    auto refused = EverythingIpcProbe("sdk.dll", env);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Everything IPC worker is unavailable");
    auto restarted = EverythingIpcProbe("sdk.dll", env);
    EXPECT_TRUE(restarted) << restarted.error();
    EXPECT_EQ(engine->loads.load(), 2);
}

TEST_F(IpcWorkerTest, ProbeResetsAndAsksForOneResult) {
    auto probe = EverythingIpcProbe("sdk.dll", env);
    ASSERT_TRUE(probe) << probe.error();
    const auto calls = engine->TakeCalls();
    const std::vector<std::string> head(calls.begin() + 1, calls.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{"Reset", "SetSearchW()", "SetOffset(0)", "SetMax(1)"}));
    EXPECT_THAT(Log(), Contains(HasSubstr("ipc probe: reply received after")));
    // The request's last line follows its answer.
    EXPECT_TRUE(WaitUntil([&] { return LogHas("(kind_tag=1) finished"); }));
}

TEST_F(IpcWorkerTest, StartUpFailureIsReturnedAndNothingIsRegistered) {
    platform->loadError = "Failed to load Everything DLL sdk.dll: missing";
    failedLoads = 1;
    auto probe = EverythingIpcProbe("sdk.dll", env);
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), "Failed to load Everything DLL sdk.dll: missing");
    platform->loadError.clear();
    EXPECT_TRUE(EverythingIpcProbe("sdk.dll", env));
    EXPECT_EQ(engine->loads.load(), 2);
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
    EXPECT_EQ(engine->loads.load(), 1);
    ShutdownEverythingIpcWorker(env.log);
    ShutdownEverythingIpcWorker(env.log);
    EXPECT_EQ(LogCount("ipc worker shutdown dispatch"), 1u);
    EXPECT_EQ(LogCount("ipc worker shutdown complete"), 1u);
    EXPECT_THAT(engine->TakeCalls(), Contains("SetReplyWindow(null)"));
    EXPECT_TRUE(WaitUntil([&] { return engine->unloads.load() == 1; }));
}

TEST_F(IpcWorkerTest, StoppingWithoutAWorkerLogsNothing) {
    ShutdownEverythingIpcWorker(env.log);
    EXPECT_THAT(Log(), Not(Contains("ipc worker shutdown dispatch")));
}

}  // namespace
}  // namespace pinnacove::search
