#include "commands/window.h"

#include <future>

#include "app_shell/window/launchpad.h"
#include "app_shell/window/secondary_windows.h"
#include "app_shell/window/shell_context.h"
#include "commands/answer.h"
#include "commands/command_args.h"
#include "framework/runtime.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

namespace {

void AnswerBool(Responder& responder, bool value) {
    responder.ResolveJson(nlohmann::json(value));
}

// Activates the open settings window on the main thread and waits for it (from a blocking
// job): raising and focusing a window only work from the thread that owns it. A task that
// the ended main loop drops unrun answers through its ticket's destructor, so nothing waits
// forever at exit.
Status ActivateOnMain(const AppHandle& app, const window::ShellContext& shell) {
    struct Ticket {
        std::promise<Status> promise;
        bool settled = false;
        void Settle(Status status) {
            if (settled) return;
            settled = true;
            promise.set_value(std::move(status));
        }
        ~Ticket() { Settle(Err("the main loop has ended")); }
    };
    auto ticket = std::make_shared<Ticket>();
    auto answer = ticket->promise.get_future();
    app.Main().Post([ticket, shell] { ticket->Settle(window::ActivateSettingsWindow(shell)); });
    ticket.reset();
    return answer.get();
}

}  // namespace

void ToggleWindow(const AppHandle& app, InvokeRequest&, Responder& responder) {
    // Hides the launchpad whichever window asked; it never shows a hidden one.
    window::HideMainWindow(window::ShellContextFor(app));
    responder.Resolve("null");
}

void ActivateMainWindow(const AppHandle& app, InvokeRequest&, Responder& responder) {
    window::ActivateMainWindow(window::ShellContextFor(app));
    responder.Resolve("null");
}

void NotifyMainWindowReady(const AppHandle& app, InvokeRequest&, Responder& responder) {
    window::NotifyMainWindowReady(window::ShellContextFor(app));
    responder.Resolve("null");
}

void ActivateWindow(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto label = records::ReadTextArg(ArgsOf(request), "label");
    if (!label) return responder.Reject(label.error());
    Answer(responder, window::ActivateWindow(window::ShellContextFor(app), *label));
}

void SetWindowMode(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const auto args = ArgsOf(request);
    auto mode = records::ReadTextArg(args, "mode");
    if (!mode) return responder.Reject(mode.error());
    auto width = records::ReadOptionalU32Arg(args, "width");
    if (!width) return responder.Reject(width.error());
    auto height = records::ReadOptionalU32Arg(args, "height");
    if (!height) return responder.Reject(height.error());
    window::SetWindowMode(window::ShellContextFor(app), *mode, *width, *height);
    responder.Resolve("null");
}

void ApplyWindowStyle(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const auto args = ArgsOf(request);
    auto style = records::ReadTextArg(args, "style");
    if (!style) return responder.Reject(style.error());
    auto themeMode = records::ReadOptionalTextArg(args, "themeMode");
    if (!themeMode) return responder.Reject(themeMode.error());
    window::ApplyWindowStyle(window::ShellContextFor(app));
    responder.Resolve("null");
}

void SyncWindowPersistentState(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto enabled = records::ReadBoolArg(ArgsOf(request), "enabled");
    if (!enabled) return responder.Reject(enabled.error());
    auto synced = window::SyncWindowPersistentState(window::ShellContextFor(app), *enabled);
    if (!synced) return responder.Reject(synced.error());
    AnswerBool(responder, *synced);
}

void GetMainWindowAlwaysOnTopEnabled(const AppHandle& app, InvokeRequest&, Responder& responder) {
    AnswerBool(responder, window::MainWindowAlwaysOnTop(window::ShellContextFor(app)));
}

void SetMainWindowAlwaysOnTopEnabled(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto enabled = records::ReadBoolArg(ArgsOf(request), "enabled");
    if (!enabled) return responder.Reject(enabled.error());
    AnswerBool(responder, window::SetMainWindowAlwaysOnTop(window::ShellContextFor(app), *enabled));
}

void CreateSettingsWindow(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const auto args = ArgsOf(request);
    auto returnToMain = records::ReadBoolArg(args, "returnToMain");
    if (!returnToMain) return responder.Reject(returnToMain.error());
    auto tab = records::ReadOptionalTextArg(args, "tab");
    if (!tab) return responder.Reject(tab.error());
    AnswerFromBlockingPool(
        app, responder, "Failed to create settings window: ",
        [app, shell = window::ShellContextFor(app), returnToMain = *returnToMain, tab = std::move(*tab)]() -> Status {
            auto creation = window::CreateSettingsWindow(shell, returnToMain, tab);
            if (!creation) return std::move(creation).takeError();
            if (*creation == window::SettingsWindowCreation::AlreadyOpen) return ActivateOnMain(app, shell);
            return {};
        });
}

void ActivateSettingsWindow(const AppHandle& app, InvokeRequest&, Responder& responder) {
    Answer(responder, window::ActivateSettingsWindow(window::ShellContextFor(app)));
}

void CloseSettingsWindow(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto returnToMain = records::ReadBoolArg(ArgsOf(request), "returnToMain");
    if (!returnToMain) return responder.Reject(returnToMain.error());
    Answer(responder, window::CloseSettingsWindow(window::ShellContextFor(app), *returnToMain));
}

void OpenWallpaperViewer(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const auto args = ArgsOf(request);
    auto src = records::ReadTextArg(args, "src");
    if (!src) return responder.Reject(src.error());
    auto title = records::ReadTextArg(args, "title");
    if (!title) return responder.Reject(title.error());
    auto subtitle = records::ReadTextArg(args, "subtitle");
    if (!subtitle) return responder.Reject(subtitle.error());
    auto shell = window::ShellContextFor(app);
    // An open viewer is updated by the settings page itself; nothing changes here.
    if (const auto windows = shell.windows(); windows && windows->Exists(window::kWallpaperViewerLabel))
        return responder.Resolve("null");
    AnswerFromBlockingPool(
        app, responder, "Failed to create wallpaper viewer window: ",
        [shell = std::move(shell), src = std::move(*src), title = std::move(*title), subtitle = std::move(*subtitle)] {
            return window::CreateWallpaperViewer(shell, src, title, subtitle);
        });
}

CommandTable WindowCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"toggle_window", CommandKind::kSync, ToggleWindow},
        {"activate_main_window", CommandKind::kSync, ActivateMainWindow},
        {"notify_main_window_ready", CommandKind::kSync, NotifyMainWindowReady},
        {"activate_window", CommandKind::kSync, ActivateWindow},
        {"set_window_mode", CommandKind::kSync, SetWindowMode},
        {"apply_window_style", CommandKind::kSync, ApplyWindowStyle},
        {"sync_window_persistent_state", CommandKind::kSync, SyncWindowPersistentState},
        {"get_main_window_always_on_top_enabled", CommandKind::kSync, GetMainWindowAlwaysOnTopEnabled},
        {"set_main_window_always_on_top_enabled", CommandKind::kSync, SetMainWindowAlwaysOnTopEnabled},
        {"create_settings_window", CommandKind::kAsync, CreateSettingsWindow},
        {"activate_settings_window", CommandKind::kSync, ActivateSettingsWindow},
        {"close_settings_window", CommandKind::kSync, CloseSettingsWindow},
        {"open_wallpaper_viewer", CommandKind::kAsync, OpenWallpaperViewer},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
