// The settings window and the wallpaper viewer over fakes: what they are created with, how
// the settings window is activated and closed, and the return to the launchpad.
#include "app_shell/window/secondary_windows.h"

#include <gtest/gtest.h>

#include "app_shell/window/launchpad.h"
#include "shell_fixture.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;
using testing::ShellFixture;

// Opens, activates and closes the secondary windows through the same `shell` of fakes, then checks
// the window records, the returned errors and the queued threads. The settings window is created
// hidden and shown by a separate activation, which also hides a launchpad that is not persistent.
// Closing it with a return only queues a thread, and the launchpad comes back when the test runs
// that thread. Tests that need a launchpad on screen start from VisibleLaunchpad, which leaves no
// thread, sleep or event behind for later checks to trip over.
class SecondaryWindowsTest : public ShellFixture {
protected:
    bool Visible(const std::string& label) { return windows->Has(label) && windows->Window(label).visible; }
    void VisibleLaunchpad() {
        window::CreateMainWindow(shell);
        window::NotifyMainWindowReady(shell);
        window::ActivateMainWindow(shell);
        // Running the watchdog ends the activation and empties the queue. Otherwise a test that
        // counts threads after closing the settings window would count this one too.
        timers->RunThreads();
        timers->sleeps.clear();
        emitted.clear();
    }
};

TEST_F(SecondaryWindowsTest, TheSettingsWindowIsCreatedHiddenWithItsAddressTitleAndSizes) {
    settings["themeMode"] = "light";
    // The second argument asks for a return to the launchpad and the third names the tab. A false
    // return leaves no trace in the address.
    auto created = window::CreateSettingsWindow(shell, false, std::string("ai"));
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(*created, window::SettingsWindowCreation::Created);

    const auto& w = windows->Window("settings");
    EXPECT_EQ(w.options.pageQuery, "page=settings&tab=ai");
    // The fixture's `english` is false by default, so the title is the Chinese one.
    EXPECT_EQ(w.options.title, "设置");
    EXPECT_DOUBLE_EQ(w.options.innerSize.width, 832);
    EXPECT_DOUBLE_EQ(w.options.innerSize.height, 632);
    ASSERT_TRUE(w.options.minInnerSize);
    // The minimum width equals the opening width, so the window can grow but never become narrower
    // than it starts.
    EXPECT_DOUBLE_EQ(w.options.minInnerSize->width, 832);
    EXPECT_FALSE(w.visible);
    EXPECT_TRUE(w.options.resizable);
    EXPECT_FALSE(w.options.alwaysOnTop);
    EXPECT_FALSE(w.options.decorations);
    EXPECT_TRUE(w.options.transparent);
    EXPECT_TRUE(w.skipTaskbar);
    // The browser keeps its own drop handling, developer tools and throttling.
    EXPECT_TRUE(w.options.webView.externalDrop);
    EXPECT_TRUE(w.options.webView.devTools);
    EXPECT_TRUE(w.options.webView.backgroundThrottling);
    ASSERT_EQ(w.options.initScripts.size(), 1u);
    EXPECT_NE(w.options.initScripts[0].find("const themeMode = \"light\";"), std::string::npos);
    EXPECT_EQ(platform.Attribute(w.handle, 33), std::optional<std::uint32_t>(1u));

    // Its page's load gives it a taskbar button.
    windows->FirePageLoaded("settings");
    EXPECT_FALSE(windows->Window("settings").skipTaskbar);
}

TEST_F(SecondaryWindowsTest, AnOpenSettingsWindowKeepsItsFirstAddress) {
    english = true;
    ASSERT_TRUE(window::CreateSettingsWindow(shell, true, std::nullopt));
    EXPECT_EQ(windows->Window("settings").options.title, "Settings");
    // Both the missing return and the "update" tab are dropped: the call answers AlreadyOpen and
    // the address from the first call stays.
    auto again = window::CreateSettingsWindow(shell, false, std::string("update"));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, window::SettingsWindowCreation::AlreadyOpen);
    EXPECT_EQ(windows->created.size(), 1u);
    EXPECT_EQ(windows->Window("settings").options.pageQuery, "page=settings&returnToMain=1");
}

TEST_F(SecondaryWindowsTest, EachWindowAnnouncesItsPageAsItOpensWhenAskedFor) {
    std::vector<std::string> lines;
    // Not asked for: nothing is printed anywhere.
    window::CreateMainWindow(shell);
    shell.announcePage = [&lines](const std::string& line) { lines.push_back(line); };
    ASSERT_TRUE(window::CreateSettingsWindow(shell, false, std::string("ai")));
    ASSERT_TRUE(window::CreateSettingsWindow(shell, false, std::nullopt));  // already open: no new page
    ASSERT_TRUE(window::CreateWallpaperViewer(shell, "https://img.example/a.jpg", "t", "s"));
    // Closing first makes the next creation a real attempt. With the window still open it would
    // answer AlreadyOpen and never reach the creation error.
    ASSERT_TRUE(window::CloseSettingsWindow(shell, false));
    windows->createError = "no room";
    EXPECT_FALSE(window::CreateSettingsWindow(shell, false, std::nullopt));
    // One line for the settings window and one for the viewer; the repeated and the failed
    // creation add none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Settings page: index.html?page=settings&tab=ai");
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the rest of the address open.
    EXPECT_EQ(lines[1].rfind("Wallpaper viewer page: index.html?page=wallpaper-viewer", 0), 0u) << lines[1];
}

// The steps fail in turn: loading the picture, checking it, creating the window and applying the
// icon. Unlike the launchpad, these windows return an icon error to the caller instead of stopping
// the process.
TEST_F(SecondaryWindowsTest, CreationFailuresAreAnsweredWithTheirTexts) {
    shell.icons.loadWindowIcon = [](std::uint32_t) -> Result<framework::IconImage> { return Err("bad frame"); };
    EXPECT_EQ(window::CreateSettingsWindow(shell, false, std::nullopt).error(),
              "Failed to load settings window icon: bad frame");
    EXPECT_EQ(window::CreateWallpaperViewer(shell, "a", "b", "c").error(),
              "Failed to load wallpaper viewer window icon: bad frame");

    // A picture the window would refuse: nothing is created.
    shell.icons.loadWindowIcon = [](std::uint32_t) -> Result<framework::IconImage> {
        // Two by two pixels need 16 bytes at four bytes each, so 12 are refused.
        return framework::IconImage{2, 2, std::vector<std::uint8_t>(12)};
    };
    EXPECT_EQ(window::CreateSettingsWindow(shell, false, std::nullopt).error(),
              "Failed to configure settings window icon: 12 bytes for 4 pixels");
    EXPECT_EQ(window::CreateWallpaperViewer(shell, "a", "b", "c").error(),
              "Failed to configure wallpaper viewer window icon: 12 bytes for 4 pixels");
    EXPECT_TRUE(windows->created.empty());

    // With no loader at all, creation skips the window picture and gets as far as the window
    // manager's own error.
    shell.icons.loadWindowIcon = {};
    windows->createError = "out of handles";
    EXPECT_EQ(window::CreateSettingsWindow(shell, false, std::nullopt).error(),
              "Failed to create settings window: out of handles");
    windows->createError.reset();

    // This step runs after the window exists, so its failure does not undo the creation.
    shell.icons.applyForScale = [](framework::WindowManager&, const std::string&) -> Status { return Err("dpi"); };
    EXPECT_EQ(window::CreateSettingsWindow(shell, false, std::nullopt).error(),
              "Failed to install settings window icon: dpi");
    // Left created and hidden; a later creation finds it.
    EXPECT_TRUE(windows->Has("settings"));
    EXPECT_EQ(*window::CreateSettingsWindow(shell, false, std::nullopt), window::SettingsWindowCreation::AlreadyOpen);
}

TEST_F(SecondaryWindowsTest, ActivationShowsTheSettingsWindowAndHidesANonPersistentLaunchpad) {
    EXPECT_EQ(window::ActivateSettingsWindow(shell).error(), "Settings window not found");

    VisibleLaunchpad();
    ASSERT_TRUE(window::CreateSettingsWindow(shell, false, std::nullopt));
    english = true;  // the language changed while the window was open
    ASSERT_TRUE(window::ActivateSettingsWindow(shell));
    const auto& w = windows->Window("settings");
    EXPECT_TRUE(w.visible);
    // The title is set again on activation, so it follows a language change made after the window
    // was created.
    EXPECT_EQ(w.title, "Settings");
    // No page load was fired here, so the final false comes from the activation itself and gives
    // the window its taskbar button. The order counts, because the last call wins.
    EXPECT_EQ(w.skipTaskbarCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(platform.foreground, w.handle);
    EXPECT_FALSE(Visible("main"));
}

TEST_F(SecondaryWindowsTest, APersistentLaunchpadStaysBehindTheSettingsWindow) {
    // Persistence is the only difference from the test before, where the same steps hid the
    // launchpad.
    state->windowPersistent = true;
    VisibleLaunchpad();
    ASSERT_TRUE(window::CreateSettingsWindow(shell, false, std::nullopt));
    ASSERT_TRUE(window::ActivateSettingsWindow(shell));
    EXPECT_TRUE(Visible("main"));
}

TEST_F(SecondaryWindowsTest, ClosingWithReturnBringsTheLaunchpadBack40MillisecondsLater) {
    VisibleLaunchpad();
    ASSERT_TRUE(window::CreateSettingsWindow(shell, true, std::nullopt));
    ASSERT_TRUE(window::ActivateSettingsWindow(shell));
    ASSERT_FALSE(Visible("main"));

    // Right after an activation: the return needs no debounce.
    state->SetLastActivationAt(*now);
    ASSERT_TRUE(window::CloseSettingsWindow(shell, true));
    EXPECT_FALSE(windows->Has("settings"));
    // Closing does not show the launchpad directly; until the queued thread runs, neither window
    // is on screen.
    EXPECT_FALSE(Visible("main"));
    ASSERT_EQ(timers->threads.size(), 1u);
    // The thread is taken out and run alone, because RunThreads would also run any threads it
    // starts, and their sleeps would spoil the check for a single 40 ms pause. Tasks posted to the
    // main thread run at once in the fake, so the return is complete when the call ends.
    auto returning = std::move(timers->threads.front());
    timers->threads.clear();
    returning();
    EXPECT_EQ(timers->sleeps, std::vector<std::chrono::milliseconds>{40ms});
    EXPECT_TRUE(Visible("main"));
    EXPECT_EQ(EventCount("launchpad:shown"), 1u);
    EXPECT_EQ(EventCount("pinnacove://settings-returned-to-main"), 1u);
}

TEST_F(SecondaryWindowsTest, ReturningWithoutALaunchpadCreatesOneThatShowsWhenReady) {
    // No settings window is open, and closing still succeeds and still starts the return.
    ASSERT_TRUE(window::CloseSettingsWindow(shell, true));
    timers->RunThreads();
    ASSERT_TRUE(windows->Has("main"));
    EXPECT_FALSE(Visible("main"));
    // The window exists by now, so the event goes out.
    EXPECT_EQ(EventCount("pinnacove://settings-returned-to-main"), 1u);
    // The return left a pending show behind, which this report carries out.
    window::NotifyMainWindowReady(shell);
    EXPECT_TRUE(Visible("main"));
}

TEST_F(SecondaryWindowsTest, AFailedDestructionCancelsTheReturn) {
    ASSERT_TRUE(window::CreateSettingsWindow(shell, false, std::nullopt));
    windows->destroyError = "in use";
    EXPECT_EQ(window::CloseSettingsWindow(shell, true).error(), "Failed to destroy settings window: in use");
    // The error comes back before the return is queued, so the launchpad does not appear over a
    // settings window that is still open.
    EXPECT_TRUE(timers->threads.empty());
    windows->destroyError.reset();
    ASSERT_TRUE(window::CloseSettingsWindow(shell, false));
    // This close succeeds but asks for no return, so it queues no thread either.
    EXPECT_TRUE(timers->threads.empty());
}

TEST_F(SecondaryWindowsTest, TheWallpaperViewerIsCreatedOnceWithItsEncodedAddress) {
    ASSERT_TRUE(window::CreateWallpaperViewer(shell, "/wallpapers/cloud.png", "云", ""));
    const auto& w = windows->Window("wallpaper-viewer");
    // Values are percent-encoded byte by byte: the slash becomes %2F, the dot %2E, and the one
    // Chinese character its three UTF-8 bytes E4 BA 91. An empty subtitle keeps its key with
    // nothing after it.
    EXPECT_EQ(w.options.pageQuery, "page=wallpaper-viewer&src=%2Fwallpapers%2Fcloud%2Epng&title=%E4%BA%91&subtitle=");
    EXPECT_EQ(w.options.title, "壁纸预览");
    EXPECT_DOUBLE_EQ(w.options.innerSize.width, 1112);
    EXPECT_DOUBLE_EQ(w.options.minInnerSize->height, 472);
    EXPECT_TRUE(w.options.initScripts.empty());
    EXPECT_FALSE(w.visible);

    // The second call succeeds without opening anything, and its new picture and texts are
    // ignored.
    ASSERT_TRUE(window::CreateWallpaperViewer(shell, "other", "x", "y"));
    EXPECT_EQ(windows->created.size(), 1u);

    windows->FirePageLoaded("wallpaper-viewer");
    EXPECT_FALSE(windows->Window("wallpaper-viewer").skipTaskbar);
    EXPECT_TRUE(warnings.empty());

    // The handler keeps the icon work it was created with.
    ASSERT_TRUE(windows->Destroy("wallpaper-viewer"));
    // The flag is shared so that the test can flip it after creation and change what the already
    // captured icon function returns.
    auto failIcons = std::make_shared<bool>(false);
    shell.icons.applyForScale = [failIcons](framework::WindowManager&, const std::string&) -> Status {
        if (*failIcons) return Err("dpi");
        return {};
    };
    // The icon work succeeds while the window is created, so the warning below can come only from
    // the refresh after the page load.
    ASSERT_TRUE(window::CreateWallpaperViewer(shell, "a", "b", "c"));
    *failIcons = true;
    windows->FirePageLoaded("wallpaper-viewer");
    EXPECT_EQ(warnings,
              std::vector<std::string>{"Warning: Failed to refresh wallpaper viewer window icon after page load: dpi"});
}

}  // namespace
}  // namespace pinnacove
