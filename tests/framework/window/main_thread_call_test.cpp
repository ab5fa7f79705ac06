#include "framework/window/main_thread_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

namespace pinnacove {
namespace {

using framework::MainLoop;
using framework::MainThreadCaller;

constexpr auto kTimeout = std::chrono::seconds(10);

// The portable main loop on a thread of its own, with a count of the tasks posted to it.
class LoopThread final : public MainLoop {
public:
    LoopThread() : m_inner(framework::CreatePortableMainLoop()) {
        std::promise<std::thread::id> id;
        auto idFuture = id.get_future();
        m_thread = std::thread([this] { m_inner->Run(); });
        m_inner->Post([&id] { id.set_value(std::this_thread::get_id()); });
        m_id = idFuture.get();
    }
    ~LoopThread() override {
        m_inner->Quit(0);
        m_thread.join();
    }

    void Post(Task task) override {
        m_inner->Post(std::move(task));
        {
            std::lock_guard lock(m_mutex);
            ++m_posted;
        }
        m_postedChanged.notify_all();
    }
    bool IsMainThread() const noexcept override { return m_inner->IsMainThread(); }
    int Run() override { return 0; }
    void Quit(int code) override { m_inner->Quit(code); }

    std::thread::id Id() const { return m_id; }
    bool WaitForPosts(int count) {
        std::unique_lock lock(m_mutex);
        return m_postedChanged.wait_for(lock, kTimeout, [&] { return m_posted >= count; });
    }
    int Posted() {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }

private:
    std::unique_ptr<MainLoop> m_inner;
    std::thread m_thread;
    std::thread::id m_id;
    std::mutex m_mutex;
    std::condition_variable m_postedChanged;
    int m_posted = 0;
};

// A loop that has ended: it drops (and so destroys) every task posted to it.
class EndedLoop final : public MainLoop {
public:
    void Post(Task task) override { Task dropped = std::move(task); }
    bool IsMainThread() const noexcept override { return false; }
    int Run() override { return 0; }
    void Quit(int) override {}
};

// Runs `fn` on a new thread and waits for its result at most kTimeout.
template <class F>
auto OffMain(F fn) {
    auto future = std::async(std::launch::async, std::move(fn));
    if (future.wait_for(kTimeout) != std::future_status::ready) {
        // A call that never comes back cannot be abandoned (its future would wait forever).
        std::fprintf(stderr, "The call did not come back within the time-out\n");
        std::abort();
    }
    return future.get();
}

TEST(MainThreadCallerTest, RunsOnTheMainThreadAndAnswersTheCaller) {
    LoopThread loop;
    MainThreadCaller caller(loop);
    auto answer =
        OffMain([&] { return caller.Call([&]() -> Result<std::thread::id> { return std::this_thread::get_id(); }); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, loop.Id());
}

TEST(MainThreadCallerTest, RunsInlineWhenCalledOnTheMainThread) {
    LoopThread loop;
    MainThreadCaller caller(loop);
    std::promise<Result<int>> inner;
    const int postsBefore = loop.Posted();
    loop.Post([&] {
        // Posting here and waiting would never finish: the loop is busy running this task.
        inner.set_value(caller.Call([]() -> Result<int> { return 42; }));
    });
    auto future = inner.get_future();
    ASSERT_EQ(future.wait_for(kTimeout), std::future_status::ready);
    auto value = future.get();
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(loop.Posted(), postsBefore + 1) << "the inline call posted a task of its own";
}

TEST(MainThreadCallerTest, AnExceptionBecomesAnError) {
    LoopThread loop;
    MainThreadCaller caller(loop);
    auto status = OffMain([&] { return caller.Call([]() -> Status { throw std::runtime_error("boom"); }); });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Failed to run a window operation: boom");
}

TEST(MainThreadCallerTest, ACallWhoseTaskIsDroppedFailsInsteadOfHanging) {
    EndedLoop loop;
    MainThreadCaller caller(loop);
    bool ran = false;
    auto status = OffMain([&] {
        return caller.Call([&]() -> Status {
            ran = true;
            return {};
        });
    });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), framework::kMainLoopEndedError);
    EXPECT_FALSE(ran);
}

TEST(MainThreadCallerTest, CloseFailsTheWaitingCallsAndTheirTasksDoNotRunLater) {
    LoopThread loop;
    MainThreadCaller caller(loop);
    std::promise<void> posted;
    auto workerPosted = posted.get_future().share();
    std::promise<void> closed;
    // The main thread is busy until the worker's call waits in the queue, then closes.
    loop.Post([&, workerPosted] {
        if (workerPosted.wait_for(kTimeout) == std::future_status::ready) caller.Close();
        closed.set_value();
    });
    const int postsBefore = loop.Posted();

    std::atomic<bool> ran{false};
    auto worker = std::async(std::launch::async, [&] {
        return caller.Call([&]() -> Status {
            ran = true;
            return {};
        });
    });
    ASSERT_TRUE(loop.WaitForPosts(postsBefore + 1)) << "the worker's call was never posted";
    posted.set_value();

    ASSERT_EQ(worker.wait_for(kTimeout), std::future_status::ready);
    auto status = worker.get();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), framework::kMainLoopEndedError);
    ASSERT_EQ(closed.get_future().wait_for(kTimeout), std::future_status::ready);

    // Once the loop has run everything posted before this, the stale task has had its turn.
    std::promise<void> drained;
    loop.Post([&] { drained.set_value(); });
    ASSERT_EQ(drained.get_future().wait_for(kTimeout), std::future_status::ready);
    EXPECT_FALSE(ran) << "a task answered by Close still ran";

    // Later calls from other threads fail at once.
    auto later = OffMain([&] { return caller.Call([]() -> Status { return {}; }); });
    EXPECT_FALSE(later);
}

}  // namespace
}  // namespace pinnacove
