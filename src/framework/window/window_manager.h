#pragma once
// WindowManager: the program's top-level windows and their pages, looked up by label on
// every call (no window handle is handed out to be kept). Every method may be called from
// any thread: on the main thread it runs at once, from another thread it is forwarded to
// the main thread and the caller waits for the answer. Event handlers run on the main
// thread. A handler must not wait for a thread that is itself waiting on the manager.
// A missing window answers "Window `<label>` not found".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/window/window_types.h"

namespace pinnacove::framework {

class WindowManager {
public:
    using SubscriptionId = std::uint64_t;

    virtual ~WindowManager() = default;

    // Creates the window and its web view and loads its page. A label in use is refused.
    virtual Status Create(WindowOptions options) = 0;
    virtual bool Exists(const std::string& label) = 0;
    // Labels of every window, sorted.
    virtual std::vector<std::string> Labels() = 0;

    virtual Status Show(const std::string& label) = 0;
    virtual Status Hide(const std::string& label) = 0;
    virtual Result<bool> IsVisible(const std::string& label) = 0;
    virtual Result<bool> IsFocused(const std::string& label) = 0;
    virtual Status SetFocus(const std::string& label) = 0;

    virtual Status Minimize(const std::string& label) = 0;
    virtual Status Unminimize(const std::string& label) = 0;
    virtual Result<bool> IsMinimized(const std::string& label) = 0;
    virtual Status Maximize(const std::string& label) = 0;
    virtual Status Unmaximize(const std::string& label) = 0;
    virtual Status ToggleMaximize(const std::string& label) = 0;
    virtual Result<bool> IsMaximized(const std::string& label) = 0;
    // Full screen covers the window's monitor with a borderless window; off restores it.
    virtual Status SetFullscreen(const std::string& label, bool fullscreen) = 0;
    virtual Result<bool> IsFullscreen(const std::string& label) = 0;

    virtual Status SetAlwaysOnTop(const std::string& label, bool onTop) = 0;
    virtual Result<bool> IsAlwaysOnTop(const std::string& label) = 0;
    virtual Status SetSkipTaskbar(const std::string& label, bool skip) = 0;
    virtual Status SetResizable(const std::string& label, bool resizable) = 0;
    virtual Status SetMinimizable(const std::string& label, bool minimizable) = 0;
    virtual Status SetMaximizable(const std::string& label, bool maximizable) = 0;

    // The inner (client) size; kept within the window's minimum and maximum inner size.
    virtual Status SetSize(const std::string& label, WindowSize size) = 0;
    // The outer (frame) position.
    virtual Status SetPosition(const std::string& label, WindowPosition position) = 0;
    // Centres the window on the work area of its monitor.
    virtual Status Center(const std::string& label) = 0;
    virtual Result<PhysicalSize> InnerSize(const std::string& label) = 0;
    virtual Result<PhysicalSize> OuterSize(const std::string& label) = 0;
    virtual Result<PhysicalPosition> InnerPosition(const std::string& label) = 0;
    virtual Result<PhysicalPosition> OuterPosition(const std::string& label) = 0;
    virtual Result<double> ScaleFactor(const std::string& label) = 0;
    // The monitor the window is on; nothing when it is on none.
    virtual Result<std::optional<MonitorInfo>> CurrentMonitor(const std::string& label) = 0;
    virtual Result<std::optional<MonitorInfo>> PrimaryMonitor() = 0;

    virtual Status SetTitle(const std::string& label, const std::string& title) = 0;
    virtual Result<std::string> Title(const std::string& label) = 0;
    // The window takes `icon` over (as its big and small icon); the icon it had is destroyed.
    virtual Status SetIcon(const std::string& label, OwnedIcon icon) = 0;
    virtual Status SetIconImage(const std::string& label, const IconImage& image) = 0;

    // Asks the window to close: the close-request handlers run, and the page when it handles
    // close requests; the window is destroyed unless one of them keeps it.
    virtual Status Close(const std::string& label) = 0;
    // Destroys the window at once; its Destroyed event runs before this returns.
    virtual Status Destroy(const std::string& label) = 0;
    // Main thread: destroys every window; later calls from other threads fail. Called at exit.
    virtual void Shutdown() = 0;

    // Moves the window with the mouse while the primary button is held down.
    virtual Status StartDragging(const std::string& label) = 0;
    // The native handle (an HWND on Windows), for the shell code's own Win32 calls on the
    // main thread; look it up again for every use.
    virtual Result<void*> NativeHandle(const std::string& label) = 0;

    virtual Status Navigate(const std::string& label, const std::string& pageQuery) = 0;
    virtual Result<std::string> PageAddress(const std::string& label) = 0;
    virtual Status Eval(const std::string& label, const std::string& script) = 0;
    virtual Status AddInitScript(const std::string& label, const std::string& script) = 0;
    virtual Result<bool> IsPageConnected(const std::string& label) = 0;

    // The handler hears the window's events until Unsubscribe or the window's destruction.
    virtual Result<SubscriptionId> Subscribe(const std::string& label, WindowEventHandler handler) = 0;
    virtual void Unsubscribe(SubscriptionId id) = 0;
};

inline Error WindowNotFound(const std::string& label) {
    return Err("Window `" + label + "` not found");
}

}  // namespace pinnacove::framework
