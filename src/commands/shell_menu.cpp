#include "commands/shell_menu.h"

#include <exception>
#include <memory>

#include "commands/answer.h"
#include "commands/command_args.h"
#include "commands/path_args.h"
#include "shell_integration/context_menu/shell_menu_verb.h"

#ifdef _WIN32
#include "app_shell/window/launchpad.h"
#include "app_shell/window/shell_context.h"
#include "shell_integration/context_menu/shell_menu_win32.h"
#endif

namespace pinnacove::commands {

namespace {

// The call's one answer. A task that never ran (the main loop had ended) answers with the
// no-answer text when the last holder lets go.
class PendingMenuAnswer {
public:
    explicit PendingMenuAnswer(framework::Responder responder) : m_responder(std::move(responder)) {}
    PendingMenuAnswer(const PendingMenuAnswer&) = delete;
    PendingMenuAnswer& operator=(const PendingMenuAnswer&) = delete;
    ~PendingMenuAnswer() {
        if (!m_responder.Answered()) m_responder.Reject(context_menu::kNoAnswerText);
    }
    framework::Responder& Get() { return m_responder; }

private:
    framework::Responder m_responder;
};

#ifdef _WIN32
// The launchpad window as the menu's owner.
class LaunchpadMenuHost final : public context_menu::ShellMenuHost {
public:
    explicit LaunchpadMenuHost(const framework::AppHandle& app) : m_shell(window::ShellContextFor(app)) {}

    Result<HWND> MainWindow() override {
        auto windows = Windows();
        if (!windows || !windows->Exists(window::kMainLabel)) return Err(std::string(context_menu::kNoMainWindowText));
        auto handle = windows->NativeHandle(window::kMainLabel);
        if (!handle) return Err(std::string(context_menu::kMainHandlePrefix) + handle.error());
        const auto hwnd = static_cast<HWND>(*handle);
        if (!hwnd || !IsWindow(hwnd))
            return Err(std::string(context_menu::kMainHandlePrefix) + "the window has no Win32 window handle");
        return hwnd;
    }
    void SetAlwaysOnTop(bool enabled) override {
        if (auto windows = Windows()) (void)windows->SetAlwaysOnTop(window::kMainLabel, enabled);
    }
    void ReapplyWindowFlags() override { window::ApplyMainWindowFlags(m_shell); }
    void HideLaunchpad() override { window::HideMainWindow(m_shell); }

private:
    std::shared_ptr<framework::WindowManager> Windows() const { return m_shell.windows ? m_shell.windows() : nullptr; }
    window::ShellContext m_shell;
};
#endif

}  // namespace

void ShowShellContextMenu(const framework::AppHandle& app, framework::InvokeRequest& request,
                          framework::Responder& responder) {
    auto path = ReadShellTargetArg(ArgsOf(request), "path");
    if (!path) return responder.Reject(path.error());
#ifdef _WIN32
    auto pending = std::make_shared<PendingMenuAnswer>(std::move(responder));
    app.Main().Post([app, pending, path = std::move(path).value()] {
        LaunchpadMenuHost host(app);
        try {
            Answer(pending->Get(),
                   context_menu::RunShellContextMenu(host, context_menu::SystemShellMenuTracker(), path));
        } catch (const std::exception& e) {
            pending->Get().Reject(std::string(context_menu::kWaitPrefix) + e.what());
        }
    });
#else
    (void)app;
    PendingMenuAnswer pending(std::move(responder));
    pending.Get().Reject("the shell context menu needs Windows");
#endif
}

CommandTable ShellMenuCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"show_shell_context_menu", CommandKind::kAsync, ShowShellContextMenu},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
