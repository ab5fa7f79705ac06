/*
 * Checks the loop's threading contract: tasks posted from another thread run in posting order on
 * the thread that calls Run, Quit's argument becomes Run's result, and a task posted after Run has
 * returned is still released.
 */
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/main_loop.h"

namespace pinnacove {
namespace {

TEST(Win32MainLoop, RunsPostedTasksOnTheLoopThreadInOrder) {
    auto loop = framework::CreateWin32MainLoop();
    const DWORD mainThread = GetCurrentThreadId();
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            loop->Post([&, i] {
                if (GetCurrentThreadId() != mainThread) offMain = true;
                order.push_back(i);
            });
        }
        // Posted last, so the 100 numbered tasks have run before Run returns 7.
        loop->Post([&] { loop->Quit(7); });
    });
    EXPECT_EQ(loop->Run(), 7);
    poster.join();
    EXPECT_FALSE(offMain);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(Win32MainLoop, RunOrPostRunsAtOnceOnTheMainThread) {
    auto loop = framework::CreateWin32MainLoop();
    bool ran = false;
    loop->RunOrPost([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Win32MainLoop, TasksPostedAfterTheEndAreDroppedAndFreed) {
    auto shared = std::make_shared<int>(1);
    {
        auto loop = framework::CreateWin32MainLoop();
        loop->Post([&] { loop->Quit(0); });
        loop->Run();
        // The closure holds a second reference, so the count falls back to 1 only once this task
        // is destroyed.
        loop->Post([shared] {});
    }
    EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
}  // namespace pinnacove
