// The reveal with the process's own desktop, clock, memory and UI Automation.
#include "app_shell/window/main_window.h"
#include "library/icons/icon_platform.h"
#include "shell_integration/launch/reveal.h"
#include "shell_integration/launch/tray_icon_click.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pinnacove::launch {

namespace {

// Holds no state, so one shared instance can serve every launch. Outside Windows the restore and
// the post have empty bodies, and the maybe_unused marks keep their parameters from raising
// warnings there.
class SystemActions final : public RevealActions {
public:
    std::optional<std::string> ShortcutTarget(const std::string& path) override {
        return icons::SystemIconPlatform().CachedShortcutTarget(path);
    }
    void RestoreWindow([[maybe_unused]] WindowHandle window) override {
#ifdef _WIN32
        // The asynchronous call does not wait for the window's own thread, so a hung target cannot
        // block the launch.
        ShowWindowAsync(static_cast<HWND>(window), SW_RESTORE);
#endif
    }
    void PostToWindow([[maybe_unused]] WindowHandle window, [[maybe_unused]] std::uint32_t message,
                      [[maybe_unused]] std::uintptr_t wParam, [[maybe_unused]] std::intptr_t lParam) override {
#ifdef _WIN32
        PostMessageW(static_cast<HWND>(window), message, wParam, lParam);
#endif
    }
    // The result is dropped, so a caller cannot learn from this call whether the window really
    // came to the front.
    void ForceForeground(WindowHandle window) override {
        (void)window::ForceForegroundWindow(window);
    }
};

class SystemClicker final : public TrayClicker {
public:
    ClickOutcome ClickTrayIcon(RevealContext& context) override {
        // The qualifier is needed: inside this member the plain name would find the member itself
        // and not the free function.
        return launch::ClickTrayIcon(context, SystemTrayPlatform());
    }
};

}  // namespace

RevealActions& SystemRevealActions() {
    // Built on the first call and kept until the process ends, so the returned reference may be
    // stored in a RevealServices.
    static SystemActions actions;
    return actions;
}

TrayClicker& SystemTrayClicker() {
    static SystemClicker clicker;
    return clicker;
}

bool RevealRunningApp(const std::string& path) {
    // The initialisers follow the field order of RevealServices, which holds only references.
    const RevealServices services{SystemClock(),         StandardError(),     SystemWindows(),
                                  SystemRevealActions(), SystemTrayClicker(), ProcessRevealMemory()};
    return RevealRunningApp(path, services);
}

}  // namespace pinnacove::launch
