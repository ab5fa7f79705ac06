#include "shell_integration/launch/running_app.h"

#include <gtest/gtest.h>

#include "shell_integration/launch/fakes.h"

namespace pinnacove::launch {
namespace {

using testing::FakeWindow;
using testing::FakeWindows;
using testing::kAppStyle;

constexpr const char* kExe = "c:\\apps\\tool.exe";

TEST(NormalizeExePath, TrimsTurnsSlashesAndLowerCases) {
    EXPECT_EQ(NormalizeExePath(" C:/Apps/Tool.EXE \t"), kExe);
    EXPECT_EQ(NormalizeExePath("\u3000D:\\ÄPFEL\\İ.exe"), "d:\\äpfel\\i\u0307.exe");
    EXPECT_EQ(NormalizeExePath(""), "");
}

TEST(ExeStem, IsTheLowerCasedNameWithoutItsLastExtension) {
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

class FindAppWindowsTest : public ::testing::Test {
protected:
    FindAppWindowsTest() {
        windows.images[10] = "C:/Apps/Tool.exe ";  // normalised before comparing
        windows.images[20] = "C:\\Other\\other.exe";
    }
    std::optional<AppWindows> Find(bool probe = false) { return FindAppWindows(windows, kExe, probe); }
    FakeWindows windows;
};

TEST_F(FindAppWindowsTest, WindowsThatFailATestBeforeTheSizeAreNotEligibleWithAreaZero) {
    struct Case {
        const char* name;
        FakeWindow window;
        bool eligible;
        std::uint64_t area;
    };
    auto with = [](auto change) {
        FakeWindow window{10};
        change(window);
        return window;
    };
    const Case cases[] = {
        {"plain", with([](FakeWindow&) {}), true, 300 * 200},
        {"untitled", with([](FakeWindow& w) { w.title.clear(); }), false, 0},
        {"owned", with([](FakeWindow& w) { w.owned = true; }), false, 0},
        {"tool window", with([](FakeWindow& w) { w.exStyle = 0x80; }), false, 0},
        {"no frame or boxes", with([](FakeWindow& w) { w.style = 0x80000000; }), false, 0},
        {"only a minimize box", with([](FakeWindow& w) { w.style = 0x00020000; }), true, 300 * 200},
        {"no placement", with([](FakeWindow& w) { w.normal.reset(); }), false, 0},
        {"100 by 100", with([](FakeWindow& w) {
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
        FakeWindows one;
        one.images[10] = kExe;
        one.Add(c.window);
        const std::optional<AppWindows> found = FindAppWindows(one, kExe, false);
        EXPECT_EQ(found.has_value(), c.eligible) << c.name;
        if (found) {
            EXPECT_EQ(found->window.area, c.area) << c.name;
        }
    }
}

TEST_F(FindAppWindowsTest, VisibleBeatsLargerHiddenAndOfEqualWindowsTheLaterWins) {
    windows.Add({10, "hidden big", false, kAppStyle, 0, ScreenRect{0, 0, 1000, 1000}, "A", false});
    const WindowHandle minimised =
        windows.Add({10, "minimised", false, kAppStyle, 0, ScreenRect{0, 0, 200, 200}, "A", true, true});
    windows.Add({20, "other process", false, kAppStyle, 0, ScreenRect{0, 0, 2000, 2000}});
    std::optional<AppWindows> found = Find();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window.hwnd, minimised);
    EXPECT_TRUE(found->window.visible);
    EXPECT_TRUE(found->window.minimized);

    const WindowHandle larger = windows.Add({10, "larger", false, kAppStyle, 0, ScreenRect{0, 0, 300, 300}});
    const WindowHandle equal = windows.Add({10, "equal", false, kAppStyle, 0, ScreenRect{10, 10, 310, 310}});
    found = Find();
    ASSERT_TRUE(found);
    EXPECT_NE(found->window.hwnd, larger);
    EXPECT_EQ(found->window.hwnd, equal);
}

TEST_F(FindAppWindowsTest, OnlyHelperWindowsGiveNoneAndEachProcessIsOpenedOnce) {
    windows.Add({10, ""});
    windows.Add({10, "tool", false, kAppStyle, 0x80});
    windows.Add({10, "small", false, kAppStyle, 0, ScreenRect{0, 0, 99, 99}});
    windows.Add({20});
    windows.Add({30});  // no image path: never belongs
    windows.Add({0});   // no process id: never looked up
    EXPECT_FALSE(Find());
    EXPECT_EQ(windows.imageQueries[10], 1);
    EXPECT_EQ(windows.imageQueries[20], 1);
    EXPECT_EQ(windows.imageQueries[30], 1);
    EXPECT_EQ(windows.imageQueries.count(0), 0u);
}

TEST_F(FindAppWindowsTest, TrayIconProbing) {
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
    ASSERT_TRUE(found && found->tray_icon);
    EXPECT_EQ(found->tray_icon->stem, "tool");
    EXPECT_TRUE(found->tray_icon->electron_host);
    EXPECT_EQ(found->tray_icon->callback_message, 0x8001u);
    EXPECT_EQ(found->tray_icon->icon_id, 3u);
    EXPECT_EQ(found->tray_icon->host_window, FakeWindows::Handle(1));
    // Ids 0 to 3 of the host; none for the second window once the icon is known, no walk.
    EXPECT_EQ(windows.iconProbes, 4);
    EXPECT_EQ(windows.messageOnlySteps, 0);
}

TEST_F(FindAppWindowsTest, IconsOfMessageOnlyHostsAndTheirLimits) {
    windows.Add({10});
    FakeWindow stranger{20};
    stranger.iconIds = {0};
    windows.AddMessageOnly(stranger);
    FakeWindow high{10};
    high.iconIds = {16};
    windows.AddMessageOnly(high);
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

TEST_F(FindAppWindowsTest, AnIconWithoutAnEligibleWindowGivesNone) {
    FakeWindow host{10, "", false, 0, 0, std::nullopt, "Host"};
    host.iconIds = {0};
    windows.Add(host);
    EXPECT_FALSE(Find(true));
}

TEST_F(FindAppWindowsTest, HasShownAppWindow) {
    const WindowHandle window = windows.Add({10});
    EXPECT_TRUE(HasShownAppWindow(windows, kExe));
    windows.At(window).minimized = true;
    EXPECT_FALSE(HasShownAppWindow(windows, kExe));
    windows.At(window).minimized = false;
    windows.At(window).visible = false;
    EXPECT_FALSE(HasShownAppWindow(windows, kExe));
    windows.At(window).iconIds = {0};
    EXPECT_FALSE(HasShownAppWindow(windows, kExe));
    EXPECT_EQ(windows.iconProbes, 0);
}

}  // namespace
}  // namespace pinnacove::launch
