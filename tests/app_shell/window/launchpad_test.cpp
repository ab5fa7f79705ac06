// The launchpad's lifecycle over fakes: the ready gate, the activation debounce, the hide
// suppression and its watchdog, the focus-loss rule, the window flags and the launchpad
// commands.
#include "app_shell/window/launchpad.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;
using framework::PixelUnit;
using testing::ShellFixture;

// Calls the launchpad functions with the fixture's `shell` and reads the outcome from the fake
// window "main", the shared `state`, the recorded events and the fake platform. A window is
// created hidden, its page's ready report opens the gate, and from then on an activation can show
// it, which is why many tests begin with ReadyLaunchpad. An activation also queues a watchdog
// thread that waits until a test calls RunThreads. The watchdog's sleeps and the tests' Advance
// calls move the same clock, so debounce and suppression deadlines pass without real waiting.
class LaunchpadTest : public ShellFixture {
protected:
    // A launchpad whose page has reported ready, hidden, with no activation recorded.
    void ReadyLaunchpad() {
        window::CreateMainWindow(shell);
        // Creating the window asked for no show, so this report has none to carry out and the
        // window stays hidden.
        window::NotifyMainWindowReady(shell);
        emitted.clear();
    }
    // The existence check comes first, so a destroyed launchpad reads as not visible and is never
    // looked up.
    bool MainVisible() { return windows->Has("main") && windows->Window("main").visible; }
};

TEST_F(LaunchpadTest, IsCreatedHiddenAndShownOnlyOnceItsPageReportsReady) {
    settings["themeMode"] = "dark";
    // Nothing has created the window yet, so the activation has to build it itself. The theme must
    // be stored before this point because it goes into the script the window is created with.
    window::ActivateMainWindow(shell);

    ASSERT_TRUE(windows->Has("main"));
    const auto& created = windows->Window("main");
    EXPECT_FALSE(created.visible);
    EXPECT_EQ(created.options.title, "Pinnacove");
    EXPECT_EQ(created.options.pageQuery, "");
    // The window is 32 larger each way than its content: the "medium" mode test below asks for
    // 1280 by 720 and gets the same 1312 by 752.
    EXPECT_DOUBLE_EQ(created.options.innerSize.width, 1312);
    EXPECT_DOUBLE_EQ(created.options.innerSize.height, 752);
    EXPECT_TRUE(created.options.centered);
    EXPECT_FALSE(created.options.decorations);
    EXPECT_TRUE(created.options.transparent);
    EXPECT_FALSE(created.options.resizable);
    EXPECT_TRUE(created.options.alwaysOnTop);
    EXPECT_TRUE(created.options.skipTaskbar);
    // The browser's own drop handling, developer tools and background throttling are off.
    EXPECT_FALSE(created.options.webView.externalDrop);
    EXPECT_FALSE(created.options.webView.devTools);
    EXPECT_FALSE(created.options.webView.backgroundThrottling);
    ASSERT_EQ(created.options.initScripts.size(), 1u);
    EXPECT_NE(created.options.initScripts[0].find("const themeMode = \"dark\";"), std::string::npos);
    // The page has not reported, so the activation is remembered as a pending show and no shown
    // event goes out yet.
    EXPECT_TRUE(state->showPending.load());
    EXPECT_EQ(EventCount("launchpad:shown"), 0u);

    window::NotifyMainWindowReady(shell);
    EXPECT_TRUE(MainVisible());
    EXPECT_FALSE(state->showPending.load());
    EXPECT_EQ(EventCount("launchpad:shown"), 1u);
    EXPECT_EQ(updateChecks, 1);

    // A second report has no pending show to carry out.
    window::HideMainWindow(shell);
    window::NotifyMainWindowReady(shell);
    EXPECT_FALSE(MainVisible());
    EXPECT_EQ(EventCount("launchpad:shown"), 1u);
}

// The gap is measured on the fixture's clock, and the limit itself is accepted: 299 ms after the
// first activation is ignored, 300 ms is not.
TEST_F(LaunchpadTest, ActivationsWithin300MillisecondsOfTheAcceptedOneAreIgnored) {
    struct Case {
        std::chrono::milliseconds gap;
        bool accepted;
    };
    for (const Case& c : {Case{100ms, false}, Case{299ms, false}, Case{300ms, true}, Case{1500ms, true}}) {
        SCOPED_TRACE(c.gap.count());
        ReadyLaunchpad();
        // The clock is not moved between rounds, so a time left from the round before would make
        // the next activation come too early. After the 100 ms round, for example, it would be
        // only 100 ms old and the activation below would be ignored.
        state->SetLastActivationAt(std::nullopt);
        window::ActivateMainWindow(shell);
        // Hiding makes the second activation observable: the launchpad is visible again only if
        // that activation was accepted.
        window::HideMainWindow(shell);
        emitted.clear();

        Advance(c.gap);
        window::ActivateMainWindow(shell);
        EXPECT_EQ(MainVisible(), c.accepted);
        EXPECT_EQ(EventCount("launchpad:shown"), c.accepted ? 1u : 0u);
        // An ignored activation sets no new deadline (the hide above cleared the old one).
        EXPECT_EQ(state->HideSuppressedUntil().has_value(), c.accepted);
        window::HideMainWindow(shell);
        // The next round's ReadyLaunchpad then builds a new window. The watchdog threads queued
        // here are never run; the fixture's destructor drops them.
        ASSERT_TRUE(windows->Destroy("main"));
    }
}

// With the clock 5 s behind the last activation, the elapsed time counts as zero. That is under
// 300 ms, so the second activation is ignored and the launchpad stays hidden.
TEST_F(LaunchpadTest, AClockThatRanBackwardsCountsAsNoTimeAtAll) {
    ReadyLaunchpad();
    window::ActivateMainWindow(shell);
    window::HideMainWindow(shell);
    Advance(-5s);
    window::ActivateMainWindow(shell);
    EXPECT_FALSE(MainVisible());
}

TEST_F(LaunchpadTest, AnAcceptedActivationSuppressesHidingFor1200Milliseconds) {
    ReadyLaunchpad();
    // A copy of the time is taken because `now` points to the clock that Advance changes.
    const auto start = *now;
    window::ActivateMainWindow(shell);
    EXPECT_TRUE(state->activating.load());
    ASSERT_TRUE(state->HideSuppressedUntil());
    EXPECT_EQ(*state->HideSuppressedUntil(), start + 1200ms);
    // The watchdog is not run here, so the clock alone ends the suppression. The end is exclusive:
    // 1199 ms is still suppressed, 1200 ms is not.
    Advance(1199ms);
    EXPECT_TRUE(state->IsHideSuppressed());
    Advance(1ms);
    EXPECT_FALSE(state->IsHideSuppressed());
}

TEST_F(LaunchpadTest, TheWatchdogEndsTheActivationOnceTheLaunchpadIsInTheForeground) {
    ReadyLaunchpad();
    window::ActivateMainWindow(shell);
    // The fake platform grants the foreground at once by default, so the watchdog will find its
    // goal reached at its first look.
    ASSERT_EQ(platform.foreground, windows->Window("main").handle);
    ASSERT_EQ(timers->threads.size(), 1u);

    timers->RunThreads();
    // The watchdog sleeps before it looks, so even an immediate success costs one 40 ms sleep. It
    // then clears both the activating flag and the deadline, long before 1200 ms are over.
    EXPECT_EQ(timers->sleeps, std::vector<std::chrono::milliseconds>{40ms});
    EXPECT_FALSE(state->activating.load());
    EXPECT_FALSE(state->HideSuppressedUntil().has_value());
    EXPECT_EQ(platform.raises, 1);  // the show's own raise only
}

TEST_F(LaunchpadTest, ARefusedLaunchpadIsRaisedEvery40MillisecondsUntilTheSuppressionEnds) {
    // The refusal lasts for the whole test: grantWhenUnlocked stays false, and a lock time-out
    // that cannot be written rules out the unlocked second attempt as well.
    platform.refuseForeground = true;
    platform.lockTimeoutWritable = false;
    ReadyLaunchpad();
    window::ActivateMainWindow(shell);
    // The show raises the window once by itself; the watchdog's raises are counted on top of this
    // one.
    ASSERT_EQ(platform.raises, 1);

    timers->RunThreads();
    // Looks at 40, 80, ... 1200 ms; raised at each look before the deadline.
    EXPECT_EQ(timers->sleeps.size(), 30u);
    // The 29th look comes at 29 * 40 = 1160 ms and still raises. The 30th comes at 1200 ms, where
    // the suppression is over, so it ends the activation without another raise.
    EXPECT_EQ(platform.raises, 1 + 29);
    EXPECT_FALSE(state->activating.load());
    // The deadline stays but no longer counts.
    EXPECT_TRUE(state->HideSuppressedUntil().has_value());
    EXPECT_FALSE(state->IsHideSuppressed());
    EXPECT_TRUE(MainVisible());
}

// Two ways the window can vanish under a sleeping watchdog. A hidden launchpad makes it clear the
// activation; a destroyed one makes it leave without touching the state.
TEST_F(LaunchpadTest, TheWatchdogSettlesOnAHiddenLaunchpadAndLeavesADestroyedOneAlone) {
    platform.refuseForeground = true;
    platform.lockTimeoutWritable = false;
    ReadyLaunchpad();

    window::ActivateMainWindow(shell);
    // The field is set directly instead of through HideMainWindow, which would clear the
    // activation itself and hide what the watchdog does.
    timers->afterSleep = [this] { windows->Window("main").visible = false; };
    timers->RunThreads();
    EXPECT_EQ(timers->sleeps.size(), 1u);
    EXPECT_FALSE(state->activating.load());
    EXPECT_FALSE(state->HideSuppressedUntil().has_value());

    // Together with the 40 ms sleep this puts the next activation 1040 ms after the first, well
    // past the debounce.
    Advance(1s);
    timers->sleeps.clear();
    window::ActivateMainWindow(shell);
    timers->afterSleep = [this] { ASSERT_TRUE(windows->Destroy("main")); };
    timers->RunThreads();
    EXPECT_EQ(timers->sleeps.size(), 1u);
    // Still true after a single sleep: the watchdog stopped at its first look and left the
    // activation as it was.
    EXPECT_TRUE(state->activating.load());
}

TEST_F(LaunchpadTest, LosingTheFocusHidesOnlyANonPersistentLaunchpadOutsideAnActivation) {
    // Refusing the foreground keeps the activation unsettled, so the first focus loss meets a
    // launchpad that is still protected.
    platform.refuseForeground = true;
    platform.lockTimeoutWritable = false;
    ReadyLaunchpad();
    window::ActivateMainWindow(shell);

    // 0.5 s in, never in the foreground: the activation protects it.
    Advance(500ms);
    windows->FireFocus("main", false);
    EXPECT_TRUE(MainVisible());

    // Once the watchdog saw it in the foreground the protection is over, even within 1.2 s.
    platform.refuseForeground = false;
    // The foreground is set by hand because the activation's own attempt was already refused. The
    // queued watchdog has not looked yet and will find this value.
    platform.foreground = windows->Window("main").handle;
    // The watchdog's first look is at 540 ms, inside the 1200 ms window, so the hide below shows
    // that the deadline was cleared and did not merely expire.
    timers->RunThreads();
    ASSERT_FALSE(state->activating.load());
    windows->FireFocus("main", false);
    EXPECT_FALSE(MainVisible());
    // Hiding also takes the window out of the topmost layer and runs the fade reset script as its
    // last script.
    EXPECT_FALSE(windows->Window("main").alwaysOnTop);
    EXPECT_EQ(windows->Window("main").evals.back(), window::kHideFadeResetScript);
}

TEST_F(LaunchpadTest, APersistentLaunchpadNeverHidesOnFocusLossAndFocusAlwaysRefreshesTheTray) {
    state->windowPersistent = true;
    ReadyLaunchpad();
    window::ActivateMainWindow(shell);
    // Ending the activation first leaves persistence as the one reason for the launchpad to stay
    // visible.
    timers->RunThreads();
    const int refreshes = trayRefreshes;

    windows->FireFocus("main", false);
    EXPECT_TRUE(MainVisible());
    windows->FireFocus("main", true);
    // The count was taken before both focus events, and together they add exactly one refresh.
    EXPECT_EQ(trayRefreshes, refreshes + 1);
}

TEST_F(LaunchpadTest, HidingWithoutALaunchpadStillEndsTheActivationAndRefreshesTheTray) {
    // The state of an unfinished activation is planted by hand, since no window exists that could
    // have left it.
    state->activating = true;
    state->SetHideSuppressedUntil(*now + 1s);
    window::HideMainWindow(shell);
    EXPECT_TRUE(windows->created.empty());
    EXPECT_FALSE(state->activating.load());
    EXPECT_FALSE(state->HideSuppressedUntil().has_value());
    EXPECT_EQ(trayRefreshes, 1);
}

TEST_F(LaunchpadTest, ToggleHidesAVisibleLaunchpadAndActivatesOtherwise) {
    ReadyLaunchpad();
    window::ToggleMainWindow(shell);
    EXPECT_TRUE(MainVisible());
    // The clock has not moved since the first toggle, so this hide shows that an explicit toggle
    // is held back neither by the 300 ms debounce nor by the 1200 ms hide suppression.
    window::ToggleMainWindow(shell);
    EXPECT_FALSE(MainVisible());

    // Visibility that cannot be read counts as hidden.
    Advance(1s);
    // The launchpad is hidden at this point and the second that passed clears the debounce, so the
    // toggle must take the activation path to make it visible.
    windows->visibilityUnreadable = true;
    window::ToggleMainWindow(shell);
    windows->visibilityUnreadable = false;
    EXPECT_TRUE(MainVisible());
}

TEST_F(LaunchpadTest, AFailedCreationIsReportedAndTriedAgainByTheNextActivation) {
    windows->createError = "no room";
    window::ActivateMainWindow(shell);
    EXPECT_EQ(warnings, std::vector<std::string>{"Failed to create main window: no room"});
    EXPECT_FALSE(windows->Has("main"));
    // The failure rolls nothing back: the activation and its pending show both stay recorded,
    // although there is no window.
    EXPECT_TRUE(state->activating.load());
    EXPECT_TRUE(state->showPending.load());

    windows->createError.reset();
    // This is the shortest gap the debounce accepts.
    Advance(300ms);
    window::ActivateMainWindow(shell);
    EXPECT_TRUE(windows->Has("main"));
}

TEST_F(LaunchpadTest, ACreatedLaunchpadAnnouncesItsPageWhenAskedFor) {
    std::vector<std::string> lines;
    shell.announcePage = [&lines](const std::string& line) { lines.push_back(line); };
    windows->createError = "no room";
    // A failed creation announces nothing, so the line is sent only for a window that exists.
    window::CreateMainWindow(shell);
    EXPECT_TRUE(lines.empty());
    windows->createError.reset();
    window::CreateMainWindow(shell);
    // The launchpad has an empty page query, which leaves the bare question mark at the end of the
    // address.
    EXPECT_EQ(lines, std::vector<std::string>{"Launchpad page: index.html?"});
}

TEST_F(LaunchpadTest, CreationReportsIconAndDropTargetProblemsAndGoesOn) {
    shell.icons.applyForScale = [](framework::WindowManager&, const std::string&) -> Status { return Err("no dpi"); };
    // A handler is on offer here, yet it must not be attached, because applying the icon failed
    // first.
    shell.icons.scaleChangeHandler = [](const std::string&) { return framework::WindowEventHandler([](auto&) {}); };
    shell.installDropTargets = [](framework::WindowManager&, const std::string&) -> Status { return Err("ole"); };
    window::CreateMainWindow(shell);
    // The order matters to the comparison: the icon problem is reported before the drop target
    // problem. Neither one stops the creation.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: Failed to install main window icon: no dpi",
                                                  "Warning: Failed to install Windows Shell drag-drop support: ole"}));
    // The focus handler only: no scale-change handler without icons.
    EXPECT_EQ(windows->HandlerCount("main"), 1u);
}

TEST_F(LaunchpadTest, DropTargetsAreInstalledAgainOnceTheWebViewHasItsChildWindows) {
    std::vector<std::string> installs;
    shell.installDropTargets = [&installs](framework::WindowManager&, const std::string& label) -> Status {
        installs.push_back(label);
        return {};
    };
    window::CreateMainWindow(shell);
    // The first installation happens during creation, before any content event.
    EXPECT_EQ(installs, std::vector<std::string>{"main"});
    framework::WindowEvent attached;
    attached.kind = framework::WindowEventKind::ContentAttached;
    // The attached event repeats the installation for the same label, and a repeat must not
    // produce a warning.
    windows->Fire("main", attached);
    EXPECT_EQ(installs, (std::vector<std::string>{"main", "main"}));
    EXPECT_TRUE(warnings.empty());
}

using LaunchpadDeathTest = LaunchpadTest;

// For the launchpad a bad icon picture is fatal, while a failure of applyForScale is only a
// warning. EXPECT_DEATH runs its statement in a child process, so the parent still has no
// launchpad when the second statement is tried.
TEST_F(LaunchpadDeathTest, AnIconWithoutAFrameOrOneTheWindowRefusesStopsTheProcess) {
    shell.icons.loadWindowIcon = [](std::uint32_t) -> Result<framework::IconImage> { return Err("no frame"); };
    EXPECT_DEATH(window::CreateMainWindow(shell), "public/logo.ico must contain a valid window icon frame");
    shell.icons.loadWindowIcon = [](std::uint32_t) -> Result<framework::IconImage> {
        // The buffer holds four bytes for each pixel, 2048 * 16 * 4 = 131072, so its length is not
        // what makes the window refuse the picture.
        return framework::IconImage{2048, 16, std::vector<std::uint8_t>(2048 * 16 * 4)};
    };
    EXPECT_DEATH(window::CreateMainWindow(shell), "Failed to configure main window icon");
}

TEST_F(LaunchpadTest, WindowFlagsFollowPersistenceAndTheAlwaysOnTopWish) {
    struct Case {
        bool persistent;
        bool onTop;
        bool skipTaskbar;
        bool minimizable;
        bool alwaysOnTop;
    };
    window::CreateMainWindow(shell);
    // Persistence alone decides the taskbar and minimize flags. The window is topmost when it is
    // not persistent or when the wish is set, so a persistent launchpad without the wish is the
    // one case that is not.
    for (const Case& c : {Case{false, false, true, false, true}, Case{false, true, true, false, true},
                          Case{true, false, false, true, false}, Case{true, true, false, true, true}}) {
        SCOPED_TRACE(std::to_string(c.persistent) + std::to_string(c.onTop));
        state->windowPersistent = c.persistent;
        // The call returns the wish, not the flag the window got: in the first case it answers
        // false while the window is topmost. It also applies the taskbar and minimize flags, since
        // the persistence flag was only stored above.
        EXPECT_EQ(window::SetMainWindowAlwaysOnTop(shell, c.onTop), c.onTop);
        EXPECT_EQ(window::MainWindowAlwaysOnTop(shell), c.onTop);
        const auto& w = windows->Window("main");
        EXPECT_EQ(w.skipTaskbar, c.skipTaskbar);
        EXPECT_EQ(w.minimizable, c.minimizable);
        EXPECT_EQ(w.alwaysOnTop, c.alwaysOnTop);
        EXPECT_FALSE(w.resizable);
        EXPECT_FALSE(w.maximizable);
    }
}

TEST_F(LaunchpadTest, SwitchingPersistenceOffDestroysTheLaunchpadWithoutAnEvent) {
    ReadyLaunchpad();
    auto synced = window::SyncWindowPersistentState(shell, true);
    ASSERT_TRUE(synced);
    // The result carries the stored setting, so it is true here and false after the switch back.
    EXPECT_TRUE(*synced);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0],
              std::make_pair(std::string("pinnacove://window-persistent-changed"), std::string(R"({"enabled":true})")));

    synced = window::SyncWindowPersistentState(shell, false);
    ASSERT_TRUE(synced);
    EXPECT_FALSE(*synced);
    EXPECT_FALSE(windows->Has("main"));
    EXPECT_FALSE(state->windowPersistent.load());
    // Still the one event from switching on: destroying the launchpad sends none.
    EXPECT_EQ(emitted.size(), 1u);

    // With no launchpad the flag is stored and nothing is said.
    EXPECT_TRUE(*window::SyncWindowPersistentState(shell, true));
    EXPECT_EQ(emitted.size(), 1u);

    // The next activation builds it again, hidden until its page is ready.
    window::ActivateMainWindow(shell);
    EXPECT_TRUE(windows->Has("main"));
    EXPECT_FALSE(MainVisible());
    // The ready report of the destroyed window's page does not carry over, so the new page has to
    // report before anything is shown.
    EXPECT_FALSE(state->frontendReady.load());
}

TEST_F(LaunchpadTest, AFailedDestructionFailsThePersistenceSwitchAndKeepsTheFlag) {
    state->windowPersistent = true;
    ReadyLaunchpad();
    windows->destroyError = "busy";
    auto synced = window::SyncWindowPersistentState(shell, false);
    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error(), "Failed to destroy main window: busy");
    // The new value, false, is already stored when the error comes back; it is not rolled back to
    // true.
    EXPECT_FALSE(state->windowPersistent.load());
    EXPECT_TRUE(emitted.empty());
    // The flags of the new setting are applied already.
    EXPECT_TRUE(windows->Window("main").alwaysOnTop);
}

TEST_F(LaunchpadTest, WindowModesSizeOrCoverTheMonitor) {
    window::CreateMainWindow(shell);
    auto& w = windows->Window("main");

    // Both flags are set first so that the test can see the mode change clear them.
    w.fullscreen = w.maximized = true;
    window::SetWindowMode(shell, "medium", 1280, 720);
    EXPECT_FALSE(w.fullscreen);
    EXPECT_FALSE(w.maximized);
    ASSERT_TRUE(w.size);
    EXPECT_DOUBLE_EQ(w.size->width, 1312);
    EXPECT_DOUBLE_EQ(w.size->height, 752);
    EXPECT_EQ(w.size->unit, PixelUnit::Logical);
    EXPECT_EQ(w.centred, 1);

    // Emptying the recorded size lets the next check tell "not resized" from "resized to the same
    // value".
    w.size.reset();
    // A size needs both numbers. With the height absent, the width of 1600 is ignored too.
    window::SetWindowMode(shell, "large", 1600, std::nullopt);
    EXPECT_FALSE(w.size);

    framework::MonitorInfo monitor;
    // A monitor to the left of the origin has negative coordinates, which must pass through
    // unchanged apart from the frame correction.
    monitor.position = {-1920, 0};
    monitor.size = {1920, 1080};
    windows->primaryMonitor = monitor;
    // The 1 by 1 passed here is ignored, because this mode takes its size from the monitor.
    window::SetWindowMode(shell, "fullscreen", 1, 1);
    ASSERT_TRUE(w.position && w.size);
    // The outer frame sits 8 pixels left of the client area in the fake.
    EXPECT_DOUBLE_EQ(w.position->x, -1920 - 8);
    EXPECT_DOUBLE_EQ(w.position->y, 0);
    EXPECT_EQ(w.position->unit, PixelUnit::Physical);
    EXPECT_DOUBLE_EQ(w.size->width, 1920);
    EXPECT_DOUBLE_EQ(w.size->height, 1080);
    EXPECT_EQ(w.size->unit, PixelUnit::Physical);

    // Without the outer position the 8 pixel frame offset cannot be worked out, so the monitor's
    // own edge is used: -1920 instead of -1928.
    windows->outerPositionUnreadable = true;
    window::SetWindowMode(shell, "fullscreen", std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(w.position->x, -1920);

    // No monitor at all: nothing is moved.
    windows->primaryMonitor.reset();
    w.position.reset();
    window::SetWindowMode(shell, "fullscreen", std::nullopt, std::nullopt);
    EXPECT_FALSE(w.position);
}

// When the first attempt is refused, the lock time-out is set to 0, the attempt is repeated, and
// the old value is written back whether or not it succeeded.
TEST_F(LaunchpadTest, ForcingTheForegroundLiftsTheLockTimeOutForOneAttemptOnly) {
    struct Case {
        const char* name;
        bool refuse;
        std::optional<std::uint32_t> timeout;
        bool writable;
        bool grantUnlocked;
        bool expected;
        // The exact writes expected, in order. Empty means that the lock time-out was never
        // touched.
        std::vector<std::uint32_t> writes;
    };
    // An invented handle is enough, because the fake platform stores and compares it but never
    // follows it.
    void* const target = reinterpret_cast<void*>(0x42);
    for (const Case& c : {
             Case{"granted at once", false, 200000u, true, true, true, {}},
             Case{"granted once unlocked", true, 200000u, true, true, true, {0u, 200000u}},
             Case{"refused even unlocked", true, 200000u, true, false, false, {0u, 200000u}},
             Case{"time-out already 0", true, 0u, true, false, false, {}},
             Case{"time-out unreadable", true, std::nullopt, true, true, false, {}},
             Case{"time-out not writable", true, 200000u, false, true, false, {}},
         }) {
        SCOPED_TRACE(c.name);
        testing::FakePlatform fake;
        fake.refuseForeground = c.refuse;
        fake.grantWhenUnlocked = c.grantUnlocked;
        fake.lockTimeout = c.timeout;
        fake.lockTimeoutWritable = c.writable;
        EXPECT_EQ(window::ForceForegroundWindow(fake, target), c.expected);
        EXPECT_EQ(fake.lockTimeoutWrites, c.writes);
        // The time-out ends as it began in each case, including the one where the second attempt
        // also failed.
        EXPECT_EQ(fake.lockTimeout, c.timeout);
    }

    testing::FakePlatform already;
    // Every request would be refused, so the success below comes from noticing that the window is
    // already in front.
    already.refuseForeground = true;
    already.foreground = target;
    EXPECT_TRUE(window::ForceForegroundWindow(already, target));
    EXPECT_TRUE(already.lockTimeoutWrites.empty());
}

TEST_F(LaunchpadTest, FrameAttributesAndTheirFailures) {
    window::ApplyMainWindowFrame(shell);  // no launchpad: nothing happens
    EXPECT_TRUE(platform.frameAttributes.empty());

    window::CreateMainWindow(shell);
    void* handle = windows->Window("main").handle;
    // CreateMainWindow sets these attributes itself; no separate frame call was made after it.
    EXPECT_EQ(platform.Attribute(handle, 20), std::optional<std::uint32_t>(0u));
    EXPECT_EQ(platform.Attribute(handle, 33), std::optional<std::uint32_t>(1u));
    EXPECT_EQ(platform.Attribute(handle, 34), std::optional<std::uint32_t>(0xFFFFFFFEu));

    platform.frameError = "Access is denied.";
    EXPECT_EQ(window::SetSquareWindowCorners(shell, "main").error(),
              "Failed to set native window corner preference: Access is denied.");
    EXPECT_EQ(window::RemoveNativeWindowBorder(shell, "main").error(),
              "Failed to remove native window border: Access is denied.");
    // The platform error is still set, but an unknown label fails earlier, while the window handle
    // is being looked up, so that text is the one returned.
    EXPECT_EQ(window::SetSquareWindowCorners(shell, "settings").error(),
              "Failed to resolve window HWND: Window `settings` not found");
    window::ApplyWindowStyle(shell);  // ignores the failures
}

TEST_F(LaunchpadTest, ActivatingAWindowByLabelNeedsTheWindow) {
    EXPECT_EQ(window::ActivateWindow(shell, "settings").error(), "Window `settings` not found");
    window::CreateMainWindow(shell);
    // The page has not reported ready, yet the call succeeds and the window gets the foreground:
    // the ready gate does not hold back activation by label.
    EXPECT_TRUE(window::ActivateWindow(shell, "main"));
    EXPECT_EQ(platform.foreground, windows->Window("main").handle);
}

}  // namespace
}  // namespace pinnacove
