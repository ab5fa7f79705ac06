// The search runtime's start-up against a scripted host: the steps and their debug lines, the
// outcome table with what each outcome leaves in the state, the reuse of a ready engine, the
// layout-store keys, one start-up at a time, and the reset at exit.
#include "search/runtime/search_runtime.h"
#include "records/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fake_host.h"

namespace pinnacove::search {
namespace {

using records::SearchProvider;
using records::SearchRuntimeState;
using records::SearchRuntimeStatus;
using ::testing::ElementsAre;
using testing::FakeHost;
using ::testing::HasSubstr;

constexpr const char* kInitializing =
    "EverythingInitializing: Installed Everything is still starting or building its initial index";

TEST(SearchRuntimeStartup, ProbeAnsweredWithLoadedIndexIsReadyAndLogsEachStep) {
    FakeHost host;
    SearchRuntime runtime;
    auto status = runtime.Start(host);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (SearchRuntimeStatus{SearchRuntimeState::kInstalledReady, SearchProvider::kInstalled, {}}));
    EXPECT_THAT(
        host.Lines(),
        ElementsAre("start_search_runtime: enter",
                    "start_search_runtime: installed exe=C:/Everything/Everything.exe version=Some(\"1.4.1.1026\")",
                    "start_search_runtime: sdk ready at C:/data/everything-sdk/Everything64.dll",
                    "start_search_runtime: probe ok"));
    EXPECT_EQ(runtime.SdkPath(), "C:/data/everything-sdk/Everything64.dll");
    EXPECT_EQ(host.Writes()["search.lastProvider"], std::vector<std::string>{"\"installed\""});
    EXPECT_EQ(host.CountCalls("StartInstall"), 0);
}

TEST(SearchRuntimeStartup, SecondCallAfterReadyReusesTheStateWithoutRegistryCopyOrProbe) {
    FakeHost host;
    SearchRuntime runtime;
    ASSERT_TRUE(runtime.Start(host));
    FakeHost later;
    later.storedAutoStart = "true";
    later.install.reset();  // would fail if it were looked at
    auto status = runtime.Start(later);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->state, SearchRuntimeState::kInstalledReady);
    EXPECT_THAT(later.Lines(),
                ElementsAre("start_search_runtime: enter", "start_search_runtime: reuse installed_ready state"));
    EXPECT_THAT(later.Calls(), ElementsAre("ReadLayout"));
}

// Each row: what the host does, the call's answer, and what the state then reports.
struct OutcomeCase {
    const char* name;
    std::function<void(FakeHost&)> script;
    std::optional<std::string> error;  // none: success
    SearchRuntimeStatus status;
    std::string lastLine;
    bool writesProvider;
};

class StartupOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(StartupOutcomes, AnswerAndStateFollowTheTable) {
    const OutcomeCase& row = GetParam();
    FakeHost host;
    row.script(host);
    SearchRuntime runtime;
    auto result = runtime.Start(host);
    if (row.error) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), *row.error);
    } else {
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, row.status);
    }
    EXPECT_EQ(runtime.Status(), row.status);
    EXPECT_EQ(host.Lines().back(), row.lastLine);
    EXPECT_EQ(host.Writes().contains("search.lastProvider"), row.writesProvider);
}

const std::string kUnreachable =
    "EverythingIpcUnavailable: Installed Everything (version 1.4.1.1026) is running but Pinnacove could not reach "
    "its desktop IPC instance";

INSTANTIATE_TEST_SUITE_P(
    Table, StartupOutcomes,
    ::testing::Values(
        OutcomeCase{"NotInstalled",
                    [](FakeHost& h) { h.install.reset(); },
                    "EverythingNotFound: Installed Everything was not found",
                    {SearchRuntimeState::kNotInstalled, {}, "EverythingNotFound: Installed Everything was not found"},
                    "start_search_runtime: not installed: EverythingNotFound: Installed Everything was not found",
                    false},
        OutcomeCase{"SdkNotPrepared",
                    [](FakeHost& h) { h.library = Err("Everything SDK DLL is missing: x"); },
                    "EverythingSdkUnavailable: Everything SDK is unavailable: Everything SDK DLL is missing: x",
                    {SearchRuntimeState::kUnavailable,
                     {},
                     "EverythingSdkUnavailable: Everything SDK is unavailable: Everything SDK DLL is missing: x"},
                    "start_search_runtime: sdk unavailable: EverythingSdkUnavailable: Everything SDK is unavailable: "
                    "Everything SDK DLL is missing: x",
                    false},
        OutcomeCase{"ProbeAnsweredIndexLoading",
                    [](FakeHost& h) {
                        h.status = EverythingStatus{true, false};
                    },
                    std::nullopt,
                    {SearchRuntimeState::kInitializing, SearchProvider::kInstalled, kInitializing},
                    "start_search_runtime: probe ok",
                    true},
        OutcomeCase{
            "ProbeAnsweredStatusFailed",
            [](FakeHost& h) { h.status = Err("Failed to load Everything DLL"); },
            std::nullopt,
            {SearchRuntimeState::kInstalledReady, SearchProvider::kInstalled, {}},
            "start_search_runtime: inspect_runtime failed after successful probe: Failed to load Everything DLL",
            true},
        OutcomeCase{"EngineFailedToStart",
                    [](FakeHost& h) {
                        h.probes = {false};
                        h.startResult = Err("Installed Everything executable not found: C:/Everything/Everything.exe");
                    },
                    "EverythingIpcUnavailable: Failed to start installed Everything desktop instance: Installed "
                    "Everything executable not found: C:/Everything/Everything.exe",
                    {SearchRuntimeState::kUnavailable,
                     {},
                     "EverythingIpcUnavailable: Failed to start installed Everything desktop instance: Installed "
                     "Everything executable not found: C:/Everything/Everything.exe"},
                    "start_search_runtime: start failed: EverythingIpcUnavailable: Failed to start installed "
                    "Everything desktop instance: Installed Everything executable not found: "
                    "C:/Everything/Everything.exe",
                    false},
        OutcomeCase{"StartedThenAnswered",
                    [](FakeHost& h) {
                        h.probes = {false, false, false, true};
                    },
                    std::nullopt,
                    {SearchRuntimeState::kInstalledReady, SearchProvider::kInstalled, {}},
                    "start_search_runtime: probe ok after desktop start",
                    true},
        OutcomeCase{"NoAnswerRunningIndexLoading",
                    [](FakeHost& h) {
                        h.probes = {false};
                        h.status = EverythingStatus{true, false};
                    },
                    kInitializing,
                    {SearchRuntimeState::kInitializing, SearchProvider::kInstalled, kInitializing},
                    std::string("start_search_runtime: initializing: ") + kInitializing,
                    false},
        OutcomeCase{"NoAnswerNotRunning",
                    [](FakeHost& h) {
                        h.probes = {false};
                        h.status = EverythingStatus{false, false};
                    },
                    kUnreachable,
                    {SearchRuntimeState::kUnavailable, {}, kUnreachable},
                    "start_search_runtime: ipc unavailable: " + kUnreachable,
                    false},
        OutcomeCase{"NoAnswerStatusFailedEmptyVersion",
                    [](FakeHost& h) {
                        h.probes = {false};
                        h.install->version = "";
                        h.status = Err("boom");
                    },
                    "EverythingIpcUnavailable: Installed Everything (version ) is running but Pinnacove could not "
                    "reach its desktop IPC instance",
                    {SearchRuntimeState::kUnavailable,
                     {},
                     "EverythingIpcUnavailable: Installed Everything (version ) is running but Pinnacove could not "
                     "reach its desktop IPC instance"},
                    "start_search_runtime: ipc unavailable: EverythingIpcUnavailable: Installed Everything (version ) "
                    "is running but Pinnacove could not reach its desktop IPC instance",
                    false},
        OutcomeCase{"NoAnswerNoVersion",
                    [](FakeHost& h) {
                        h.probes = {false};
                        h.install->version.reset();
                        h.status = EverythingStatus{false, false};
                    },
                    "EverythingIpcUnavailable: Installed Everything is running but Pinnacove could not reach its "
                    "desktop IPC instance",
                    {SearchRuntimeState::kUnavailable,
                     {},
                     "EverythingIpcUnavailable: Installed Everything is running but Pinnacove could not reach its "
                     "desktop IPC instance"},
                    "start_search_runtime: ipc unavailable: EverythingIpcUnavailable: Installed Everything is running "
                    "but Pinnacove could not reach its desktop IPC instance",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchRuntimeStartup, UnreachableEngineIsStartedOnceThenProbedForFiveSeconds) {
    FakeHost host;
    host.probes = {false};
    host.probeCost = std::chrono::milliseconds(400);
    host.status = EverythingStatus{false, false};
    SearchRuntime runtime;
    ASSERT_FALSE(runtime.Start(host));
    EXPECT_EQ(host.Started(), std::vector<std::string>{"C:/Everything/Everything.exe"});
    // One initial probe, then probes of 400 ms with 100 ms pauses until 5 whole seconds passed.
    EXPECT_EQ(host.CountCalls("Probe"), 1 + 10);
    const auto lines = host.Lines();
    EXPECT_THAT(lines, ::testing::Contains("start_search_runtime: initial probe failed"));
    EXPECT_THAT(lines, ::testing::Contains("start_search_runtime: desktop instance start requested"));
    EXPECT_THAT(lines,
                ::testing::Contains(
                    "start_search_runtime: inspect_runtime after timeout reachable=false database_loaded=false"));
}

TEST(SearchRuntimeStartup, LibraryPathStaysAfterALaterFailureAndOnlyReadyWithAPathIsReused) {
    FakeHost host;
    host.probes = {false};
    host.status = EverythingStatus{false, false};
    SearchRuntime runtime;
    ASSERT_FALSE(runtime.Start(host));
    EXPECT_EQ(runtime.Status().state, SearchRuntimeState::kUnavailable);
    EXPECT_TRUE(runtime.SdkPath());

    // An initializing engine is not reused: the next call runs the whole start-up.
    FakeHost indexing;
    indexing.status = EverythingStatus{true, false};
    ASSERT_TRUE(runtime.Start(indexing));
    EXPECT_EQ(runtime.Status().state, SearchRuntimeState::kInitializing);
    FakeHost again;
    ASSERT_TRUE(runtime.Start(again));
    EXPECT_EQ(again.CountCalls("FindInstall"), 1);
    EXPECT_EQ(again.CountCalls("PrepareSdk"), 1);
    EXPECT_EQ(again.Writes()["search.lastProvider"], std::vector<std::string>{"\"installed\""});
}

TEST(SearchRuntimeStartup, VersionIsDebugQuotedInTheInstalledLine) {
    FakeHost host;
    host.install->version = "1.5 \"alpha\"\\x\n";
    SearchRuntime runtime;
    ASSERT_TRUE(runtime.Start(host));
    EXPECT_THAT(host.Lines()[1], HasSubstr("version=Some(\"1.5 \\\"alpha\\\"\\\\x\\n\")"));
    EXPECT_EQ(records::QuotedForMessage(std::string("a\x01\x7f\0b", 5)), "\"a\\u{1}\\u{7f}\\0b\"");
}

TEST(SearchRuntimeState, AutoStartDefaultIsWrittenOnlyWhenAbsentOrUnreadable) {
    struct Case {
        std::optional<std::string> stored;
        bool readFails;
        std::vector<std::string> written;
    };
    for (const Case& c : {Case{std::nullopt, false, {"true"}}, Case{"false", false, {}}, Case{"\"odd\"", false, {}},
                          Case{"false", true, {"true"}}}) {
        FakeHost host;
        host.storedAutoStart = c.stored;
        host.layoutReadFails = c.readFails;
        EnsureAutoStartDefault(host);
        EXPECT_EQ(host.Writes()["search.autoStartRuntime"], c.written) << c.stored.value_or("<absent>");
    }
}

TEST(SearchRuntimeState, StatusBeforeAnyStartupIsUnknownAndExitResetsEverything) {
    SearchRuntime runtime;
    EXPECT_EQ(runtime.Status(), (SearchRuntimeStatus{SearchRuntimeState::kUnknown, {}, {}}));
    FakeHost host;
    ASSERT_TRUE(runtime.Start(host));
    runtime.Shutdown(host);
    EXPECT_EQ(runtime.Status(), (SearchRuntimeStatus{SearchRuntimeState::kUnknown, {}, {}}));
    EXPECT_FALSE(runtime.SdkPath());
    EXPECT_EQ(host.Lines().back(), "shutdown_search_runtime: enter");
    EXPECT_EQ(host.CountCalls("ShutdownWorker"), 1);
}

// Holds the first start-up inside its install search until released, so that other callers
// arrive while it runs; later searches pass straight through.
class FirstFindGate {
public:
    explicit FirstFindGate(FakeHost& host) : m_released(m_release.get_future().share()) {
        host.onFind = [this] {
            if (!std::exchange(m_first, false)) return;
            m_entered.set_value();
            m_released.wait();
        };
    }
    void WaitUntilHeld() { m_entered.get_future().wait(); }
    void Release() { m_release.set_value(); }

private:
    std::promise<void> m_entered;
    std::promise<void> m_release;
    std::shared_future<void> m_released;
    bool m_first = true;
};

// Start-ups called together: one runs, the others wait for its outcome, so the engine is
// started once and nobody's probe supersedes another's.
TEST(SearchRuntimeStartup, ConcurrentCallersShareOneStartup) {
    FakeHost host;
    host.probes = {false, true};
    FirstFindGate gate(host);
    SearchRuntime runtime;
    auto leader = std::async(std::launch::async, [&] { return runtime.Start(host); });
    gate.WaitUntilHeld();
    std::vector<std::future<Result<SearchRuntimeStatus>>> followers;
    for (int i = 0; i < 11; ++i)
        followers.push_back(std::async(std::launch::async, [&] { return runtime.Start(host); }));
    // Every follower waits for the leader's start-up before it is let go.
    while (runtime.WaitingCallers() < followers.size()) std::this_thread::yield();
    gate.Release();
    ASSERT_TRUE(leader.get());
    for (auto& follower : followers) {
        auto status = follower.get();
        ASSERT_TRUE(status) << status.error();
        EXPECT_EQ(status->state, SearchRuntimeState::kInstalledReady);
    }
    EXPECT_EQ(host.CountCalls("FindInstall"), 1);
    EXPECT_EQ(host.CountCalls("StartInstall"), 1);
    EXPECT_EQ(host.CountCalls("Probe"), 2);
}

TEST(SearchRuntimeStartup, WaitersShareAFailureToo) {
    FakeHost host;
    host.install.reset();
    FirstFindGate gate(host);
    SearchRuntime runtime;
    auto leader = std::async(std::launch::async, [&] { return runtime.Start(host); });
    gate.WaitUntilHeld();
    auto follower = std::async(std::launch::async, [&] { return runtime.Start(host); });
    while (runtime.WaitingCallers() < 1) std::this_thread::yield();
    gate.Release();
    EXPECT_EQ(leader.get().error(), "EverythingNotFound: Installed Everything was not found");
    EXPECT_EQ(follower.get().error(), "EverythingNotFound: Installed Everything was not found");
    EXPECT_EQ(host.CountCalls("FindInstall"), 1);
    // A later call runs its own start-up.
    ASSERT_FALSE(runtime.Start(host));
    EXPECT_EQ(host.CountCalls("FindInstall"), 2);
}

TEST(SearchRuntimeStartup, AWaiterGivesUpOnAStartupThatDoesNotEnd) {
    FakeHost host;
    FirstFindGate gate(host);
    SearchRuntime runtime(std::chrono::milliseconds(200));
    auto leader = std::async(std::launch::async, [&] { return runtime.Start(host); });
    gate.WaitUntilHeld();
    auto follower = std::async(std::launch::async, [&] { return runtime.Start(host); });
    ASSERT_EQ(follower.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(follower.get().error(),
              "EverythingIpcUnavailable: The search runtime start-up under way did not finish within 200 ms");
    EXPECT_EQ(runtime.WaitingCallers(), 0u);
    EXPECT_EQ(StartupWaitTimedOutText(kStartupWaitLimit),
              "EverythingIpcUnavailable: The search runtime start-up under way did not finish within 60 s");
    gate.Release();
    EXPECT_TRUE(leader.get());
    EXPECT_EQ(host.CountCalls("FindInstall"), 1);
}

}  // namespace
}  // namespace pinnacove::search
