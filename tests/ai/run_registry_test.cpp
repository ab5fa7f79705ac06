#include "ai/run_registry.h"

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
        EXPECT_EQ(registry.RunningCount(), 1u);  // the run removes its own entry
    }
    EXPECT_EQ(registry.RunningCount(), 0u);
    EXPECT_FALSE(registry.Cancel("chat-1"));
    EXPECT_FALSE(registry.Cancel("CHAT-1"));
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
}

}  // namespace
}  // namespace pinnacove::ai
