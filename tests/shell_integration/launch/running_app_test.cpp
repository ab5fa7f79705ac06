/*
 * Checks how a program's windows and tray icon are found from its executable path, against a
 * scripted window system. The path helpers come first, since the search compares normalised paths.
 * The window tests fill a FakeWindows, run FindAppWindows or HasShownAppWindow on it, then check
 * both the chosen window and the call counters the fake has kept. The parameterised fixture
 * repeats its cases with and without a process snapshot, so both routes must agree on the result.
 * The other tests fix the cost per window, the order of equal windows and the fallback to a search
 * window by window.
 */
#include "shell_integration/launch/running_app.h"

#include <gtest/gtest.h>

#include "shell_integration/launch/fakes.h"

namespace pinnacove::launch {
namespace {

using testing::FakeWindow;
using testing::FakeWindows;
using testing::kAppStyle;

// Written in normalised form, because it serves both as the expected result of NormalizeExePath
// and as the path the searches are given.
constexpr const char* kExe = "c:\\apps\\tool.exe";

TEST(NormalizeExePath, TrimsTurnsSlashesAndLowerCases) {
    EXPECT_EQ(NormalizeExePath(" C:/Apps/Tool.EXE \t"), kExe);
    // U+3000 is a space outside ASCII and is trimmed as well. Lower-casing follows Unicode: İ
    // becomes i plus the combining dot U+0307, three UTF-8 bytes from two, so the result can be
    // longer than the input and a conversion byte by byte in place would fail here.
    EXPECT_EQ(NormalizeExePath("\u3000D:\\ÄPFEL\\İ.exe"), "d:\\äpfel\\i\u0307.exe");
    EXPECT_EQ(NormalizeExePath(""), "");
}

TEST(ExeStem, IsTheLowerCasedNameWithoutItsLastExtension) {
    // A dot that starts the name belongs to the name, so ".hidden" stays whole, and just the last
    // extension goes from "tool.setup.exe". A path ending in a separator has no file name and
    // gives an empty stem. The last row passes forward slashes and a non-ASCII capital without
    // normalising them first.
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\apps\\Tool.exe", "tool"},
        {"c:\\apps\\tool.setup.exe", "tool.setup"},
        {"c:\\apps\\.hidden", ".hidden"},
        {"c:\\apps\\noext", "noext"},
        {"c:\\apps\\", ""},
        {"c:/apps/Ä.exe", "ä"},
    };
    for (const auto& [path, stem] : cases) EXPECT_EQ(ExeStem(path), stem) << path;
}

// Every case runs twice: with the process snapshot, which names the executable's windows
// through its threads, and without it, one process id per window.
class FindAppWindowsTest : public ::testing::TestWithParam<bool> {
protected:
    FindAppWindowsTest() {
        // Has to be set before a search runs: false makes the fake offer no process list, which
        // sends the search down the route that asks each window for its process id.
        windows.listsProcesses = GetParam();
        windows.images[10] = "C:/Apps/Tool.exe ";  // normalised before comparing
        windows.images[20] = "C:\\Other\\other.exe";
    }
    // With probe on, the search also looks for a tray icon of the executable; the window tests
    // leave it off.
    std::optional<AppWindows> Find(bool probe = false) { return FindAppWindows(windows, kExe, probe); }
    FakeWindows windows;
};

TEST_P(FindAppWindowsTest, WindowsThatFailATestBeforeTheSizeAreNotEligibleWithAreaZero) {
    struct Case {
        const char* name;
        FakeWindow window;
        bool eligible;
        std::uint64_t area;
    };
    // Starts from a default window of process 10, which is eligible as the "plain" row shows, and
    // changes one thing, so a failing row points at a single test.
    auto with = [](auto change) {
        FakeWindow window{10};
        change(window);
        return window;
    };
    // The class rows show that helper classes are matched without regard to letter case, and that
    // the match is narrow: chrome_widgetwin_0 is refused while Chrome_WidgetWin_1, one digit away,
    // is an ordinary window.
    const Case cases[] = {
        {"plain", with([](FakeWindow&) {}), true, 300 * 200},
        {"untitled", with([](FakeWindow& w) { w.title.clear(); }), false, 0},
        {"owned", with([](FakeWindow& w) { w.owned = true; }), false, 0},
        {"tool window", with([](FakeWindow& w) { w.exStyle = 0x80; }), false, 0},
        {"no frame or boxes", with([](FakeWindow& w) { w.style = 0x80000000; }), false, 0},
        {"only a minimize box", with([](FakeWindow& w) { w.style = 0x00020000; }), true, 300 * 200},
        {"no placement", with([](FakeWindow& w) { w.normal.reset(); }), false, 0},
        {"100 by 100", with([](FakeWindow& w) {
             // 150 - 50 gives exactly 100 each way, the smallest size accepted. The two rows after
             // it are 99 by 500 and 500 by 99: at 49,500 their area is well above 100 * 100 =
             // 10,000, so each side has to be tested by itself.
             w.normal = ScreenRect{50, 50, 150, 150};
         }),
         true, 100 * 100},
        {"99 wide", with([](FakeWindow& w) {
             w.normal = ScreenRect{0, 0, 99, 500};
         }),
         false, 0},
        {"99 high", with([](FakeWindow& w) {
             w.normal = ScreenRect{0, 0, 500, 99};
         }),
         false, 0},
        {"inverted", with([](FakeWindow& w) {
             // Width and height are both -300 here. Their product is +90,000, so a test of the
             // area alone would let this rectangle through.
             w.normal = ScreenRect{300, 300, 0, 0};
         }),
         false, 0},
        {"helper class in other case", with([](FakeWindow& w) { w.className = "chrome_widgetwin_0"; }), false,
         300 * 200},
        {"ime", with([](FakeWindow& w) { w.className = "IME"; }), false, 300 * 200},
        {"message window", with([](FakeWindow& w) { w.className = "XMessageWindowHost"; }), false, 300 * 200},
        {"notify icon host", with([](FakeWindow& w) { w.className = "Electron_NotifyIconHostWindow"; }), false,
         300 * 200},
        {"chrome window 1", with([](FakeWindow& w) { w.className = "Chrome_WidgetWin_1"; }), true, 300 * 200},
    };
    for (const Case& c : cases) {
        // A fresh fake for each row keeps the row's window the sole candidate; in a shared one, an
        // eligible window from an earlier row would be found instead.
        FakeWindows one;
        one.listsProcesses = GetParam();
        one.images[10] = kExe;
        one.Add(c.window);
        const std::optional<AppWindows> found = FindAppWindows(one, kExe, false);
        EXPECT_EQ(found.has_value(), c.eligible) << c.name;
        if (found) {
            EXPECT_EQ(found->window.area, c.area) << c.name;
        }
    }
}

TEST_P(FindAppWindowsTest, VisibleBeatsLargerHiddenAndOfEqualWindowsTheLaterWins) {
    // Visibility ranks before area: this hidden window has 1,000,000 square pixels and still loses
    // to the visible one of 200 * 200 = 40,000 below. Minimised windows count as visible in this
    // ranking.
    windows.Add({10, "hidden big", false, kAppStyle, 0, ScreenRect{0, 0, 1000, 1000}, "A", false});
    const WindowHandle minimised =
        windows.Add({10, "minimised", false, kAppStyle, 0, ScreenRect{0, 0, 200, 200}, "A", true, true});
    // The largest visible window of the three, but process 20 runs another executable, so its size
    // must not matter.
    windows.Add({20, "other process", false, kAppStyle, 0, ScreenRect{0, 0, 2000, 2000}});
    std::optional<AppWindows> found = Find();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, minimised);
    EXPECT_TRUE(found->window.visible);
    EXPECT_TRUE(found->window.minimized);

    const WindowHandle larger = windows.Add({10, "larger", false, kAppStyle, 0, ScreenRect{0, 0, 300, 300}});
    // 310 - 10 = 300, so this has the same area of 90,000 as the window before it and differs just
    // in position. The tie goes to the one added later.
    const WindowHandle equal = windows.Add({10, "equal", false, kAppStyle, 0, ScreenRect{10, 10, 310, 310}});
    found = Find();
    ASSERT_TRUE(found);
    EXPECT_NE(found->window.hwnd, larger);
    EXPECT_EQ(found->window.hwnd, equal);
}

TEST_P(FindAppWindowsTest, OnlyHelperWindowsGiveNoneAndEachProcessIsOpenedOnce) {
    // The three windows of process 10 each fail a different test: no title, a tool window style,
    // and a size of 99 by 99.
    windows.Add({10, ""});
    windows.Add({10, "tool", false, kAppStyle, 0x80});
    windows.Add({10, "small", false, kAppStyle, 0, ScreenRect{0, 0, 99, 99}});
    windows.Add({20});
    windows.Add({30});  // no image path: never belongs
    windows.Add({0});   // no process id: never looked up
    EXPECT_FALSE(Find());
    // Three windows share process 10, yet its path is queried once, so the answer has to be kept
    // for the whole search, even when the windows are rejected.
    EXPECT_EQ(windows.imageQueries[10], 1);
    // The snapshot lists process 20 as "other.exe": never opened. Process 30 has no name there.
    EXPECT_EQ(windows.imageQueries[20], GetParam() ? 0 : 1);
    EXPECT_EQ(windows.imageQueries[30], 1);
    // count() is used because operator[] would insert the missing key.
    EXPECT_EQ(windows.imageQueries.count(0), 0u);
}

TEST_P(FindAppWindowsTest, TrayIconProbing) {
    // Hidden, untitled and without a placement: the host cannot be the app window itself, so the
    // default window added after it has to supply that part of the result.
    FakeWindow host{10, "", false, 0, 0, std::nullopt, "Electron_NotifyIconHostWindow", false};
    host.iconIds = {3};
    windows.Add(host);
    windows.Add({10});

    // Off: not one Shell_NotifyIconGetRect call, no message-only walk.
    std::optional<AppWindows> found = Find(false);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->tray_icon);
    EXPECT_EQ(windows.iconProbes, 0);
    EXPECT_EQ(windows.messageOnlySteps, 0);

    found = Find(true);
    // The && keeps tray_icon from being read on an empty result, and the ASSERT form ends the test
    // before the lines below dereference it.
    ASSERT_TRUE(found && found->tray_icon);
    EXPECT_EQ(found->tray_icon->stem, "tool");
    EXPECT_TRUE(found->tray_icon->electron_host);
    EXPECT_EQ(found->tray_icon->callback_message, 0x8001u);
    EXPECT_EQ(found->tray_icon->icon_id, 3u);
    // Handle(1) is the first window added, which is the host.
    EXPECT_EQ(found->tray_icon->host_window, FakeWindows::Handle(1));
    // Ids 0 to 3 of the host; none for the second window once the icon is known, no walk.
    EXPECT_EQ(windows.iconProbes, 4);
    EXPECT_EQ(windows.messageOnlySteps, 0);
}

TEST_P(FindAppWindowsTest, IconsOfMessageOnlyHostsAndTheirLimits) {
    // Without this eligible window the search would return nothing, whatever icons exist.
    windows.Add({10});
    FakeWindow stranger{20};
    stranger.iconIds = {0};
    windows.AddMessageOnly(stranger);
    FakeWindow high{10};
    // Ids 0 to 15 are probed. This window's icon has id 16, one past the end, so it goes
    // unnoticed, while id 15 of the host below is still found.
    high.iconIds = {16};
    windows.AddMessageOnly(high);
    // The class name in capitals must still be recognised as an Electron host.
    FakeWindow host{10, "", false, 0, 0, std::nullopt, "ELECTRON_NOTIFYICONHOSTWINDOW"};
    host.iconIds = {15};
    const WindowHandle hostHandle = windows.AddMessageOnly(host);
    windows.AddMessageOnly(FakeWindow{10});

    const std::optional<AppWindows> found = Find(true);
    ASSERT_TRUE(found && found->tray_icon);
    EXPECT_EQ(found->tray_icon->host_window, hostHandle);
    EXPECT_EQ(found->tray_icon->icon_id, 15u);
    EXPECT_TRUE(found->tray_icon->electron_host);
    // The walk stopped at the host: the window after it was never asked for.
    EXPECT_EQ(windows.messageOnlySteps, 3);
}

TEST_P(FindAppWindowsTest, AnIconWithoutAnEligibleWindowGivesNone) {
    // This host has an icon but no title, frame or placement. An icon alone is not a result,
    // because the caller is promised a window.
    FakeWindow host{10, "", false, 0, 0, std::nullopt, "Host"};
    host.iconIds = {0};
    windows.Add(host);
    EXPECT_FALSE(Find(true));
}

TEST_P(FindAppWindowsTest, HasShownAppWindow) {
    const WindowHandle window = windows.Add({10});
    // Shown means visible and not minimised, which is stricter than the ranking in FindAppWindows,
    // where a minimised window counts as visible.
    EXPECT_TRUE(HasShownAppWindow(windows, kExe));
    windows.At(window).minimized = true;
    EXPECT_FALSE(HasShownAppWindow(windows, kExe));
    windows.At(window).minimized = false;
    windows.At(window).visible = false;
    EXPECT_FALSE(HasShownAppWindow(windows, kExe));
    // An icon on the hidden window changes nothing, and the probe counter below confirms that this
    // question is answered without shell calls.
    windows.At(window).iconIds = {0};
    EXPECT_FALSE(HasShownAppWindow(windows, kExe));
    EXPECT_EQ(windows.iconProbes, 0);
}

FakeWindow Window(std::uint32_t pid, const std::function<void(FakeWindow&)>& change = {}) {
    FakeWindow window{pid};
    // Calling an empty std::function throws, so the default argument has to be checked for.
    if (change) change(window);
    return window;
}

ScreenRect Sized(std::int32_t width, std::int32_t height) {
    return ScreenRect{0, 0, width, height};
}

// The calls a search makes about each window. Windows of other programs cost nothing with the
// snapshot; an own window costs the reads up to the test that rejects it, in this order: style
// (frame bits, visibility), placement, then for windows ranked at or above the winner title,
// owner, extended style and class. A regression here is a search that got slower.
TEST(FindAppWindowsCost, ReadsEachWindowOnlyUpToTheTestThatRejectsIt) {
    struct Case {
        const char* name;
        FakeWindow window;
        int reads;  // with the snapshot; one process id more without it
    };
    // The winner is the default 300 by 200 window with an area of 60,000. The rows called larger
    // run from 1000 * 1000 down to 700 * 700 = 490,000, all above it, so size cannot end their
    // checks early and each reaches the test it is meant to fail. The 150 by 150 row has 22,500
    // and stops after style and placement.
    const Case cases[] = {
        {"another program's", Window(20), 0},
        {"no frame or boxes", Window(10, [](FakeWindow& w) { w.style = 0x80000000; }), 1},
        {"hidden and larger, while a visible one is eligible",
         Window(10,
                [](FakeWindow& w) {
                    // The style read already tells visibility, so one read is enough to drop this
                    // window despite its size.
                    w.visible = false;
                    w.normal = Sized(2000, 2000);
                }),
         1},
        {"no placement", Window(10, [](FakeWindow& w) { w.normal.reset(); }), 2},
        {"99 high", Window(10, [](FakeWindow& w) { w.normal = Sized(500, 99); }), 2},
        {"smaller than the winner", Window(10, [](FakeWindow& w) { w.normal = Sized(150, 150); }), 2},
        {"untitled and larger",
         Window(10,
                [](FakeWindow& w) {
                    w.title.clear();
                    w.normal = Sized(1000, 1000);
                }),
         3},
        {"owned and larger",
         Window(10,
                [](FakeWindow& w) {
                    w.owned = true;
                    w.normal = Sized(900, 900);
                }),
         4},
        {"tool window and larger",
         Window(10,
                [](FakeWindow& w) {
                    w.exStyle = 0x80;
                    w.normal = Sized(800, 800);
                }),
         5},
        {"helper class and larger",
         Window(10,
                [](FakeWindow& w) {
                    w.className = "OleMainThreadWndClass";
                    w.normal = Sized(700, 700);
                }),
         6},
        {"the winner", Window(10), 6},
    };
    for (bool snapshot : {true, false}) {
        FakeWindows windows;
        windows.listsProcesses = snapshot;
        windows.images[10] = kExe;
        windows.images[20] = "c:\\other\\other.exe";
        std::vector<WindowHandle> handles;
        for (const Case& c : cases) handles.push_back(windows.Add(c.window));
        const std::optional<AppWindows> found = FindAppWindows(windows, kExe, false);
        ASSERT_TRUE(found);
        // The winner is the last window added, yet the hidden and the smaller window before it
        // must stop at one and two reads, so they have to be measured against it and not just
        // against the windows preceding them.
        EXPECT_EQ(found->window.hwnd, handles.back());
        // operator[] gives 0 for a window that was not read at all, which is what the row for the
        // other program expects with the snapshot. Without it, the process id adds one read to
        // each row.
        for (std::size_t i = 0; i < handles.size(); ++i)
            EXPECT_EQ(windows.reads[handles[i]], cases[i].reads + (snapshot ? 0 : 1))
                << cases[i].name << (snapshot ? " (snapshot)" : " (no snapshot)");
        EXPECT_EQ(windows.imageQueries[10], 1);
        EXPECT_EQ(windows.imageQueries.count(20), snapshot ? 0u : 1u);
        // With the snapshot: one list of processes, one of windows, one per thread of the process.
        EXPECT_EQ(windows.processListings, 1);
        EXPECT_EQ(windows.orderListings, snapshot ? 1 : 0);
        EXPECT_EQ(windows.threadListings, snapshot ? 1 : 0);
        EXPECT_EQ(windows.enumerations, snapshot ? 0 : 1);
    }
}

TEST(FindAppWindowsSnapshot, WithTheExecutableNotRunningNoWindowIsAskedAbout) {
    FakeWindows windows;
    // The snapshot lists other.exe and nothing named tool.exe, so the search can end before
    // listing windows or threads.
    windows.images[20] = "c:\\other\\other.exe";
    for (int i = 0; i < 5; ++i) windows.Add(Window(20));
    EXPECT_FALSE(FindAppWindows(windows, kExe, false));
    EXPECT_EQ(windows.orderListings, 0);
    EXPECT_EQ(windows.threadListings, 0);
    EXPECT_EQ(windows.enumerations, 0);
    EXPECT_TRUE(windows.reads.empty());
    EXPECT_TRUE(windows.imageQueries.empty());
}

TEST(FindAppWindowsSnapshot, OpensOnlyProcessesListedUnderTheExecutablesFileName) {
    FakeWindows windows;
    windows.images[10] = "C:\\Apps\\TOOL.EXE";       // listed as "TOOL.EXE"
    windows.images[11] = "c:\\elsewhere\\tool.exe";  // the same name in another folder
    windows.images[20] = "c:\\apps\\other.exe";
    windows.images[30] = "c:\\apps\\tool.exe";  // listed without a name
    windows.listedNames[30] = "";
    windows.Add(Window(10));
    // The right file name in the wrong folder: the process must be opened to learn its full path,
    // and then its window is dropped although it is the largest.
    windows.Add(Window(11, [](FakeWindow& w) { w.normal = Sized(2000, 2000); }));
    windows.Add(Window(20));
    // 400 * 400 = 160,000 beats the 60,000 of process 10's window, so this result proves that a
    // process listed without a name is opened and not skipped.
    const WindowHandle unnamed = windows.Add(Window(30, [](FakeWindow& w) { w.normal = Sized(400, 400); }));
    windows.Add(Window(0));  // the snapshot's idle process
    const std::optional<AppWindows> found = FindAppWindows(windows, kExe, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, unnamed);
    // Comparing the whole map also proves that processes 20 and 0 were not opened.
    EXPECT_EQ(windows.imageQueries, (std::map<std::uint32_t, int>{{10, 1}, {11, 1}, {30, 1}}));
}

TEST(FindAppWindowsSnapshot, KeepsEnumWindowsOrderAcrossThreadsAndInstances) {
    FakeWindows windows;
    windows.images[10] = kExe;
    windows.images[11] = "C:\\APPS\\tool.exe";  // a second instance
    windows.images[20] = "c:\\other\\other.exe";
    // Process 10 has windows on threads 101 and 102, with one of process 11 reported between them.
    // Joining the per-thread lists one after another would lose that order and could break ties
    // differently.
    const WindowHandle first = windows.Add(Window(10, [](FakeWindow& w) { w.thread = 101; }));
    windows.Add(Window(20));
    const WindowHandle second = windows.Add(Window(11, [](FakeWindow& w) { w.thread = 111; }));
    const WindowHandle third = windows.Add(Window(10, [](FakeWindow& w) { w.thread = 102; }));
    windows.Add(Window(20));
    // Equal windows: the one EnumWindows reports last, whatever thread or instance made it.
    std::optional<AppWindows> found = FindAppWindows(windows, kExe, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, third);
    // One listing for each of the threads 101, 102 and 111; process 20 adds none.
    EXPECT_EQ(windows.threadListings, 3);
    windows.At(third).visible = false;
    found = FindAppWindows(windows, kExe, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, second);
    windows.At(second).minimized = true;
    // 300 * 300 = 90,000 now beats the 60,000 of the first window, and being minimised does not
    // lower its rank.
    windows.At(second).normal = Sized(300, 300);
    found = FindAppWindows(windows, kExe, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, second);
    EXPECT_TRUE(found->window.minimized);
    EXPECT_NE(found->window.hwnd, first);
}

TEST(FindAppWindowsSnapshot, MessageOnlyWindowsInTheOrderListAreNotCandidates) {
    FakeWindows windows;
    windows.orderHoldsMessageOnly = true;
    windows.images[10] = kExe;
    // At 2000 by 2000 it would win on size if the search took it for a desktop window.
    windows.AddMessageOnly(Window(10, [](FakeWindow& w) { w.normal = Sized(2000, 2000); }));
    const WindowHandle main = windows.Add(Window(10));
    const std::optional<AppWindows> found = FindAppWindows(windows, kExe, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, main);
}

TEST(FindAppWindowsSnapshot, AProcessWithMoreThreadsThanTheDesktopHasWindowsIsSearchedPerWindow) {
    FakeWindows windows;
    windows.images[10] = kExe;
    windows.images[20] = "c:\\other\\other.exe";
    // Three threads without windows plus the one that made the main window are four, against three
    // windows on the desktop, so asking each window is the cheaper way.
    windows.threadsWithoutWindows[10] = 3;
    const WindowHandle main = windows.Add(Window(10));
    windows.Add(Window(20));
    windows.Add(Window(20));
    const std::optional<AppWindows> found = FindAppWindows(windows, kExe, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, main);
    // Zero listings show that the choice is made from the thread count before any thread is
    // walked.
    EXPECT_EQ(windows.threadListings, 0);
    EXPECT_EQ(windows.enumerations, 1);
    // The snapshot still spares opening the other program.
    EXPECT_EQ(windows.imageQueries.count(20), 0u);
}

// Without this instantiation the TEST_P cases would not run. The names returned must be unique and
// made of letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(BothWays, FindAppWindowsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ThroughTheProcessSnapshot" : "OneProcessIdPerWindow";
                         });

}  // namespace
}  // namespace pinnacove::launch
