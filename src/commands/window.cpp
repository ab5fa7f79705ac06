#include "commands/window.h"

#include "framework/runtime.h"
#include "lib/answer.h"
#include "records/command_args.h"
#include "window/launchpad.h"
#include "window/secondary_windows.h"
#include "window/shell_context.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;
using framework::Task;

namespace {

records::CommandArgs ArgsOf(const InvokeRequest& request) {
    return {request.command, request.args, request.bytes.has_value()};
}

void AnswerBool(Responder& responder, bool value) { responder.ResolveJson(nlohmann::json(value)); }

// The task owns the call: the request and the responder live in its frame.
Task<void> CreateSettingsWindowTask(AppHandle app, InvokeRequest request, Responder responder) {
    const auto args = ArgsOf(request);
    auto returnToMain = records::ReadBoolArg(args, "returnToMain");
    if (!returnToMain) co_return responder.Reject(returnToMain.error());
    auto tab = records::ReadOptionalTextArg(args, "tab");
    if (!tab) co_return responder.Reject(tab.error());

    const auto shell = window::ShellContextFor(app);
    auto created = co_await framework::RunBlocking(
        app.BlockingPool(), [shell, returnToMain = *returnToMain, tab = *tab] {
            return window::CreateSettingsWindow(shell, returnToMain, tab);
        });
    if (!created) co_return responder.Reject("Failed to create settings window: " + created.error());
    if (!*created) co_return responder.Reject(created->error());
    if (**created == window::SettingsWindowCreation::AlreadyOpen) {
        // Raising and focusing a window only work from the thread that owns it.
        auto activated = co_await framework::RunOnMain(app.Main(), [shell] { return window::ActivateSettingsWindow(shell); });
        if (!activated) co_return responder.Reject("Failed to create settings window: " + activated.error());
        co_return lib::Answer(responder, std::move(*activated));
    }
    responder.Resolve("null");
}

Task<void> OpenWallpaperViewerTask(AppHandle app, InvokeRequest request, Responder responder) {
    const auto args = ArgsOf(request);
    auto src = records::ReadTextArg(args, "src");
    if (!src) co_return responder.Reject(src.error());
    auto title = records::ReadTextArg(args, "title");
    if (!title) co_return responder.Reject(title.error());
    auto subtitle = records::ReadTextArg(args, "subtitle");
    if (!subtitle) co_return responder.Reject(subtitle.error());

    const auto shell = window::ShellContextFor(app);
    // An open viewer is updated by the settings page itself; nothing changes here.
    if (auto windows = shell.windows(); windows && windows->Exists(window::kWallpaperViewerLabel))
        co_return responder.Resolve("null");
    auto created = co_await framework::RunBlocking(
        app.BlockingPool(), [shell, src = *src, title = *title, subtitle = *subtitle] {
            return window::CreateWallpaperViewer(shell, src, title, subtitle);
        });
    if (!created) co_return responder.Reject("Failed to create wallpaper viewer window: " + created.error());
    lib::Answer(responder, std::move(*created));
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
    lib::Answer(responder, window::ActivateWindow(window::ShellContextFor(app), *label));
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
    framework::Spawn(app.Runtime(), CreateSettingsWindowTask(app, std::move(request), std::move(responder)));
}

void ActivateSettingsWindow(const AppHandle& app, InvokeRequest&, Responder& responder) {
    lib::Answer(responder, window::ActivateSettingsWindow(window::ShellContextFor(app)));
}

void CloseSettingsWindow(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto returnToMain = records::ReadBoolArg(ArgsOf(request), "returnToMain");
    if (!returnToMain) return responder.Reject(returnToMain.error());
    lib::Answer(responder, window::CloseSettingsWindow(window::ShellContextFor(app), *returnToMain));
}

void OpenWallpaperViewer(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    framework::Spawn(app.Runtime(), OpenWallpaperViewerTask(app, std::move(request), std::move(responder)));
}

}  // namespace pinnacove::commands
