/*
 * Drives RevealRunningApp through fakes for the clock, the output lines, the windows, the window
 * actions and the tray click, and compares the exact timing line as a trace of the steps taken.
 * The fixture hands the same services to each call, so what RevealMemory learns in one call steers
 * the next call of the same test. The fakes record what they are asked to do, and hooks or
 * scripted outcomes decide how the pretended application reacts.
 */
#include "shell_integration/launch/reveal.h"

#include <gtest/gtest.h>

#include "shell_integration/launch/fakes.h"

namespace pinnacove::launch {
namespace {

using testing::FakeClock;
using testing::FakeLines;
using testing::FakeWindow;
using testing::FakeWindows;

// kExe is the path as a user would give it, kKey the normalised form under which RevealMemory
// stores the same program.
constexpr const char* kExe = "C:\\Apps\\Tool.exe";
constexpr const char* kKey = "c:\\apps\\tool.exe";

// Compares all four fields, so a test can check a whole message sequence, order included, with one
// vector comparison.
struct Posted {
    WindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const Posted&) const = default;
};

class FakeActions final : public RevealActions {
public:
    explicit FakeActions(FakeWindows& windows) : m_windows(windows) {}
    std::optional<std::string> ShortcutTarget(const std::string& path) override {
        auto found = shortcuts.find(path);
        if (found == shortcuts.end()) return std::nullopt;
        return found->second;
    }
    void RestoreWindow(WindowHandle window) override {
        restored.push_back(window);
        // Clearing the flag is what lets the wait after a restore end at once; with restoreWorks
        // false the window stays minimised and the wait runs to its limit.
        if (restoreWorks) m_windows.At(window).minimized = false;
    }
    void PostToWindow(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) override {
        posted.push_back({window, message, wParam, lParam});
        // The hook runs after the message is recorded, so it can count the current message in
        // posted.
        if (onPost) onPost();
    }
    void ForceForeground(WindowHandle window) override { raised.push_back(window); }

    std::map<std::string, std::string> shortcuts;
    std::vector<WindowHandle> restored;
    std::vector<Posted> posted;
    std::vector<WindowHandle> raised;
    std::function<void()> onPost;
    bool restoreWorks = true;

private:
    FakeWindows& m_windows;
};

// Plays back one scripted outcome for each click and never changes a window itself. A click beyond
// the script makes at() throw, so an unexpected click fails the test.
class FakeClicker final : public TrayClicker {
public:
    ClickOutcome ClickTrayIcon(RevealContext& context) override {
        // Recorded before the outcome is looked up, because the new size minus one is the index of
        // this click.
        remembered.push_back(context.double_click_remembered);
        context.timer.Mark("uia_init");
        return outcomes.at(remembered.size() - 1);
    }
    std::vector<ClickOutcome> outcomes;
    std::vector<bool> remembered;
};

class RevealTest : public ::testing::Test {
protected:
    // Process 10 runs from a path with other slashes and letter case than kExe, so the tests find
    // it only if both sides are normalised.
    RevealTest() { windows.images[10] = "c:/apps/TOOL.exe"; }

    bool Reveal(const std::string& path) {
        // Each call starts with no lines, so a test compares the output of its last call alone;
        // memory is deliberately left as it is.
        lines.lines.clear();
        return RevealRunningApp(path, RevealServices{clock, lines, windows, actions, clicker, memory});
    }
    // Gives process 10 a message-only host owning icon 2 and a hidden main window. Returns the
    // main window and leaves the host in hostWindow; the flag picks only the host's class name.
    WindowHandle AddHiddenWithIcon(bool electron) {
        FakeWindow host{10, "", false, 0, 0, std::nullopt, electron ? "Electron_NotifyIconHostWindow" : "TrayHost"};
        host.iconIds = {2};
        hostWindow = windows.AddMessageOnly(host);
        FakeWindow main{10};
        main.visible = false;
        return windows.Add(main);
    }

    FakeClock clock;
    FakeLines lines;
    FakeWindows windows;
    FakeActions actions{windows};
    FakeClicker clicker;
    RevealMemory memory;
    WindowHandle hostWindow = nullptr;
};

TEST_F(RevealTest, AShortcutToAVisibleWindowRaisesIt) {
    const WindowHandle window = windows.Add({10});
    actions.shortcuts["C:\\Links\\Tool.LNK"] = kExe;
    EXPECT_TRUE(Reveal("  C:\\Links\\Tool.LNK "));
    EXPECT_TRUE(actions.restored.empty());
    EXPECT_EQ(actions.raised, std::vector<WindowHandle>{window});
    // The blanks are trimmed for the shortcut lookup but kept in the timing line, hence three
    // blanks before the path and two after it.
    EXPECT_EQ(lines.lines,
              std::vector<std::string>{"[timing] activate   C:\\Links\\Tool.LNK  total=0ms resolve_exe=0ms "
                                       "enum_windows=0ms foreground=0ms"});
}

TEST_F(RevealTest, AMinimisedWindowIsRestoredThenRaised) {
    FakeWindow window{10};
    window.minimized = true;
    const WindowHandle handle = windows.Add(window);
    EXPECT_TRUE(Reveal(kExe));
    EXPECT_EQ(actions.restored, std::vector<WindowHandle>{handle});
    EXPECT_EQ(actions.raised, std::vector<WindowHandle>{handle});
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find(" enum_windows=0ms show_window=0ms foreground=0ms"), std::string::npos)
        << lines.lines[0];
}

TEST_F(RevealTest, ARestoreThatNeverShowsWaits400MillisecondsAndStillRaises) {
    FakeWindow window{10};
    window.minimized = true;
    windows.Add(window);
    actions.restoreWorks = false;
    EXPECT_TRUE(Reveal(kExe));
    ASSERT_EQ(lines.lines.size(), 1u);
    // The step keeps its plain name when the wait runs out, unlike the waits for a hidden window,
    // which add "(timeout)".
    EXPECT_NE(lines.lines[0].find(" show_window=400ms foreground=0ms"), std::string::npos) << lines.lines[0];
    EXPECT_EQ(clock.sleeps, 40);  // every 10 ms
}

TEST_F(RevealTest, EarlyExitsPrintNothing) {
    windows.Add({10});
    actions.shortcuts["C:\\Links\\Doc.lnk"] = "C:\\Docs\\report.docx";
    // In turn: a shortcut without a readable target, a shortcut to a document, the document
    // itself, a URL containing .exe, two wrong extensions and an empty path.
    for (const char* path : {"C:\\Links\\Unreadable.lnk", "C:\\Links\\Doc.lnk", "C:\\Docs\\report.docx",
                             "https://example.com/a.exe?x", "C:\\Apps\\Tool.exe.bak", "C:\\Apps\\Tool.bat", ""}) {
        EXPECT_FALSE(Reveal(path)) << path;
        EXPECT_TRUE(lines.lines.empty()) << path;
    }
    // A matching window exists, so zero enumerations shows that the paths were turned away before
    // the window search.
    EXPECT_EQ(windows.enumerations, 0);
}

TEST_F(RevealTest, NotRunningAndHiddenWithoutIcon) {
    EXPECT_FALSE(Reveal(kExe));
    EXPECT_EQ(lines.lines, std::vector<std::string>{"[timing] activate C:\\Apps\\Tool.exe total=0ms resolve_exe=0ms "
                                                    "enum_windows(not running)=0ms"});
    // Now the process has a window, but a hidden one without a tray icon: the search succeeds and
    // the step becomes relaunch, still with a false result.
    FakeWindow hidden{10};
    hidden.visible = false;
    windows.Add(hidden);
    EXPECT_FALSE(Reveal(kExe));
    EXPECT_EQ(lines.lines, std::vector<std::string>{"[timing] activate C:\\Apps\\Tool.exe total=0ms resolve_exe=0ms "
                                                    "enum_windows=0ms relaunch=0ms"});
    EXPECT_TRUE(clicker.remembered.empty());
    EXPECT_TRUE(actions.raised.empty());
}

TEST_F(RevealTest, AFailedClickIsRememberedAndLaterLaunchesSkipTheIcon) {
    AddHiddenWithIcon(false);
    clicker.outcomes = {ClickOutcome::kFailed};
    EXPECT_FALSE(Reveal(kExe));
    EXPECT_EQ(lines.lines, (std::vector<std::string>{
                               "Warning: tray icon click did not reveal the window of C:\\Apps\\Tool.exe; falling "
                               "back to a normal launch (remembered for this session)",
                               "[timing] activate C:\\Apps\\Tool.exe total=0ms resolve_exe=0ms enum_windows=0ms "
                               "uia_init=0ms"}));
    EXPECT_TRUE(memory.Contains(RevealMemory::Set::kTrayClickFailures, kKey));
    EXPECT_TRUE(actions.posted.empty());  // not an Electron host

    // The count is taken between the calls, so that it can show the second one adds no probe.
    const int probes = windows.iconProbes;
    EXPECT_FALSE(Reveal(kExe));
    EXPECT_EQ(lines.lines, std::vector<std::string>{"[timing] activate C:\\Apps\\Tool.exe total=0ms resolve_exe=0ms "
                                                    "enum_windows=0ms relaunch=0ms"});
    EXPECT_EQ(clicker.remembered.size(), 1u);
    EXPECT_EQ(windows.iconProbes, probes);  // the icon was not even looked for
}

TEST_F(RevealTest, ADoubleClickAppKeepsTheShortWaitAndAFailureIsNotRemembered) {
    const WindowHandle main = AddHiddenWithIcon(false);
    // The fake click leaves the main window hidden, so the second call goes through the tray icon
    // again and uses up the second outcome.
    clicker.outcomes = {ClickOutcome::kRevealedByDoubleClick, ClickOutcome::kFailed};
    EXPECT_TRUE(Reveal(kExe));
    EXPECT_EQ(actions.raised, std::vector<WindowHandle>{main});
    EXPECT_TRUE(memory.Contains(RevealMemory::Set::kDoubleClickApps, kKey));

    EXPECT_FALSE(Reveal(kExe));
    // The first click knows nothing of the program; the second gets true because the first success
    // was stored in kDoubleClickApps.
    EXPECT_EQ(clicker.remembered, (std::vector<bool>{false, true}));
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(lines.lines[0],
              "Warning: tray double-click did not reveal the window of C:\\Apps\\Tool.exe this time; falling back to "
              "a normal launch");
    EXPECT_FALSE(memory.Contains(RevealMemory::Set::kTrayClickFailures, kKey));
}

TEST_F(RevealTest, AnElectronHostThatReactsToTheCallbackNeedsNoUiAutomation) {
    const WindowHandle main = AddHiddenWithIcon(true);
    actions.onPost = [&] {
        // The window appears only after the second message, so a reveal that posted just one would
        // time out.
        if (actions.posted.size() == 2) windows.At(main).visible = true;
    };
    EXPECT_TRUE(Reveal(kExe));
    // wParam carries the icon id 2 from AddHiddenWithIcon; lParam is left button down, then left
    // button up.
    EXPECT_EQ(actions.posted, (std::vector<Posted>{{hostWindow, 0x8001, 2, 0x0201}, {hostWindow, 0x8001, 2, 0x0202}}));
    EXPECT_TRUE(clicker.remembered.empty());
    EXPECT_EQ(lines.lines, std::vector<std::string>{"[timing] activate C:\\Apps\\Tool.exe total=0ms resolve_exe=0ms "
                                                    "enum_windows=0ms callback_reveal=0ms foreground=0ms"});
}

TEST_F(RevealTest, AnElectronHostThatIgnoresTheCallbackFallsBackToTheClick) {
    AddHiddenWithIcon(true);
    clicker.outcomes = {ClickOutcome::kRevealed};
    EXPECT_TRUE(Reveal(kExe));
    EXPECT_EQ(actions.posted.size(), 2u);
    EXPECT_EQ(clicker.remembered.size(), 1u);
    // The whole 400 ms is the wait for the callback; the fake click takes no time.
    EXPECT_EQ(lines.lines, std::vector<std::string>{"[timing] activate C:\\Apps\\Tool.exe total=400ms "
                                                    "resolve_exe=0ms enum_windows=0ms callback_reveal(timeout)=400ms "
                                                    "uia_init=0ms foreground=0ms"});
    // A plain kRevealed must not mark the program as one that needs a double click.
    EXPECT_FALSE(memory.Contains(RevealMemory::Set::kDoubleClickApps, kKey));
}

}  // namespace
}  // namespace pinnacove::launch
