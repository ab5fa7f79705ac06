#include "ai/run_registry.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pinnacove::ai {
namespace {

TEST(AiRunRegistry, CancelReachesTheRunningRequestAndNothingElse) {
    AiRunRegistry registry;
    EXPECT_FALSE(registry.Cancel("never-started"));
    {
        AiRunGuard run(registry, "chat-1");
        EXPECT_TRUE(registry.Cancel("chat-1"));
        EXPECT_TRUE(run.Token()->IsCancelled());
        EXPECT_TRUE(registry.Cancel("chat-1"));  // a second cancel changes nothing
        EXPECT_TRUE(run.Token()->IsCancelled());
        EXPECT_TRUE(registry.IsRegistered("chat-1"));  // the run removes its own entry
    }
    EXPECT_EQ(registry.RunningCount(), 0u);
    EXPECT_FALSE(registry.Cancel("chat-1"));
    EXPECT_FALSE(registry.Cancel("CHAT-1"));
}

TEST(AiRunRegistry, ACancelBeforeRegistrationIsLost) {
    AiRunRegistry registry;
    EXPECT_FALSE(registry.Cancel("early"));
    AiRunGuard run(registry, "early");
    EXPECT_FALSE(run.Token()->IsCancelled());
}

TEST(AiRunRegistry, ASecondRunUnderTheSameIdReplacesTheFirstWithoutCancellingIt) {
    AiRunRegistry registry;
    auto first = std::make_unique<AiRunGuard>(registry, "same");
    AiRunGuard second(registry, "same");
    EXPECT_FALSE(first->Token()->IsCancelled());
    registry.Cancel("same");
    EXPECT_TRUE(second.Token()->IsCancelled());
    EXPECT_FALSE(first->Token()->IsCancelled());
    // Whichever ends first removes the id; then neither can be reached.
    first.reset();
    EXPECT_EQ(registry.RunningCount(), 0u);
    EXPECT_FALSE(registry.Cancel("same"));
}

TEST(AiRunRegistry, AGuardOutlivesTheRegistryObject) {
    auto registry = std::make_unique<AiRunRegistry>();
    AiRunGuard run(*registry, "late");
    registry.reset();  // the map stays alive for the guard
    EXPECT_FALSE(run.Token()->IsCancelled());
}

TEST(AiRunRegistry, ManyThreadsRegisterCancelAndReleaseWithoutLosingAnEntry) {
    AiRunRegistry registry;
    constexpr int kThreads = 8, kRuns = 300;
    std::atomic<int> cancelledSeen{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRuns; ++i) {
                const std::string id = "run-" + std::to_string(t) + "-" + std::to_string(i);
                AiRunGuard run(registry, id);
                // Another thread's run may be cancelled meanwhile; this one only by itself.
                registry.Cancel("run-" + std::to_string((t + 1) % kThreads) + "-" + std::to_string(i));
                if (i % 2 == 0) {
                    EXPECT_TRUE(registry.Cancel(id));
                    EXPECT_TRUE(run.Token()->IsCancelled());
                }
                if (run.Token()->IsCancelled()) ++cancelledSeen;
                EXPECT_TRUE(registry.IsRegistered(id));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(registry.RunningCount(), 0u);
    EXPECT_GE(cancelledSeen.load(), kThreads * kRuns / 2);
}

}  // namespace
}  // namespace pinnacove::ai
