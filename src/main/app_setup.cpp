#include "main/app_setup.h"

#include <cstdio>

#include "app_shell/language/language.h"
#include "app_shell/settings/settings_store.h"
#include "app_shell/shortcut/launchpad_shortcut.h"
#include "app_shell/startup/launch_on_startup.h"
#include "app_shell/state/main_window_state.h"
#include "app_shell/tray/tray.h"
#include "app_shell/window/main_window.h"
#include "app_shell/window/shell_hooks.h"
#include "app_shell/window/window_settings.h"
#include "app_shell/window_icon/window_icon.h"
#include "base/paths.h"
#include "base/process.h"
#include "base/process_id.h"
#include "commands/startup.h"
#include "framework/plugins/log.h"
#include "main/console_exit.h"
#include "updater/startup_check.h"

#ifdef _WIN32
#include "shell_integration/drag_drop/drop_target_win32.h"
#endif

namespace pinnacove::program {
namespace {

void WarnOnStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The window code's process-wide hooks hold the application handle; they are connected at
// start-up and let go at exit so that nothing outlives the application.
std::optional<std::uint64_t> g_visibilityListener;

void ConnectWindowHooks(const framework::AppHandle& app, const StartupEnvironment& env) {
    window::WindowIconHooks icons;
    icons.loadWindowIcon = [app](std::uint32_t edge) { return window_icon::LoadWindowIcon(app, edge); };
#ifdef _WIN32
    icons.applyForScale = [app](framework::WindowManager&, const std::string& label) {
        return window_icon::ApplyWindowIconForScale(app, label);
    };
    icons.scaleChangeHandler = [app](const std::string&) { return window_icon::RefreshWindowIconsForDpi(app); };
#endif
    window::SetWindowIconHooks(std::move(icons));
#ifdef _WIN32
    // Files dragged onto the launchpad reach every page; the sink holds no strong handle, since
    // the installed targets live until the exit.
    window::SetDropTargetInstaller([weak = app.Weak()](framework::WindowManager& windows, const std::string& label) {
        return drag_drop::InstallMainWindowDropTargets(
            windows, label, [weak](const std::string& event, const std::string& payload) -> Status {
                auto live = weak.Lock();
                if (!live) return Err("the application has ended");
                live->Emit(event, payload);
                return {};
            });
    });
#endif
    // The launchpad's ready report starts the update check too; only the first start counts.
    window::SetDelayedUpdateCheckStarter(env.startUpdateCheck);
    // The tray's show/hide item follows the launchpad.
    g_visibilityListener = window::AddLaunchpadVisibilityListener([app] { tray::RefreshTrayMenu(app); });
}

void DisconnectWindowHooks() {
    if (g_visibilityListener) window::RemoveLaunchpadVisibilityListener(*g_visibilityListener);
    g_visibilityListener.reset();
    window::SetWindowIconHooks({});
    window::SetDelayedUpdateCheckStarter({});
#ifdef _WIN32
    window::SetDropTargetInstaller({});
    drag_drop::ShutdownDropTargets();
#endif
}

std::optional<std::filesystem::path> ExecutableFolder() {
    auto path = ExecutablePath();
    if (!path || !path->has_parent_path()) return std::nullopt;
    return path->parent_path();
}

}  // namespace

StartupEnvironment ProcessStartupEnvironment() {
    return {ExecutableFolder(), CommandLineArguments(), &startup::TakeMarkerFile, &WarnOnStandardError,
            &updater::StartUpdateCheckThread};
}

Status SetupApp(const framework::AppHandle& app, const StartupEnvironment& env) {
    if (framework::LogEnabled(framework::LogLevel::Info)) {
        framework::Log(
            framework::LogLevel::Info, "pinnacove_lib",
            "Pinnacove v" + app.Config().version + " starting (pid " + std::to_string(CurrentProcessId()) + ")");
    }

    language::ResolveUiLanguage(app, {[app] { return settings::OpenSettings(app); }, env.executableFolder, env.warn});
    ConnectWindowHooks(app, env);

    app.State<app_state::MainWindowState>().windowPersistent =
        window::ReadWindowPersistent([app](const std::string& key) { return settings::ReadSetting(app, key); });

    // The only step whose failure ends start-up.
    if (auto tray = tray::BuildTray(app); !tray) return tray;

    // The launchpad exists from here on, hidden until an activation and its page's ready
    // report.
    window::CreateLaunchpadWindow(app);

    InstallConsoleExitHandler(app);

    if (auto launch = app.State<commands::LaunchOnStartupHost>().For(app)) launch->Sync();

    launchpad_shortcut::RegisterLaunchpadShortcut(app, {[app] { return settings::OpenSettings(app); }, env.warn});

    if (env.startUpdateCheck) env.startUpdateCheck(app);

    if (startup::ShouldShowOnLaunch(env.executableFolder, env.arguments, env.takeMarker)) {
        window::ActivateLaunchpad(app);
    }
    return {};
}

void OnRunEvent(const framework::AppHandle& app, const framework::RunEvent& event) {
    if (event.kind != framework::RunEventKind::Exit) return;
    launchpad_actions::ShutdownSearchRuntime(app);
    tray::ReleaseTray(app);
    DisconnectWindowHooks();
}

launchpad_actions::LaunchpadActions ShellLaunchpadActions(
    std::function<void(const framework::AppHandle&)> shutdownSearchRuntime) {
    launchpad_actions::LaunchpadActions actions;
    actions.activateMainWindow = &window::ActivateLaunchpad;
    actions.toggleMainWindow = &window::ToggleLaunchpad;
    actions.isMainWindowVisible = &window::IsLaunchpadVisible;
    // Opening the settings window also brings it forward, so there is no separate step.
    actions.createSettingsWindow = &window::OpenSettingsWindow;
    actions.shutdownSearchRuntime = std::move(shutdownSearchRuntime);
    return actions;
}

}  // namespace pinnacove::program
