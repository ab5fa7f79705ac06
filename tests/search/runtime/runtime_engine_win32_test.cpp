// The search commands through the program's dispatcher against the stand-in engine under Wine:
// an uninstall entry under HKCU names a stand-in folder, the system's runtime host finds, starts
// and probes it, and a counting wrapper around that host shows which steps a call ran.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/paths.h"
#include "commands/search.h"
#include "library/layout_db/layout_db.h"
#include "search/everything_standin/standin_engine.h"
#include "search/runtime/system_host.h"
#include "search/runtime/uninstall_fixture.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove::search {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using pinnacove::testing::CommandAnswer;
using pinnacove::testing::StandinEngine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// How often the steps that reach the registry, the library copy and the engine ran.
struct StepCounts {
    std::atomic<int> findInstall{0};
    std::atomic<int> prepareSdk{0};
    std::atomic<int> probe{0};
    std::atomic<int> startInstall{0};
};

// The system's host, counting its calls.
class CountingHost : public RuntimeHost {
public:
    CountingHost(std::unique_ptr<RuntimeHost> inner, std::shared_ptr<StepCounts> counts)
        : m_inner(std::move(inner)), m_counts(std::move(counts)) {}
    void Log(std::string_view line) override { m_inner->Log(line); }
    std::optional<std::string> ReadLayout(std::string_view key) override { return m_inner->ReadLayout(key); }
    void WriteLayout(std::string_view key, std::string_view value) override { m_inner->WriteLayout(key, value); }
    std::optional<EverythingInstall> FindInstall() override {
        ++m_counts->findInstall;
        return m_inner->FindInstall();
    }
    Status StartInstall(const std::string& exe) override {
        ++m_counts->startInstall;
        return m_inner->StartInstall(exe);
    }
    Result<std::string> PrepareSdk() override {
        ++m_counts->prepareSdk;
        return m_inner->PrepareSdk();
    }
    Result<EverythingStatus> QueryStatus(const std::string& lib) override { return m_inner->QueryStatus(lib); }
    Result<std::uint32_t> IncrementRunCount(const std::string& lib, const std::string& path) override {
        return m_inner->IncrementRunCount(lib, path);
    }
    Status Probe(const std::string& lib) override {
        ++m_counts->probe;
        return m_inner->Probe(lib);
    }
    Result<EverythingSearchPage> Search(const std::string& lib, const records::SearchQuery& q,
                                        const std::function<void()>& queued) override {
        return m_inner->Search(lib, q, queued);
    }
    Result<EverythingSearchPage> Snapshot(const std::string& lib, const records::SearchQuery& q,
                                          const std::function<void()>& queued) override {
        return m_inner->Snapshot(lib, q, queued);
    }
    void ShutdownWorker() override { m_inner->ShutdownWorker(); }
    std::chrono::steady_clock::time_point Now() override { return m_inner->Now(); }
    void Sleep(std::chrono::milliseconds d) override { m_inner->Sleep(d); }

private:
    std::unique_ptr<RuntimeHost> m_inner;
    std::shared_ptr<StepCounts> m_counts;
};

class RuntimeEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        commands::SetSearchHostFactory([counts = m_counts](const framework::AppHandle& app) {
            return std::make_unique<CountingHost>(CreateSystemRuntimeHost(app), counts);
        });
        fs::create_directories(m_tree.path() / "alphadir");
        for (const char* name : {"alpha1.txt", "Alpha2.log", "beta.txt", "alphadir/inner.txt"}) {
            std::ofstream(m_tree.path() / name) << "x";
        }
    }
    void TearDown() override {
        commands::ShutdownSearchRuntime(m_app.handle());
        commands::SetSearchHostFactory(nullptr);
    }

    std::string Fixture(const std::string& extra = {}) const {
        return "root " + m_tree.path().string() + "\nset mid 1200\n" + extra;
    }
    // The entry the program finds the engine through, naming the engine's folder.
    void Install(const StandinEngine& engine, const std::wstring& version = L"1.4.1.1026") {
        m_entries.Add(L"AacPinnacoveTestStandin", {{L"DisplayName", L"Everything " + version + L" (x64)"},
                                                   {L"InstallLocation", engine.Folder().wstring()},
                                                   {L"DisplayVersion", version}});
    }
    CommandAnswer Call(const std::string& command, json args = json::object(),
                       std::chrono::seconds limit = std::chrono::seconds(40)) {
        return pinnacove::testing::DispatchAndWait(m_app.handle(), command, std::move(args), limit);
    }
    // The search debug log's messages so far, without their time stamps.
    std::vector<std::string> LogLines(const std::string& prefix = {}) const {
        std::ifstream in(m_app.dataDir() / "search-debug.log", std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            const auto gap = line.find("] ");
            if (gap != std::string::npos) line.erase(0, gap + 2);
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    std::optional<std::string> Stored(std::string_view key) const {
        auto value = layout_db::GetLayoutPayload(m_app.handle(), key);
        return value ? *value : std::nullopt;
    }

    std::shared_ptr<StepCounts> m_counts = std::make_shared<StepCounts>();
    pinnacove::testing::TempDir m_tree;
    testing::UninstallFixture m_entries;
    pinnacove::testing::TestApp m_app;
};

TEST_F(RuntimeEngineTest, StoppedEngineIsStartedThenReadyStateIsReusedWithoutTheRegistry) {
    StandinEngine engine(Fixture(), /*waitForWindow=*/false, /*start=*/false);
    Install(engine);

    auto started = Call("start_search_runtime");
    ASSERT_TRUE(started.ok) << started.json;
    EXPECT_EQ(started.json, R"({"state":"installed_ready","provider":"installed","message":null})");
    EXPECT_THAT(engine.Calls("start args="), ElementsAre("start args=-startup"));
    EXPECT_EQ(Stored("search.lastProvider"), "\"installed\"");
    EXPECT_EQ(Stored("search.autoStartRuntime"), "true");
    const auto startup = LogLines("start_search_runtime:");
    ASSERT_GE(startup.size(), 6u);
    EXPECT_EQ(startup[0], "start_search_runtime: enter");
    EXPECT_THAT(startup[1], HasSubstr("Everything.exe version=Some(\"1.4.1.1026\")"));
    EXPECT_THAT(startup, ::testing::IsSupersetOf({"start_search_runtime: initial probe failed",
                                                  "start_search_runtime: desktop instance start requested",
                                                  "start_search_runtime: probe ok after desktop start"}));
    ASSERT_EQ(m_counts->findInstall, 1);
    ASSERT_EQ(m_counts->startInstall, 1);
    const fs::path library = m_app.dataDir() / "everything-sdk" / "Everything64.dll";
    ASSERT_TRUE(fs::exists(library));
    const auto copied = fs::last_write_time(library);

    // From here on: pages, the snapshot and the status, with no registry read, copy or probe.
    const std::size_t logged = LogLines().size();
    auto first = Call("search_files", {{"query", {{"keyword", " mid "}, {"limit", 50}}}});
    ASSERT_TRUE(first.ok) << first.json;
    const json page = json::parse(first.json);
    EXPECT_EQ(page["items"].size(), 50u);
    EXPECT_EQ(page["items"][0]["name"], "mid-000000.txt");
    EXPECT_EQ(page["totalResults"], 1200);
    EXPECT_EQ(page["hasMore"], true);
    EXPECT_EQ(page["runtimeState"], "installed_ready");
    auto second = Call("search_files", {{"query", {{"keyword", "mid"}, {"offset", 50}, {"limit", 50}}}});
    ASSERT_TRUE(second.ok) << second.json;
    EXPECT_EQ(json::parse(second.json)["items"][0]["name"], "mid-000050.txt");
    auto last = Call("search_files", {{"query", {{"keyword", "mid"}, {"offset", 1150}, {"limit", 50}}}});
    ASSERT_TRUE(last.ok) << last.json;
    EXPECT_EQ(json::parse(last.json)["hasMore"], false);
    auto whole =
        Call("get_complete_search_snapshot", {{"query", {{"keyword", " mid "}, {"offset", 7}, {"limit", 250000}}}});
    ASSERT_TRUE(whole.ok) << whole.json;
    const json items = json::parse(whole.json);
    ASSERT_EQ(items.size(), 1200u);
    EXPECT_EQ(items[0]["name"], "mid-000000.txt");  // from offset 0 whatever was asked
    EXPECT_EQ(items[1199]["name"], "mid-001199.txt");
    // The engine's list is whole now: a snapshot of any limit is cut from it without a query.
    const std::size_t queries = engine.Calls("query2 ").size();
    auto again = Call("get_complete_search_snapshot", {{"query", {{"keyword", "mid"}, {"limit", 0}}}});
    ASSERT_TRUE(again.ok) << again.json;
    EXPECT_EQ(json::parse(again.json).size(), 1200u);
    EXPECT_EQ(engine.Calls("query2 ").size(), queries);

    EXPECT_EQ(m_counts->findInstall, 1);
    EXPECT_EQ(m_counts->prepareSdk, 1);
    EXPECT_EQ(m_counts->startInstall, 1);
    EXPECT_EQ(fs::last_write_time(library), copied);
    std::vector<std::string> later = LogLines();
    later.erase(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(logged));
    std::vector<std::string> startupLines;
    for (const auto& line : later) {
        if (line.rfind("start_search_runtime:", 0) == 0) startupLines.push_back(line);
    }
    ASSERT_EQ(startupLines.size(), 10u);  // five calls, each entering and reusing
    for (std::size_t i = 0; i < startupLines.size(); i += 2) {
        EXPECT_EQ(startupLines[i], "start_search_runtime: enter");
        EXPECT_EQ(startupLines[i + 1], "start_search_runtime: reuse installed_ready state");
    }
    EXPECT_THAT(engine.Calls("start args="), ::testing::SizeIs(1));
}

TEST_F(RuntimeEngineTest, IndexingEngineGivesInitializingAndTheNextCallStartsOver) {
    StandinEngine engine(Fixture("db_loading_ms 600000\n"));
    ASSERT_TRUE(engine.Started());
    Install(engine);
    const json initializing = {{"state", "initializing"},
                               {"provider", "installed"},
                               {"message",
                                "EverythingInitializing: Installed Everything is still starting or building its "
                                "initial index"}};

    auto first = Call("start_search_runtime");
    ASSERT_TRUE(first.ok) << first.json;
    EXPECT_EQ(json::parse(first.json), initializing);
    auto second = Call("start_search_runtime");
    ASSERT_TRUE(second.ok) << second.json;
    EXPECT_EQ(json::parse(second.json), initializing);

    EXPECT_EQ(m_counts->findInstall, 2);
    EXPECT_EQ(m_counts->prepareSdk, 2);
    EXPECT_EQ(m_counts->startInstall, 0);  // the probe was answered both times
    EXPECT_THAT(LogLines("start_search_runtime: probe ok"), ::testing::SizeIs(2));
    EXPECT_EQ(Stored("search.lastProvider"), "\"installed\"");
    auto status = Call("get_search_runtime_status");
    EXPECT_EQ(json::parse(status.json), initializing);
}

TEST_F(RuntimeEngineTest, UnreachableEngineGivesIpcUnavailableWithTheVersion) {
    struct Case {
        const char* name;
        const char* fixture;
        bool running;
        std::wstring version;
        std::string expected;
        std::string afterTimeout;
    };
    const std::vector<Case> cases = {
        {"refusing every query", "mode refuse\n", true, L"1.4.1.1026",
         "EverythingIpcUnavailable: Installed Everything (version 1.4.1.1026) is running but Pinnacove could not "
         "reach its desktop IPC instance",
         "start_search_runtime: inspect_runtime after timeout reachable=true database_loaded=true"},
        {"started without a window, empty version", "mode not_running\n", false, L"",
         "EverythingIpcUnavailable: Installed Everything (version ) is running but Pinnacove could not reach its "
         "desktop IPC instance",
         "start_search_runtime: inspect_runtime after timeout reachable=false database_loaded=false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandinEngine engine(Fixture(c.fixture), c.running, c.running);
        testing::UninstallFixture entry;
        entry.Add(L"AacPinnacoveTestStandin", {{L"DisplayName", L"Everything"},
                                               {L"InstallLocation", engine.Folder().wstring()},
                                               {L"DisplayVersion", c.version}});
        const std::size_t logged = LogLines().size();

        auto answer = Call("search_files", {{"query", {{"keyword", "alpha"}}}});
        ASSERT_TRUE(answer.answered);
        ASSERT_FALSE(answer.ok);
        EXPECT_EQ(json::parse(answer.json), c.expected);
        EXPECT_EQ(json::parse(Call("get_search_runtime_status").json),
                  json({{"state", "unavailable"}, {"provider", nullptr}, {"message", c.expected}}));
        EXPECT_TRUE(engine.WaitForCall("start args=-startup"));
        std::vector<std::string> later = LogLines();
        later.erase(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(logged));
        EXPECT_THAT(later, ::testing::Contains(::testing::StartsWith(c.afterTimeout)));
        EXPECT_THAT(later, ::testing::Contains("start_search_runtime: ipc unavailable: " + c.expected));
        // The library stays prepared after the failure.
        EXPECT_TRUE(fs::exists(m_app.dataDir() / "everything-sdk" / "Everything64.dll"));
        commands::ShutdownSearchRuntime(m_app.handle());
    }
}

// A hung engine holds no step of the start-up for long, so the start-up ends, with the
// unreachable engine's text, and so does the wait of a caller that came while it ran.
TEST_F(RuntimeEngineTest, HungEngineEndsTheStartupAndReleasesItsWaiters) {
    StandinEngine engine(Fixture("mode hung\n"));
    ASSERT_TRUE(engine.Started());
    Install(engine);
    const std::string expected =
        "EverythingIpcUnavailable: Installed Everything (version 1.4.1.1026) is running but Pinnacove could not "
        "reach its desktop IPC instance";
    const auto began = std::chrono::steady_clock::now();
    auto leader = pinnacove::testing::DispatchAsync(m_app.handle(), "start_search_runtime", json::object());
    auto follower =
        pinnacove::testing::DispatchAsync(m_app.handle(), "search_files", {{"query", {{"keyword", "alpha"}}}});
    for (auto* call : {&leader, &follower}) {
        ASSERT_EQ(call->wait_for(std::chrono::seconds(45)), std::future_status::ready);
        const CommandAnswer answer = call->get();
        ASSERT_FALSE(answer.ok);
        EXPECT_EQ(json::parse(answer.json), expected);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_TRUE(engine.WaitForCall("hung"));
    EXPECT_EQ(m_counts->findInstall, 1);  // the second caller waited for the first one's start-up
}

TEST_F(RuntimeEngineTest, RunCountsReachTheEngineAndComeBackInResults) {
    const std::string beta = (m_tree.path() / "beta.txt").string();
    StandinEngine engine(Fixture("runcount " + beta + " 4\n"));
    ASSERT_TRUE(engine.Started());
    Install(engine);
    const std::string alpha = (m_tree.path() / "alpha1.txt").string();

    auto blank = Call("record_search_result_run", {{"path", "  "}});
    ASSERT_TRUE(blank.ok);
    EXPECT_EQ(blank.json, "null");
    EXPECT_EQ(m_counts->findInstall, 0);

    for (int i = 0; i < 2; ++i) {
        auto run = Call("record_search_result_run", {{"path", "  " + alpha + " "}});
        ASSERT_TRUE(run.ok) << run.json;
        EXPECT_EQ(run.json, "null");
    }
    EXPECT_THAT(engine.Calls("inc_run_count "),
                ElementsAre("inc_run_count path=" + alpha + " count=1", "inc_run_count path=" + alpha + " count=2"));
    EXPECT_EQ(m_counts->findInstall, 1);

    auto page = Call("search_files", {{"query", {{"keyword", "txt"}}}});
    ASSERT_TRUE(page.ok) << page.json;
    std::map<std::string, std::uint32_t> counts;
    const json body = json::parse(page.json);
    for (const auto& item : body["items"])
        counts[item["name"].get<std::string>()] = item["runCount"].get<std::uint32_t>();
    EXPECT_EQ(counts["alpha1.txt"], 2u) << page.json;
    EXPECT_EQ(counts["beta.txt"], 4u);
    EXPECT_EQ(counts["inner.txt"], 0u);
}

}  // namespace
}  // namespace pinnacove::search
