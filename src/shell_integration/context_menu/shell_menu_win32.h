#pragma once
// The Explorer context menu of one item, shown at the pointer and owned by the launchpad
// window. Main thread only: the menu's modal loop runs there, and other main-thread work
// (another menu included) may run inside it, so the per-thread subclass state refuses a second
// menu instead of replacing the first one's window procedure. Windows only.
#include <windows.h>

#include <shobjidl.h>

#include <optional>
#include <string>

#include "base/result.h"

namespace pinnacove::context_menu {

// What the menu asks of the launchpad window.
class ShellMenuHost {
public:
    virtual ~ShellMenuHost() = default;
    // The main window's handle, or the table's text ("无法获取主窗口…" or "无法获取主窗口句柄：…").
    virtual Result<HWND> MainWindow() = 0;
    virtual void SetAlwaysOnTop(bool enabled) = 0;
    // apply_main_window_flags: after no choice, rename or a failed command.
    virtual void ReapplyWindowFlags() = 0;
    // toggle_window: after a command ran.
    virtual void HideLaunchpad() = 0;
};

// Where the menu is shown and how a choice is made: the pointer and TrackPopupMenu in the
// program, a scripted choice in tests.
class ShellMenuTracker {
public:
    virtual ~ShellMenuTracker() = default;
    virtual Result<POINT> CursorPosition() = 0;
    // The chosen command identifier, 0 for none. `contextMenu` lets a scripted tracker read
    // the entries' verbs.
    virtual UINT Track(HMENU menu, HWND owner, POINT at, IContextMenu* contextMenu) = 0;
};

// GetCursorPos, SetForegroundWindow, TrackPopupMenu (TPM_RETURNCMD | TPM_RIGHTBUTTON) and the
// WM_NULL that lets the menu close properly.
ShellMenuTracker& SystemShellMenuTracker();

// The main-thread body: the chosen verb, nothing for no choice, or the table's error text.
Result<std::optional<std::string>> RunShellContextMenu(ShellMenuHost& host, ShellMenuTracker& tracker,
                                                       const std::string& path);

// From the popup menu on, for a context menu already made (the body's steps 7 to 11).
Result<std::optional<std::string>> ShowContextMenu(ShellMenuHost& host, ShellMenuTracker& tracker, HWND window,
                                                   IContextMenu* contextMenu);

}  // namespace pinnacove::context_menu
