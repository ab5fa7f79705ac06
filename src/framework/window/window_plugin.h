#pragma once
// The window system and the "window" plug-in.
//
// WindowSystem holds the program's WindowManager: registered as managed state before the
// application is built, filled in by the plug-in's Initialize on the main thread (the Win32
// windows with loopback web views; nothing in builds without Win32 windows) and emptied at
// exit, when every window is destroyed on the main thread. Manager() is callable from any
// thread.
//
// WindowPlugin answers the page-callable "plugin:window|<command>" commands on the main
// thread. Each command acts on the calling window (`request.windowLabel`); an argument
// `label` naming another window is refused, except for `close` and `destroy`, with which
// the launchpad page closes the settings window and the settings page the launchpad.
// Pages cannot create windows: the program's own commands do that.
#include <memory>
#include <mutex>

#include "base/result.h"
#include "framework/plugin.h"
#include "framework/window/window_manager.h"

namespace pinnacove::framework {

class WindowSystem {
public:
    // Main thread, before the loop runs. Needs the Win32 main loop on Windows: the windows'
    // messages are pumped by it.
    Status Attach(const AppHandle& app);
    // Puts `manager` in place instead (tests; another kind of web view).
    void Attach(std::shared_ptr<WindowManager> manager);
    // Main thread: destroys every window and lets the manager go.
    void Detach();
    // Empty before Attach, after Detach and where the build has no windows.
    std::shared_ptr<WindowManager> Manager() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<WindowManager> m_manager;
};

class WindowPlugin final : public Plugin {
public:
    explicit WindowPlugin(std::shared_ptr<WindowSystem> system) : m_system(std::move(system)) {}

    std::string_view Name() const override { return "window"; }
    Status Initialize(const AppHandle& app) override;
    bool HandleCommand(const AppHandle& app, std::string_view command, InvokeRequest& request,
                       Responder& responder) override;
    void OnRunEvent(const AppHandle& app, const RunEvent& event) override;

private:
    std::shared_ptr<WindowSystem> m_system;
};

}  // namespace pinnacove::framework
