/*
 * Drives an App through start-up, command routing, background work and exit. Builder gives each
 * test the same base: two recording plug-ins, a managed Counter, an authorizer that grants a
 * single plug-in command, and a run callback; a test adds what it needs before Build. Run blocks
 * until Exit is called, so tests that need the main loop while they go on working run it on a
 * second thread, reach it through an AppHandle, and finish with Exit and then join. The Journal is
 * declared before the app in each test, because plug-ins and callbacks keep references to it.
 */
#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/runtime.h"

namespace pinnacove {
namespace {

using framework::AppHandle;
using framework::RunEvent;
using framework::RunEventKind;

// Collects lines in the order they happen. Only add takes the lock; the lifecycle test reads lines
// directly, which it may do because Run has returned by then.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(std::string line) {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
};

// Notes its start and each run event in the journal and answers one command, so that tests can
// tell which plug-in was reached and when.
class RecordingPlugin : public framework::Plugin {
public:
    RecordingPlugin(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    std::string_view Name() const override { return m_name; }
    Status Initialize(const AppHandle&) override {
        m_journal.add(m_name + " init");
        return {};
    }
    bool HandleCommand(const AppHandle&, std::string_view command, framework::InvokeRequest&,
                       framework::Responder& responder) override {
        // False tells the caller that the command is not this plug-in's; the responder must then
        // be left unused.
        if (command != "ping") return false;
        // Resolve takes JSON text, so the quotation marks belong to the answer.
        responder.Resolve("\"pong from " + m_name + "\"");
        return true;
    }
    void OnRunEvent(const AppHandle&, const RunEvent& event) override {
        // The kind is written as its number, so the expected journal depends on the order of the
        // RunEventKind values.
        m_journal.add(m_name + " event " + std::to_string(static_cast<int>(event.kind)));
    }

private:
    std::string m_name;
    Journal& m_journal;
};

struct Counter {
    std::atomic<int> value{0};
};
// Must never be passed to Manage: two tests rely on its absence.
struct NeverRegistered {};

// The run callback and both plug-ins refer to the journal, so it has to outlive the returned
// builder and the app built from it.
framework::AppBuilder Builder(Journal& journal) {
    framework::AppBuilder builder;
    builder.Config({"com.zorvik.pinnacove", "Pinnacove", "1.0.9"})
        .Paths(std::make_unique<framework::FixedPathResolver>(std::filesystem::temp_directory_path()))
        .AddPlugin(std::make_unique<RecordingPlugin>("first", journal))
        .AddPlugin(std::make_unique<RecordingPlugin>("second", journal))
        .Manage(std::make_shared<Counter>())
        .Authorizer([](const std::string& label, const std::string& command) {
            // Both parts have to match: "plugin:second|ping" from "settings" is refused, and so is
            // "plugin:first|ping" from "main".
            return label == "main" && command == "plugin:second|ping";
        })
        .OnRun([&journal](const AppHandle&, const RunEvent& event) {
            journal.add("run " + std::to_string(static_cast<int>(event.kind)));
        });
    return builder;
}

TEST(App, PluginsAndTheRunCallbackSeeTheLifecycleInOrder) {
    Journal journal;
    auto app = Builder(journal)
                   .Setup([&](const AppHandle& handle) {
                       journal.add("setup");
                       // Exit from another thread, as the console handler does.
                       std::thread([handle] { handle.Exit(3); }).detach();
                       return Status{};
                   })
                   .Build();
    ASSERT_TRUE(app) << app.error();
    // Run returns the code that was given to Exit.
    EXPECT_EQ((*app)->Run(), 3);
    // Plug-ins start in the order they were added, and setup follows once they are ready. Each of
    // the three events then reaches first, second and the run callback in turn, which makes 3 + 3
    // * 3 = 12 lines.
    const std::vector<std::string> expected = {"first init",     "second init",   "setup",          "first event 0",
                                               "second event 0", "run 0",         "first event 1",  "second event 1",
                                               "run 1",          "first event 2", "second event 2", "run 2"};
    EXPECT_EQ(journal.lines, expected);
}

TEST(App, ManagedStateIsOneObjectPerType) {
    Journal journal;
    auto builder = Builder(journal);
    builder.Manage(std::make_shared<Counter>());  // a second one is refused
    auto app = builder.Build();
    ASSERT_TRUE(app);
    const AppHandle handle = (*app)->Handle();
    handle.State<Counter>().value = 5;
    // The 5 was written on the test's thread; reading it on another shows that state is shared by
    // the whole app and not kept per thread.
    std::thread([handle] { EXPECT_EQ(handle.State<Counter>().value.load(), 5); }).join();
    // Has can ask about a missing type, where State would end the process.
    EXPECT_FALSE(handle.States().Has<NeverRegistered>());
}

TEST(AppDeathTest, LookingUpAnUnregisteredTypeStopsNamingTheType) {
    // This style runs the test afresh in the child process instead of continuing after a plain
    // fork, which is unreliable once a process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Journal journal;
    auto app = Builder(journal).Build();
    ASSERT_TRUE(app);
    const AppHandle handle = (*app)->Handle();
    // The wildcard covers the unnamed namespace, which compilers spell differently in type names.
    EXPECT_DEATH(handle.State<NeverRegistered>(), "state not managed for type `pinnacove::.*NeverRegistered`");
}

// What a responder delivered: success or failure, and the JSON text as it came, with strings still
// quoted.
struct Answer {
    bool ok;
    std::string json;
    bool operator==(const Answer&) const = default;
};

// Routes one call as a page's call is routed: on the main loop, through the permission check.
Answer Invoke(const AppHandle& handle, std::string command, std::string label) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    // The callback shares ownership of the promise, which keeps it alive for as long as an answer
    // can still come. The command is copied here because the request below needs it too.
    framework::Responder responder(command, [promise](bool ok, std::string json) { promise->set_value({ok, json}); });
    handle.Route({command, nlohmann::json::object(), std::nullopt, std::move(label)}, std::move(responder));
    return future.get();
}

TEST(App, PluginCommandsAreCheckedAgainstTheGrantsThenRouted) {
    Journal journal;
    auto app =
        Builder(journal)
            .Dispatcher([](const AppHandle&, framework::InvokeRequest& request, framework::Responder& responder) {
                // Returning false for other names is what leads to the "not found" answer for
                // other_command.
                if (request.command != "own_command") return false;
                responder.Resolve("1");
                return true;
            })
            .Build();
    ASSERT_TRUE(app);
    const AppHandle handle = (*app)->Handle();
    // The loop needs its own thread because the test's thread waits inside Invoke.
    std::thread loop([&] { (*app)->Run(); });

    EXPECT_EQ(Invoke(handle, "plugin:second|ping", "main"), (Answer{true, "\"pong from second\""}));
    EXPECT_EQ(Invoke(handle, "plugin:second|ping", "settings"),
              (Answer{false, "\"Command plugin:second|ping not allowed by ACL\""}));
    EXPECT_EQ(Invoke(handle, "plugin:first|ping", "main"),
              (Answer{false, "\"Command plugin:first|ping not allowed by ACL\""}));
    // The authorizer would say no to this pair, so the answer shows that commands without the
    // plug-in prefix are not put to it.
    EXPECT_EQ(Invoke(handle, "own_command", "settings"), (Answer{true, "1"}));
    EXPECT_EQ(Invoke(handle, "other_command", "main"), (Answer{false, "\"Command other_command not found\""}));
    // Without a bar the name holds no plug-in command, and the answer is "not found" instead of a
    // refusal by the ACL.
    EXPECT_EQ(Invoke(handle, "plugin:second", "main"), (Answer{false, "\"Command plugin:second not found\""}));
    // Exit has to come first, or join would wait for a loop that never ends.
    handle.Exit(0);
    loop.join();
}

TEST(App, BlockingJobsReturnTheirValueOrTheJoinError) {
    Journal journal;
    auto app = Builder(journal).Build();
    ASSERT_TRUE(app);
    const AppHandle handle = (*app)->Handle();
    std::thread loop([&] { (*app)->Run(); });

    std::promise<std::vector<std::string>> done;
    // The coroutine gets the handle and the promise as parameters, not captures: parameters are
    // kept in the coroutine's frame, while captures would vanish with the temporary lambda at its
    // first suspension.
    framework::Spawn(
        handle.Runtime(), [](AppHandle h, std::promise<std::vector<std::string>>& out) -> framework::Task<void> {
            std::vector<std::string> seen;
            auto value = co_await framework::RunBlocking(h.BlockingPool(), [] { return 42; });
            seen.push_back(value ? std::to_string(*value) : value.error());
            // An exception in the job does not come out of co_await; it arrives as the error "task
            // panicked: " followed by its text.
            auto failed =
                co_await framework::RunBlocking(h.BlockingPool(), []() -> int { throw std::runtime_error("boom"); });
            seen.push_back(failed ? "value" : failed.error());
            // The main thread is the one that called Run, here the loop thread.
            auto onMain = co_await framework::RunOnMain(h.Main(), [&h] { return h.Main().IsMainThread(); });
            seen.push_back(onMain && *onMain ? "on main" : "off main");
            // A job without a value still yields a result that can be tested for failure.
            auto nothing = co_await framework::RunBlocking(h.BlockingPool(), [] {});
            seen.push_back(nothing ? "void ok" : nothing.error());
            // Captured state that owns memory is moved along exactly once and freed once. (The job
            // is named first: GCC 12 destroys an owning lambda built inside a co_await twice.)
            std::string path = "C:\\Users\\someone\\Desktop\\a rather long file name.lnk";
            auto owned = std::make_unique<int>(7);
            auto job = [path = std::move(path), owned = std::move(owned)] { return path + std::to_string(*owned); };
            auto captured = co_await framework::RunBlocking(h.BlockingPool(), std::move(job));
            seen.push_back(captured ? *captured : captured.error());
            out.set_value(seen);
        }(handle, done));

    auto future = done.get_future();
    // The time limit turns a coroutine that never finishes into a failed test instead of a hang.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), (std::vector<std::string>{"42", "task panicked: boom", "on main", "void ok",
                                                      "C:\\Users\\someone\\Desktop\\a rather long file name.lnk7"}));
    handle.Exit(0);
    loop.join();
}

// Run is not called here, so the answers have to come without any help from the main loop.
TEST(App, AsyncCommandsAnswerFromTheBlockingPoolExactlyOnce) {
    Journal journal;
    auto app = Builder(journal).Build();
    ASSERT_TRUE(app);
    const AppHandle handle = (*app)->Handle();

    struct Case {
        std::function<void(framework::Responder)> start;
        bool ok;
        // For a success this is the raw JSON, for a failure the message after its JSON quoting is
        // removed.
        std::string text;
    };
    // The owning captures (a long string, a unique pointer) must be moved along and freed once:
    // AddressSanitizer reports the double free that GCC 12's coroutines produced.
    const std::vector<Case> cases = {
        {[&](framework::Responder r) {
             // The path has 64 characters and the owned number is 7, so the job returns 71.
             framework::AnswerOnBlockingPool(
                 handle.BlockingPool(), std::move(r), "Failed to join: ",
                 [path = std::string(64, 'p'), owned = std::make_unique<int>(7)] { return path.size() + *owned; },
                 [](framework::Responder& answer, std::size_t value) { answer.ResolveJson(value); });
         },
         true, "71"},
        {[&](framework::Responder r) {
             // The job throws, so the converter that would resolve "unreachable" must not run. The
             // answer is the given prefix followed by the join error.
             framework::AnswerOnBlockingPool(
                 handle.BlockingPool(), std::move(r), "Failed to join: ",
                 [owned = std::make_unique<std::string>("x")]() -> int { throw std::runtime_error("boom " + *owned); },
                 [](framework::Responder& answer, int) { answer.Resolve("\"unreachable\""); });
         },
         false, "Failed to join: task panicked: boom x"},
    };
    for (const Case& c : cases) {
        std::promise<std::pair<bool, std::string>> answered;
        // Shared with the callback, so that a late second answer would still find a live counter
        // after this round's locals are gone.
        auto count = std::make_shared<std::atomic<int>>(0);
        c.start(framework::Responder("cmd", [&answered, count](bool ok, std::string text) {
            // Only the first answer may touch the promise, because a second set_value would throw;
            // further ones are just counted.
            if (count->fetch_add(1) == 0) answered.set_value({ok, std::move(text)});
        }));
        auto future = answered.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto [ok, text] = future.get();
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(ok ? text : nlohmann::json::parse(text).get<std::string>(), c.text);
        EXPECT_EQ(count->load(), 1);
    }
}

}  // namespace
}  // namespace pinnacove

namespace pinnacove {
namespace {

TEST(App, ARuntimeTaskThatThrowsIsLoggedAndItsThreadKeepsServing) {
    Journal journal;
    // One thread, so that the tasks run in the order they were posted.
    auto app = Builder(journal).Threads(1, 1).Build();
    ASSERT_TRUE(app) << app.error();
    const AppHandle handle = (*app)->Handle();
    ::testing::internal::CaptureStderr();
    // Without a way back, the first failure would have ended the only thread.
    for (int i = 0; i < 5; ++i) {
        // Five failures are queued ahead of the four tasks below, so those are served only if the
        // single thread survives every one of them.
        boost::asio::post(handle.Runtime(), [i] { throw std::runtime_error("task " + std::to_string(i) + " broke"); });
    }
    std::vector<std::future<void>> served;
    for (int i = 0; i < 4; ++i) {
        auto done = std::make_shared<std::promise<void>>();
        served.push_back(done->get_future());
        boost::asio::post(handle.Runtime(), [done] { done->set_value(); });
    }
    // With one thread, a finished later task means the failing ones have run and been logged, so
    // the captured output is complete when it is read.
    for (auto& task : served) {
        EXPECT_EQ(task.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Task 4 is the last to fail; its line shows that the thread came back after the four failures
    // before it.
    EXPECT_NE(log.find("Warning: Failed to run a runtime task: task 4 broke (the thread goes back to the runtime)"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace pinnacove
