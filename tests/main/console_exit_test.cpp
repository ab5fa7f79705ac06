#include <gtest/gtest.h>

#include "main/console_exit.h"

namespace pinnacove {
namespace {

TEST(ConsoleExitGate, HandlesOnlyItsControlTypesAndActsOnce) {
    int exits = 0;
    const auto requestExit = [&] { ++exits; };
    program::ConsoleExitGate gate;
    EXPECT_FALSE(gate.Handle(5, requestExit));  // log-off is left to the system
    EXPECT_FALSE(gate.Handle(3, requestExit));
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(gate.Handle(0, requestExit));
    EXPECT_TRUE(gate.Handle(0, requestExit));  // a second Ctrl+C is swallowed
    EXPECT_TRUE(gate.Handle(2, requestExit));
    EXPECT_EQ(exits, 1);
}

TEST(ConsoleExitGate, WithoutAHandleLeavesTheEventToTheSystemAndStaysArmed) {
    program::ConsoleExitGate gate;
    EXPECT_FALSE(gate.Handle(1, {}));
    int exits = 0;
    EXPECT_TRUE(gate.Handle(6, [&] { ++exits; }));
    EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace pinnacove
