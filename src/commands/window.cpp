#include "commands/window.h"

#include <future>

#include "commands/command_args.h"
#include "framework/runtime.h"
#include "commands/answer.h"
#include "app_shell/window/launchpad.h"
#include "app_shell/window/secondary_windows.h"
#include "app_shell/window/shell_context.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;
using framework::Task;

namespace {


void AnswerBool(Responder& responder, bool value) { responder.ResolveJson(nlohmann::json(value)); }

// What a creation job needs. The task's frame owns it for the whole await and the job lambda
// captures only its address: GCC 12 destroys the job lambda twice on its way into the hop's
// coroutine frame, so a capture with a destructor (a string, a shared pointer) is released
// once too often.
struct SettingsJob {
    AppHandle app;
    window::ShellContext shell;
    bool returnToMain = false;
    std::optional<std::string> tab;
};
struct ViewerJob {
    window::ShellContext shell;
    std::string src;
    std::string title;
    std::string subtitle;
};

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

// Kept out of the coroutine: GCC 12 releases a shared pointer declared in an if-statement's
// initialiser inside a coroutine once too often.
bool ViewerOpen(const window::ShellContext& shell) {
    const auto windows = shell.windows();
    return windows && windows->Exists(window::kWallpaperViewerLabel);
}

// The task owns the call: the request and the responder live in its frame.
Task<void> CreateSettingsWindowTask(AppHandle app, InvokeRequest request, Responder responder) {
    const auto args = ArgsOf(request);
    auto returnToMain = records::ReadBoolArg(args, "returnToMain");
    if (!returnToMain) co_return responder.Reject(returnToMain.error());
    auto tab = records::ReadOptionalTextArg(args, "tab");
    if (!tab) co_return responder.Reject(tab.error());

    const auto job = std::make_shared<const SettingsJob>(SettingsJob{app, window::ShellContextFor(app), *returnToMain, *tab});
    auto work = [job = job.get()]() -> Status {
        auto creation = window::CreateSettingsWindow(job->shell, job->returnToMain, job->tab);
        if (!creation) return std::move(creation).takeError();
        if (*creation == window::SettingsWindowCreation::AlreadyOpen) return ActivateOnMain(job->app, job->shell);
        return {};
    };
    auto created = co_await framework::RunBlocking(app.BlockingPool(), std::move(work));
    if (!created) co_return responder.Reject("Failed to create settings window: " + created.error());
    Answer(responder, std::move(*created));
}

Task<void> OpenWallpaperViewerTask(AppHandle app, InvokeRequest request, Responder responder) {
    const auto args = ArgsOf(request);
    auto src = records::ReadTextArg(args, "src");
    if (!src) co_return responder.Reject(src.error());
    auto title = records::ReadTextArg(args, "title");
    if (!title) co_return responder.Reject(title.error());
    auto subtitle = records::ReadTextArg(args, "subtitle");
    if (!subtitle) co_return responder.Reject(subtitle.error());

    const auto job = std::make_shared<const ViewerJob>(
        ViewerJob{window::ShellContextFor(app), std::move(*src), std::move(*title), std::move(*subtitle)});
    // An open viewer is updated by the settings page itself; nothing changes here.
    if (ViewerOpen(job->shell)) co_return responder.Resolve("null");
    auto work = [job = job.get()] {
        return window::CreateWallpaperViewer(job->shell, job->src, job->title, job->subtitle);
    };
    auto created = co_await framework::RunBlocking(app.BlockingPool(), std::move(work));
    if (!created) co_return responder.Reject("Failed to create wallpaper viewer window: " + created.error());
    Answer(responder, std::move(*created));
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
    framework::Spawn(app.Runtime(), CreateSettingsWindowTask(app, std::move(request), std::move(responder)));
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
    framework::Spawn(app.Runtime(), OpenWallpaperViewerTask(app, std::move(request), std::move(responder)));
}

}  // namespace pinnacove::commands
