#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app_shell/fake_settings.h"
#include "app_shell/shell_app.h"
#include "app_shell/shortcut/launchpad_shortcut.h"
#include "app_shell/state/launchpad_actions.h"
#include "app_shell/state/shell_states.h"
#include "app_shell/tray/tray.h"
#include "app_shell/tray/tray_icon.h"
#include "app_shell/window_icon/window_icon.h"
#include "framework/desktop/global_shortcut.h"
#include "framework/desktop/tray_icon.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);  // another thread's state: nothing to wait on
    }
    return true;
}

bool SendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &input, sizeof(input)) == 1;
}

bool IsDown(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

TEST(Win32LogoFrames, PngFramesOfTheBuiltInLogoDecodeThroughTheSystemCodecs) {
    window_icon::BuiltInLogo logo(testing::ReadLogoFile(), window_icon::SystemPngDecoder());
    for (const std::uint32_t edge : {16u, 24u, 32u, 64u, 256u}) {
        auto frame = logo.Frame(edge);
        ASSERT_TRUE(frame) << frame.error();
        ASSERT_EQ(frame->width, edge);
        ASSERT_EQ(frame->height, edge);
        ASSERT_EQ(frame->rgba.size(), edge * edge * 4u);
        // The tile has rounded corners on a transparent ground and an opaque middle.
        EXPECT_EQ(frame->rgba[3], 0) << edge;
        const std::size_t middle = (edge / 2 * edge + edge / 2) * 4;
        EXPECT_EQ(frame->rgba[middle + 3], 255) << edge;
    }
}

// The tray and the launchpad shortcut in a real application under the Win32 loop: the tray
// icon reaches the notification area with the Chinese menu, Ctrl+Space brings the launchpad
// up when it is released, and the quit item ends the loop with 0.
TEST(Win32Shell, TrayShortcutAndQuitInARunningApplication) {
    testing::TempDir dir;
    auto settings = std::make_shared<testing::FakeSettingsData>();
    auto activations = std::make_shared<std::atomic<int>>(0);
    auto searchShutdowns = std::make_shared<std::atomic<int>>(0);
    launchpad_actions::LaunchpadActions actions;
    actions.activateMainWindow = [activations](const framework::AppHandle&) { ++*activations; };
    actions.shutdownSearchRuntime = [searchShutdowns](const framework::AppHandle&) { ++*searchShutdowns; };

    auto shortcutPlugin = std::make_unique<framework::GlobalShortcutPlugin>();
    auto trayPlugin = std::make_unique<framework::TrayPlugin>();
    const auto icons = trayPlugin->Icons();
    std::promise<std::string> setupDone;
    framework::AppBuilder builder;
    builder.Paths(std::make_unique<framework::FixedPathResolver>(dir.path(), ""))
        .Loop(framework::CreateWin32MainLoop())
        .Threads(1, 1)
        .Manage(std::make_shared<app_state::TrayState>())
        .Manage(std::make_shared<app_state::LaunchpadShortcutState>())
        .Manage(std::shared_ptr<launchpad_shortcut::ShortcutRegistrar>(
            std::make_shared<launchpad_shortcut::GlobalShortcutsRegistrar>(shortcutPlugin->Shortcuts())))
        .Manage(tray_icon::CreateWin32TrayShell(icons))
        .Manage(std::make_shared<window_icon::BuiltInLogo>(testing::ReadLogoFile(), window_icon::SystemPngDecoder()))
        .Manage(std::make_shared<launchpad_actions::LaunchpadActions>(std::move(actions)))
        .AddPlugin(std::move(shortcutPlugin))
        .AddPlugin(std::move(trayPlugin))
        .Setup([&](const framework::AppHandle& app) -> Status {
            if (auto tray = tray::BuildTray(app); !tray) {
                setupDone.set_value("tray: " + tray.error());
                return {};
            }
            std::vector<std::string> warnings;
            launchpad_shortcut::RegisterLaunchpadShortcut(
                app, {testing::OpenFake(settings), [&](const std::string& line) { warnings.push_back(line); }});
            setupDone.set_value(warnings.empty() ? "" : warnings.front());
            return {};
        })
        .OnRun([](const framework::AppHandle& app, const framework::RunEvent& event) {
            // As the program's exit path does.
            if (event.kind != framework::RunEventKind::Exit) return;
            launchpad_actions::ShutdownSearchRuntime(app);
            tray::ReleaseTray(app);
        });
    auto app = builder.Build();
    ASSERT_TRUE(app) << app.error();
    const auto handle = (*app)->Handle();

    // The loop runs here (its windows belong to this thread); a driver thread does the rest
    // and always ends the loop, so a failure cannot hang the test.
    auto driver = std::async(std::launch::async, [&]() -> std::string {
        const auto end = [&](std::string why) {
            handle.Exit(3);
            return why;
        };
        auto setup = setupDone.get_future();
        if (setup.wait_for(20s) != std::future_status::ready) return end("the setup hook never finished");
        if (auto outcome = setup.get(); !outcome.empty()) return end(outcome);
        if (settings->values["launchpadShortcut"] != "control+Space")
            return end("the normalised shortcut was not stored");

        const auto icon = icons->ById("main");
        if (!icon) return end("no tray icon");
        std::vector<std::string> texts;
        for (const auto& entry : icon->MenuEntries()) texts.push_back(entry.separator ? "-" : entry.text);
        if (texts !=
            std::vector<std::string>{"启动台当前: 已隐藏", "-", "显示启动台", "打开设置", "-", "退出 Pinnacove"}) {
            return end("unexpected menu: " + texts.front());
        }
        if (icon->Tooltip() != "Pinnacove") return end("unexpected tooltip");
        NOTIFYICONDATAW probe{};
        probe.cbSize = sizeof(probe);
        probe.hWnd = icon->Native().window;
        probe.uID = icon->Native().iconId;
        probe.uFlags = NIF_TIP;
        wcscpy(probe.szTip, L"Pinnacove");
        if (!Shell_NotifyIconW(NIM_MODIFY, &probe)) return end("the notification area does not know the icon");

        // Under Wine a focus change elsewhere in the session can drop keys that SendInput
        // holds; such a try is made again.
        bool undisturbed = false;
        for (int attempt = 0; attempt < 5 && !undisturbed; ++attempt) {
            const int before = *activations;
            SendKey(VK_CONTROL, false);
            SendKey(VK_SPACE, false);
            std::this_thread::sleep_for(300ms);  // a press must not bring the launchpad up
            const bool stillHeld = IsDown(VK_CONTROL) && IsDown(VK_SPACE);
            const int whilePressed = *activations;
            SendKey(VK_SPACE, true);
            SendKey(VK_CONTROL, true);
            if (!stillHeld) continue;
            undisturbed = true;
            if (whilePressed != before) return end("the launchpad came up on the press");
            if (!WaitFor([&] { return *activations == before + 1; }, 5s)) return end("no activation on the release");
        }
        if (!undisturbed) return end("every try was disturbed by a focus change elsewhere");

        PostMessageW(icon->Native().window, WM_COMMAND, MAKEWPARAM(framework::TrayMenuModel::CommandOf(5), 0), 0);
        return "";
    });
    const int code = (*app)->Run();
    const std::string outcome = driver.get();
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(*searchShutdowns, outcome.empty() ? 1 : 0);
    EXPECT_EQ(icons->ById("main"), nullptr);
}

}  // namespace
}  // namespace pinnacove
