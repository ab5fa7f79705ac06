// The search commands through the program's dispatcher with a scripted host in place of the
// system's: answers as JSON, argument errors, and the blocking-pool measurement: while twelve
// typed searches wait on one stalled start-up, an icon batch, a preview and a launch-sized
// job on the shared blocking pool still answer at once, and the searches reach the engine in
// the order they were typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "base/paths.h"
#include "commands/search.h"
#include "search/runtime/fake_host.h"
#include "search/runtime/search_runtime.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;
using search::testing::FakeHost;
using Clock = std::chrono::steady_clock;

// Hands every command the same scripted host.
class ForwardingHost : public search::RuntimeHost {
public:
    explicit ForwardingHost(FakeHost& host) : m_host(host) {}
    void Log(std::string_view line) override { m_host.Log(line); }
    std::optional<std::string> ReadLayout(std::string_view key) override { return m_host.ReadLayout(key); }
    void WriteLayout(std::string_view key, std::string_view value) override { m_host.WriteLayout(key, value); }
    std::optional<search::EverythingInstall> FindInstall() override { return m_host.FindInstall(); }
    Status StartInstall(const std::string& exe) override { return m_host.StartInstall(exe); }
    Result<std::string> PrepareSdk() override { return m_host.PrepareSdk(); }
    Result<search::EverythingStatus> QueryStatus(const std::string& lib) override { return m_host.QueryStatus(lib); }
    Result<std::uint32_t> IncrementRunCount(const std::string& lib, const std::string& path) override {
        return m_host.IncrementRunCount(lib, path);
    }
    Status Probe(const std::string& lib) override { return m_host.Probe(lib); }
    Result<search::EverythingSearchPage> Search(const std::string& lib, const records::SearchQuery& q,
                                                const std::function<void()>& queued) override {
        return m_host.Search(lib, q, queued);
    }
    Result<search::EverythingSearchPage> Snapshot(const std::string& lib, const records::SearchQuery& q,
                                                  const std::function<void()>& queued) override {
        return m_host.Snapshot(lib, q, queued);
    }
    void ShutdownWorker() override { m_host.ShutdownWorker(); }
    Clock::time_point Now() override { return m_host.Now(); }
    void Sleep(std::chrono::milliseconds d) override { m_host.Sleep(d); }

private:
    FakeHost& m_host;
};

using testing::DispatchAsync;

class SearchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        commands::SetSearchHostFactory(
            [this](const framework::AppHandle&) { return std::make_unique<ForwardingHost>(m_host); });
    }
    void TearDown() override {
        commands::ShutdownSearchRuntime(m_app.handle());
        commands::SetSearchHostFactory(nullptr);
    }
    testing::CommandAnswer Call(const std::string& command, json args) {
        return testing::DispatchAndWait(m_app.handle(), command, std::move(args), std::chrono::seconds(20));
    }

    FakeHost m_host;
    testing::TempDir m_dir;
    testing::TestApp m_app;
};

TEST_F(SearchCommandTest, AnswersAreWrittenWithTheirFieldsAndNulls) {
    auto status = Call("get_search_runtime_status", json::object());
    ASSERT_TRUE(status.ok);
    EXPECT_EQ(status.json, R"({"state":"unknown","provider":null,"message":null})");

    m_host.search = [](const records::SearchQuery&) {
        search::EverythingSearchPage page;
        page.items.push_back({"C:\\a.txt", "a.txt", "C:\\", true, false, "", "a.txt", "C:\\", 3});
        page.total = 51;
        return page;
    };
    auto page = Call("search_files", {{"query", {{"keyword", " a "}, {"limit", 0}}}});
    ASSERT_TRUE(page.ok) << page.json;
    const json body = json::parse(page.json);
    EXPECT_EQ(body["limit"], 200);
    EXPECT_EQ(body["hasMore"], true);
    EXPECT_EQ(body["provider"], "installed");
    EXPECT_EQ(body["runtimeState"], "installed_ready");
    EXPECT_EQ(body["items"][0]["runCount"], 3);

    status = Call("get_search_runtime_status", json::object());
    EXPECT_EQ(status.json, R"({"state":"installed_ready","provider":"installed","message":null})");
}

TEST_F(SearchCommandTest, ArgumentErrorsAndBlankPaths) {
    auto icons = Call("get_search_result_icons", {{"requests", json::array()}});
    ASSERT_FALSE(icons.ok);
    EXPECT_THAT(icons.json, ::testing::HasSubstr("iconSize"));
    auto shape = Call("get_search_result_icons", {{"requests", {5}}, {"iconSize", 32}});
    ASSERT_FALSE(shape.ok);
    EXPECT_THAT(shape.json, ::testing::HasSubstr("struct SearchIconRequest"));
    auto empty = Call("get_search_result_icons", {{"requests", json::array()}, {"iconSize", 32}});
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.json, "[]");

    auto run = Call("record_search_result_run", {{"path", "   "}});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.json, "null");
    EXPECT_TRUE(m_host.Calls().empty());

    auto preview = Call("get_search_preview", {{"path", " "}});
    ASSERT_FALSE(preview.ok);
    EXPECT_EQ(json::parse(preview.json), "Preview path cannot be empty");
}

TEST_F(SearchCommandTest, TypedSearchesWaitingOnAStartupLeaveTheSharedPoolFree) {
    const std::string file = PathToUtf8(m_dir.path() / "note.txt");
    std::ofstream(PathFromUtf8(file)) << "hello";

    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> first = true;
    m_host.onFind = [&] {
        if (first.exchange(false)) released.wait_for(std::chrono::seconds(10));
    };
    m_host.search = [](const records::SearchQuery& q) {
        search::EverythingSearchPage page;
        page.total = static_cast<std::uint32_t>(q.keyword.size());
        return page;
    };

    const std::string word = "pinnacovexyz";
    std::vector<std::future<testing::CommandAnswer>> typed;
    for (std::size_t n = 1; n <= word.size(); ++n) {
        typed.push_back(DispatchAsync(m_app.handle(), "search_files", {{"query", {{"keyword", word.substr(0, n)}}}}));
    }
    const auto began = Clock::now();
    auto icons = DispatchAsync(m_app.handle(), "get_search_result_icons",
                               {{"requests", {{{"path", file}}, {{"path", "C:\\missing.exe"}}}}, {"iconSize", 32}});
    auto preview = DispatchAsync(m_app.handle(), "get_search_preview", {{"path", file}});
    // A launch is one more blocking-pool job.
    std::promise<Clock::time_point> launched;
    boost::asio::post(m_app.handle().BlockingPool(), [&] { launched.set_value(Clock::now()); });

    // The stalled start-up holds its searches for 10 s: side work that waited behind them would take
    // at least that long, so the bounds below leave room for a loaded machine and still tell the two
    // apart.
    ASSERT_EQ(icons.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    ASSERT_EQ(preview.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    const auto launchedAt = launched.get_future().get();
    const auto sideWork = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    const auto launchWait = std::chrono::duration_cast<std::chrono::milliseconds>(launchedAt - began);
    std::printf(
        "[measure] shared-pool work during a stalled start-up with 12 typed searches: icons+preview %lld ms, "
        "launch job started after %lld ms\n",
        static_cast<long long>(sideWork.count()), static_cast<long long>(launchWait.count()));
    EXPECT_TRUE(icons.get().ok);
    EXPECT_TRUE(preview.get().ok);
    EXPECT_LT(sideWork, std::chrono::seconds(6));
    // Nothing has reached the engine: every search still waits on the start-up.
    EXPECT_EQ(m_host.CountCalls("Search"), 0);

    release.set_value();
    for (auto& answer : typed) {
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(answer.get().ok);
    }
    EXPECT_EQ(m_host.CountCalls("FindInstall"), 1);
    std::vector<std::size_t> lengths;
    for (const auto& query : m_host.Searches()) lengths.push_back(query.keyword.size());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

}  // namespace
}  // namespace pinnacove
