#pragma once
// Bringing an already running instance of a launch target forward instead of starting it
// again: its visible window is raised, a minimised one restored, a hidden one revealed through
// its notification-area icon (the icon's own callback message, then UI Automation). Runs on
// the launch's blocking-pool thread; every wait is bounded. What failed is remembered for the
// rest of the process (RevealMemory) so later launches skip the useless steps.
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "shell_integration/launch/poll.h"
#include "shell_integration/launch/running_app.h"

namespace pinnacove::launch {

// Two sets of normalised executable paths, each behind its own lock held for one lookup or one
// insertion. They only grow.
class RevealMemory {
public:
    enum class Set { kTrayClickFailures, kDoubleClickApps };

    bool Contains(Set set, const std::string& exePath) const;
    void Insert(Set set, const std::string& exePath);

private:
    struct Guarded {
        mutable std::mutex lock;
        std::set<std::string> paths;
    };
    Guarded& Of(Set set) const;

    mutable Guarded m_trayClickFailures;
    mutable Guarded m_doubleClickApps;
};

RevealMemory& ProcessRevealMemory();

// The window actions of a reveal (Win32 on Windows).
class RevealActions {
public:
    virtual ~RevealActions() = default;
    // The target of a shortcut (.lnk), from the icon library's cache.
    virtual std::optional<std::string> ShortcutTarget(const std::string& path) = 0;
    // ShowWindowAsync with SW_RESTORE.
    virtual void RestoreWindow(WindowHandle window) = 0;
    // PostMessageW; a failed post is ignored.
    virtual void PostToWindow(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) = 0;
    virtual void ForceForeground(WindowHandle window) = 0;
};

class TrayClicker {
public:
    virtual ~TrayClicker() = default;
    virtual ClickOutcome ClickTrayIcon(RevealContext& context) = 0;
};

struct RevealServices {
    Clock& clock;
    DiagnosticLines& out;
    WindowSystem& windows;
    RevealActions& actions;
    TrayClicker& clicker;
    RevealMemory& memory;
};

// True when a running instance of the target was brought forward (nothing is to be started).
bool RevealRunningApp(const std::string& path, const RevealServices& services);
// With the process's desktop, clock, memory and UI Automation.
bool RevealRunningApp(const std::string& path);
// The system's window actions and UI Automation click, for services put together by hand.
RevealActions& SystemRevealActions();
TrayClicker& SystemTrayClicker();

}  // namespace pinnacove::launch
