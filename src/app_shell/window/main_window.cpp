#include "app_shell/window/main_window.h"

#include "app_shell/window/launchpad.h"
#include "app_shell/window/secondary_windows.h"
#include "app_shell/window/shell_context.h"

namespace pinnacove::window {
namespace {

// Window work belongs to the main thread; from elsewhere it is queued there.
void OnMain(const framework::AppHandle& app, std::function<void(const ShellContext&)> work) {
    app.Main().RunOrPost([app, work = std::move(work)] { work(ShellContextFor(app)); });
}

}  // namespace

void ActivateLaunchpad(const framework::AppHandle& app) {
    OnMain(app, [](const ShellContext& shell) { ActivateMainWindow(shell); });
}

void HideLaunchpad(const framework::AppHandle& app) {
    OnMain(app, [](const ShellContext& shell) { HideMainWindow(shell); });
}

void ToggleLaunchpad(const framework::AppHandle& app) {
    OnMain(app, [](const ShellContext& shell) { ToggleMainWindow(shell); });
}

bool IsLaunchpadVisible(const framework::AppHandle& app) {
    // The window manager forwards its own calls to the main thread.
    return IsMainWindowVisible(ShellContextFor(app));
}

Status OpenSettingsWindow(const framework::AppHandle& app) {
    if (!app.Main().IsMainThread()) {
        OnMain(app, [](const ShellContext& shell) {
            if (auto created = CreateSettingsWindow(shell, false, std::nullopt); created) {
                (void)ActivateSettingsWindow(shell);
            }
        });
        return {};
    }
    const auto shell = ShellContextFor(app);
    auto created = CreateSettingsWindow(shell, false, std::nullopt);
    if (!created) return std::move(created).takeError();
    return ActivateSettingsWindow(shell);
}

void CreateLaunchpadWindow(const framework::AppHandle& app) {
    OnMain(app, [](const ShellContext& shell) { CreateMainWindow(shell); });
}

void ApplyLaunchpadFlags(const framework::AppHandle& app) {
    OnMain(app, [](const ShellContext& shell) { ApplyMainWindowFlags(shell); });
}

bool ForceForegroundWindow(void* window) {
    return ForceForegroundWindow(SystemWindowPlatform(), window);
}

}  // namespace pinnacove::window
