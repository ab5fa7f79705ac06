#pragma once
// The notification-area icon (Windows): one TrayIcon per icon, the TrayIcons registry that
// finds them by id, and the "tray" plug-in that removes every icon at the exit event.
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "base/win32/window_class.h"
#include "framework/desktop/tray_listing.h"
#include "framework/desktop/tray_menu.h"
#include "framework/plugin.h"

namespace pinnacove::framework {

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Pressed, Released };

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick };
    Kind kind = Kind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Pressed;
    POINT position{};  // screen coordinates of the pointer
};

struct TrayMenuEvent {
    std::string itemId;
};

struct TrayIconOptions {
    std::string id;
    win32::UniqueHIcon image;
    std::string tooltip;
    std::vector<TrayMenuEntry> menu;
    // The menu always opens after a right click; this also opens it after a left click.
    bool menuOnLeftClick = true;
    std::function<void(const TrayIconEvent&)> onIconEvent;
    std::function<void(const TrayMenuEvent&)> onMenuEvent;
    // Where tools outside the program read the icon's state; none unless asked for
    // (TrayIcons takes it from PINNACOVE_TRAY_LIST).
    std::shared_ptr<TrayListFile> listing;
};

// Owns one notification-area icon: its hidden window (a top-level one, since message-only
// windows never hear the "TaskbarCreated" broadcast that asks for the icon to be added
// again), the image, the menu model and the handlers. Created, removed and clicked on the
// main thread; texts, the enabled flags and the tooltip may be changed from any thread, and
// the change reaches the shell and an open menu on the main thread. The menu is built from
// the model each time it opens, so it always shows the latest texts.
class TrayIcon : public std::enable_shared_from_this<TrayIcon> {
public:
    struct Private;

    static Result<std::shared_ptr<TrayIcon>> Create(TrayIconOptions options);
    TrayIcon(Private, TrayIconOptions options, TrayMenuModel model);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    const std::string& Id() const { return m_id; }

    Status SetItemText(std::string_view itemId, std::string text);
    Status SetItemEnabled(std::string_view itemId, bool enabled);
    Status SetTooltip(std::string tooltip);
    std::string Tooltip() const;
    std::vector<TrayMenuEntry> MenuEntries() const;

    // Takes the icon out of the notification area and releases the window, the image and the
    // handlers. Main thread; later calls do nothing, later changes fail.
    void Remove();
    bool Removed() const;

    // How the shell reaches this icon, for diagnostics and tests.
    struct NativeInfo {
        HWND window;
        UINT iconId;
        UINT callbackMessage;
        bool version4;  // NOTIFYICON_VERSION_4 callbacks; else the legacy layout
    };
    NativeInfo Native() const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    Status Attach();
    bool AddToShell();
    LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void OnCallback(WPARAM wp, LPARAM lp);
    void OnCommand(UINT command);
    void ShowMenu(POINT at);
    void ApplyPending();
    Status ApplyTooltip();
    void RequestApply();
    void UpdateOpenMenu();
    // Rewrites the tray list, when there is one, with this icon's current state.
    void Publish();
    TrayListIcon Listed() const;
    bool OnOwnerThread() const { return GetCurrentThreadId() == m_thread; }

    const std::string m_id;
    const DWORD m_thread;
    const UINT m_iconId;
    const bool m_menuOnLeftClick;
    win32::UniqueHIcon m_image;
    std::function<void(const TrayIconEvent&)> m_onIconEvent;
    std::function<void(const TrayMenuEvent&)> m_onMenuEvent;
    const std::shared_ptr<TrayListFile> m_listing;
    win32::UniqueHwnd m_window;
    std::atomic<bool> m_version4{false};  // written on the main thread, listed from any
    HMENU m_openMenu = nullptr;           // while TrackPopupMenu runs; owned by ShowMenu
    std::atomic<bool> m_menuOpen{false};

    mutable std::mutex m_mutex;  // guards the fields below
    TrayMenuModel m_model;
    std::string m_tooltip;
    bool m_tooltipDirty = false;
    bool m_removed = false;
    bool m_applyPosted = false;
};

// Owns the tray icons of the application, by id, so that any part of the program can find
// the icon it needs ("main") without holding on to it. Add and Remove run on the main thread;
// ById from any thread, under the registry's lock.
class TrayIcons {
public:
    TrayIcons() : m_listing(TrayListFile::FromEnvironment()) {}
    // Lists the icons in `listing` instead of the file PINNACOVE_TRAY_LIST names (tests).
    explicit TrayIcons(std::shared_ptr<TrayListFile> listing) : m_listing(std::move(listing)) {}

    Result<std::shared_ptr<TrayIcon>> Add(TrayIconOptions options);
    std::shared_ptr<TrayIcon> ById(std::string_view id) const;
    Status Remove(std::string_view id);
    void RemoveAll();

private:
    const std::shared_ptr<TrayListFile> m_listing;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> m_icons;
};

// The "tray" plug-in: holds TrayIcons and removes every icon at the exit event, which also
// drops their handlers (and what they hold of the app). Its page commands are not offered.
// Main thread.
class TrayPlugin final : public Plugin {
public:
    std::string_view Name() const override { return "tray"; }
    void OnRunEvent(const AppHandle&, const RunEvent& event) override;
    const std::shared_ptr<TrayIcons>& Icons() const { return m_icons; }

private:
    std::shared_ptr<TrayIcons> m_icons = std::make_shared<TrayIcons>();
};

}  // namespace pinnacove::framework
