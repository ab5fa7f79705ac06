// The shell's windows as real Win32 windows under Wine: the launchpad created hidden, shown
// and hidden by label; the settings window created with its size and title, closed with a
// return to the launchpad.
#include <windows.h>
#include <gtest/gtest.h>

#include "app_shell/window/launchpad.h"
#include "app_shell/window/secondary_windows.h"
#include "framework/window/fake_page_channel.h"
#include "framework/window/loopback_web_view.h"
#include "framework/window/win32_window_manager.h"
#include "shell_fixture.h"

namespace pinnacove {
namespace {

// Holds a real Win32 window manager whose pages are served by a fake channel, so the tests drive
// native windows without a browser engine. Each test reads window state back through HWND calls
// and steps deferred work by hand through the fake timers.
class ShellWindowsWin32Test : public ::testing::Test {
protected:
    ShellWindowsWin32Test() {
        m_windows = framework::CreateWin32WindowManager(
            *m_loop, std::make_unique<framework::LoopbackWebViewFactory>(std::make_shared<testing::FakePageChannel>()));
        m_state = std::make_shared<app_state::MainWindowState>();
        m_shell.windows = [windows = m_windows] { return windows; };
        m_shell.state = m_state;
        // Answering false to the language question is what makes the settings title below the
        // Chinese one.
        m_shell.english = [] { return false; };
        m_shell.platform = &window::SystemWindowPlatform();
        m_shell.timers = m_timers;
        // Event payloads are dropped; the tests compare names and their order.
        m_shell.emit = [this](const std::string& event, const std::string&) { m_events.push_back(event); };
        // Reports every setting as missing, so the windows take their default size, 1312 x 752 for
        // the launchpad.
        m_shell.settings = [](const std::string&) { return std::optional<nlohmann::json>(); };
        m_shell.warn = [](const std::string&) {};
    }
    // Runs before the members are destroyed, so the loop the manager was built on still exists
    // while the windows are torn down.
    ~ShellWindowsWin32Test() override { m_windows->Shutdown(); }

    // A failed lookup records a test failure and yields null rather than stopping the test. That
    // matters where the result goes straight into IsWindowVisible, which answers false for a null
    // handle.
    HWND Hwnd(const std::string& label) {
        auto hwnd = framework::WindowHandle(*m_windows, label);
        EXPECT_TRUE(hwnd) << (hwnd ? "" : hwnd.error());
        return hwnd ? *hwnd : nullptr;
    }
    bool Topmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

    // Must stay declared before m_windows, because the constructor body hands the loop to the
    // manager by reference and members are destroyed in reverse order.
    std::unique_ptr<framework::MainLoop> m_loop = framework::CreateWin32MainLoop();
    std::shared_ptr<framework::WindowManager> m_windows;
    std::shared_ptr<app_state::MainWindowState> m_state;
    std::shared_ptr<testing::FakeTimers> m_timers =
        std::make_shared<testing::FakeTimers>(std::make_shared<app_state::MonotonicInstant>());
    std::vector<std::string> m_events;
    window::ShellContext m_shell;
};

TEST_F(ShellWindowsWin32Test, TheLaunchpadIsCreatedHiddenThenShownAndHiddenByLabel) {
    window::CreateMainWindow(m_shell);
    ASSERT_TRUE(m_windows->Exists("main"));
    const HWND main = Hwnd("main");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_TRUE(Topmost(main));
    RECT client{};
    ASSERT_TRUE(GetClientRect(main, &client));
    // The client rectangle leaves out borders and title bar, so this is the space the page gets.
    EXPECT_EQ(client.right - client.left, 1312);
    EXPECT_EQ(client.bottom - client.top, 752);

    window::ActivateMainWindow(m_shell);
    EXPECT_FALSE(IsWindowVisible(main));  // the page has not reported ready
    window::NotifyMainWindowReady(m_shell);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(m_events, std::vector<std::string>{"launchpad:shown"});
    // A non-persistent launchpad has no taskbar button.
    EXPECT_TRUE((GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0);

    // Hiding also removes the topmost style that creation had set.
    window::HideMainWindow(m_shell);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_FALSE(Topmost(main));
    // The activating flag is checked after the queued thread functions have run, since this fake
    // does not start them by itself.
    m_timers->RunThreads();
    EXPECT_FALSE(m_state->activating.load());
}

TEST_F(ShellWindowsWin32Test, TheSettingsWindowHasItsSizeAndTitleAndClosingReturnsToTheLaunchpad) {
    window::CreateMainWindow(m_shell);
    window::NotifyMainWindowReady(m_shell);

    auto created = window::CreateSettingsWindow(m_shell, true, std::string("ai"));
    ASSERT_TRUE(created) << created.error();
    const HWND settings = Hwnd("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(IsWindowVisible(settings));
    wchar_t title[32]{};
    GetWindowTextW(settings, title, 32);
    EXPECT_EQ(std::wstring(title), L"设置");
    RECT client{};
    ASSERT_TRUE(GetClientRect(settings, &client));
    EXPECT_EQ(client.right - client.left, 832);
    EXPECT_EQ(client.bottom - client.top, 632);
    EXPECT_FALSE(Topmost(settings));
    auto address = m_windows->PageAddress("settings");
    ASSERT_TRUE(address);
    // The query carries both creation arguments: true becomes returnToMain=1 and the tab follows
    // it.
    EXPECT_NE(address->find("index.html?page=settings&returnToMain=1&tab=ai"), std::string::npos);

    // Activation swaps the two windows: settings appears and the launchpad is hidden.
    ASSERT_TRUE(window::ActivateSettingsWindow(m_shell));
    EXPECT_TRUE(IsWindowVisible(settings));
    EXPECT_FALSE(IsWindowVisible(Hwnd("main")));

    ASSERT_TRUE(window::CloseSettingsWindow(m_shell, true));
    EXPECT_FALSE(m_windows->Exists("settings"));
    // Checks the native handle as well as the label, so a window merely forgotten by the manager
    // would fail here.
    EXPECT_FALSE(IsWindow(settings));
    ASSERT_EQ(m_timers->threads.size(), 1u);
    // The function is moved out and the list emptied before the call, so work it queues cannot
    // disturb the function being run.
    auto returning = std::move(m_timers->threads.front());
    m_timers->threads.clear();
    returning();
    EXPECT_TRUE(IsWindowVisible(Hwnd("main")));
    ASSERT_FALSE(m_events.empty());
    EXPECT_EQ(m_events.back(), "pinnacove://settings-returned-to-main");
}

}  // namespace
}  // namespace pinnacove
