#pragma once
// ShellContext: everything the window logic of the shell reaches out to, gathered in one
// copyable value: the window manager (looked up afresh on every use), the launchpad's state,
// the native calls, the timers and threads, events to the pages, the settings, and the hooks
// that other parts of the program fill in (tray refresh, icons, drop targets, update check).
// Production code builds it from the application handle (ShellContextFor); tests build it
// from fakes. A copy travels into every thread the shell starts, so it holds only shared
// or process-lifetime things.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_shell/state/main_window_state.h"
#include "app_shell/window/window_platform.h"
#include "app_shell/window/window_settings.h"
#include "base/result.h"
#include "framework/window/window_manager.h"

namespace pinnacove::framework {
class AppHandle;
}

namespace pinnacove::window {

// Sleeping, short-lived threads and the main thread, so that tests drive time themselves.
class ShellTimers {
public:
    virtual ~ShellTimers() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // Starts `body` on a thread of its own and does not wait for it.
    virtual void StartThread(std::function<void()> body) = 0;
    // Queues `task` for the main thread; does not wait.
    virtual void PostToMain(std::function<void()> task) = 0;
};

// The window icon work, owned elsewhere in the shell. An unset member means: no icon for
// new windows, applying icons succeeds without doing anything, no scale-change handler.
struct WindowIconHooks {
    // The logo frame closest to `edge` pixels.
    std::function<Result<framework::IconImage>(std::uint32_t edge)> loadWindowIcon;
    // The icons of `label` for its current scale factor.
    std::function<Status(framework::WindowManager&, const std::string& label)> applyForScale;
    // A handler for `label`'s events that follows scale changes and releases the icons
    // when the window is destroyed.
    std::function<framework::WindowEventHandler(const std::string& label)> scaleChangeHandler;
};

struct ShellContext {
    // Empty when the build has no windows (or they are gone at exit).
    std::function<std::shared_ptr<framework::WindowManager>()> windows;
    std::shared_ptr<app_state::MainWindowState> state;
    // The interface language held by the tray state: true for English.
    std::function<bool()> english;
    WindowPlatform* platform = nullptr;
    std::shared_ptr<ShellTimers> timers;
    // To every page.
    std::function<void(const std::string& event, const std::string& payloadJson)> emit;
    SettingReader settings;
    // The launchpad may have been shown or hidden, or gained the focus.
    std::function<void()> visibilityChanged;
    // The delayed update check; it runs at most once per process wherever it is started.
    std::function<void()> startUpdateCheck;
    WindowIconHooks icons;
    // Native file drops on the launchpad and its child windows.
    std::function<Status(framework::WindowManager&, const std::string& label)> installDropTargets;
    // One line to the standard error stream (warnings and failures the caller does not see).
    std::function<void(const std::string& line)> warn;
    // Tools that drive the pages from outside (scripts/run, the end-to-end tests) read each
    // window's address as it opens; empty unless they asked for it, since the address
    // carries the window's token.
    std::function<void(const std::string& line)> announcePage;
};

// One warning line through the context's sink, when it has one.
inline void Warn(const ShellContext& shell, const std::string& line) {
    if (shell.warn) shell.warn(line);
}

// "<name> page: <address>" through announcePage once `label` exists, when asked for.
void AnnouncePage(const ShellContext& shell, framework::WindowManager& windows, const std::string& label,
                  const std::string& name);

// The window's icons for its current scale, when the icons are hooked up.
inline Status ApplyIcons(const ShellContext& shell, framework::WindowManager& windows, const std::string& label) {
    if (!shell.icons.applyForScale) return {};
    return shell.icons.applyForScale(windows, label);
}

// The context of the running application: its window system, state objects, main loop,
// "settings.json" and the hooks registered in shell_hooks.h.
ShellContext ShellContextFor(const framework::AppHandle& app);

}  // namespace pinnacove::window
