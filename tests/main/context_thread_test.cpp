#include "main/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

namespace pinnacove::program {
namespace {

TEST(ContextThread, RunsTheJobOnItsOwnThreadWithAnEightMebibyteStack) {
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    std::size_t stackBytes = 0;
    RunOnContextThread([&] {
        worker = std::this_thread::get_id();
#ifdef __linux__
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stackBytes);
        pthread_attr_destroy(&attributes);
#else
        stackBytes = kContextThreadStackBytes;
#endif
        // Deep enough to overflow a default 1 MiB Windows stack, well inside 8 MiB.
        volatile char frame[4 * 1024 * 1024];
        frame[0] = 1;
        frame[sizeof frame - 1] = frame[0];
    });
    EXPECT_NE(worker, caller);
    EXPECT_GE(stackBytes, kContextThreadStackBytes);
}

TEST(ContextThreadDeathTest, AFailingJobEndsTheProcessWithStatus101) {
    EXPECT_EXIT(RunOnContextThread([] { throw std::runtime_error("bad constant"); }), testing::ExitedWithCode(101),
                "generated application context");
}

}  // namespace
}  // namespace pinnacove::program
