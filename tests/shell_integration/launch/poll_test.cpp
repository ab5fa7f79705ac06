/*
 * Checks the timing recorder and the polling loops against a fake clock whose time moves only
 * through Advance and sleeps, so durations and numbers of tries can be compared exactly. The wait
 * tests build a RevealContext around one hidden window and change the fake window list to end the
 * wait. One test uses the real clock and therefore checks only a lower bound.
 */
#include "shell_integration/launch/poll.h"

#include <gtest/gtest.h>

#include "shell_integration/launch/fakes.h"

namespace pinnacove::launch {
namespace {

using testing::FakeClock;
using testing::FakeLines;
using testing::FakeWindow;
using testing::FakeWindows;

TEST(TimingRecorder, MarksMeasureFromThePreviousMarkAndTheTotalFromTheStart) {
    FakeClock clock;
    TimingRecorder timer(clock, "activate C:\\Apps\\Tool.lnk");
    clock.Advance(Millis(3));
    timer.Mark("resolve_exe");
    clock.Advance(Millis(12));
    timer.Mark("enum_windows");
    clock.Advance(std::chrono::microseconds(1999));  // truncated, not rounded
    FakeLines out;
    timer.Finish(out);
    ASSERT_EQ(out.lines.size(), 1u);
    // The total is 3 + 12 + 1.999 = 16.999 ms, cut to 16. No mark follows the last advance, so
    // that time shows only in the total.
    EXPECT_EQ(out.lines[0], "[timing] activate C:\\Apps\\Tool.lnk total=16ms resolve_exe=3ms enum_windows=12ms");
}

TEST(PollUntil, TriesOnceThenOnceMoreAfterEachSleep) {
    FakeClock clock;
    int tries = 0;
    EXPECT_TRUE(PollUntil(clock, Millis(400), Millis(10), [&] { return ++tries > 0; }));
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(clock.sleeps, 0);

    tries = 0;
    EXPECT_FALSE(PollUntil(clock, Millis(400), Millis(20), [&] { return ++tries < 0; }));
    // 400 / 20 gives 20 sleeps; with the try before the first sleep that makes 21 tries.
    EXPECT_EQ(clock.sleeps, 20);
    EXPECT_EQ(tries, 21);

    tries = 0;
    EXPECT_TRUE(PollUntil(clock, Millis(400), Millis(20), [&] { return ++tries == 3; }));
    EXPECT_EQ(tries, 3);
}

TEST(PollUntil, RealClockGivesUpAfterTheTimeout) {
    const Instant start = SystemClock().Now();
    EXPECT_FALSE(PollUntil(SystemClock(), Millis(60), Millis(10), [] { return false; }));
    EXPECT_GE(ElapsedMillis(start, SystemClock().Now()), 60);
}

TEST(WaitForReveal, MarksTheStepOrItsTimeout) {
    FakeClock clock;
    FakeWindows windows;
    windows.images[10] = "c:\\a.exe";
    const WindowHandle hidden =
        windows.Add({10, "w", false, testing::kAppStyle, 0, ScreenRect{0, 0, 300, 300}, "A", false});
    TimingRecorder timer(clock, "activate a");
    RevealContext context{
        AppWindows{std::nullopt, {hidden, 90000, false, false, true}}, "c:\\a.exe", timer, false, windows, clock};
    EXPECT_FALSE(WaitForReveal(context, Millis(100), "callback_reveal"));
    // The hook runs during the first sleep of the second wait, so the window is found one 20 ms
    // step later.
    clock.onSleep = [&](std::int64_t) { windows.At(hidden).visible = true; };
    EXPECT_TRUE(WaitForReveal(context, Millis(500), "wait_reveal"));
    EXPECT_EQ(timer.Marks(), (std::vector<std::string>{"callback_reveal(timeout)=100ms", "wait_reveal=20ms"}));
}

TEST(IsRevealed, AnotherShownWindowOfTheExecutableCounts) {
    FakeClock clock;
    FakeWindows windows;
    windows.images[10] = "c:\\a.exe";
    const WindowHandle chosen =
        windows.Add({10, "w", false, testing::kAppStyle, 0, ScreenRect{0, 0, 300, 300}, "A", false});
    TimingRecorder timer(clock, "activate a");
    RevealContext context{
        AppWindows{std::nullopt, {chosen, 90000, false, false, true}}, "c:\\a.exe", timer, false, windows, clock};
    EXPECT_FALSE(IsRevealed(context));
    // The chosen window stays hidden; only this second window of process 10 can turn the answer to
    // true.
    windows.Add({10});
    EXPECT_TRUE(IsRevealed(context));
}

}  // namespace
}  // namespace pinnacove::launch
