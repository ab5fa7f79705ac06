/*
 * Puts icons with a tooltip and a popup menu into the Windows notification area and reports clicks
 * and menu choices to handlers. Create gives each icon a hidden window of its own; the shell sends
 * notices to that window, and WindowProc passes them through Handle to OnCallback, ShowMenu and
 * OnCommand. The window belongs to the creating thread, so setters called elsewhere store the new
 * state under m_mutex and post a message, and Remove called elsewhere only posts one. Removal is
 * final: once m_removed is set, the setters refuse further changes. Publish copies the current
 * state to the optional listing.
 */
#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <optional>

#include "framework/desktop/tray_icon.h"

namespace pinnacove::framework {

namespace {

constexpr wchar_t kTrayWindowClass[] = L"PinnacoveTrayIcon";
// Clear of WM_APP + 1, the main loop's task message, which the loop sweeps from the whole
// thread queue when it is destroyed.
constexpr UINT kCallbackMessage = WM_APP + 0x110;  // the shell's notices about the icon
constexpr UINT kApplyMessage = WM_APP + 0x111;     // changes made on other threads
constexpr UINT kRemoveMessage = WM_APP + 0x112;    // Remove called off the main thread

// Counts from 1 across the whole process, so icons created on different threads still get
// different numbers; OnCallback compares each notice with it.
std::atomic<UINT> g_nextIconId{1};

// The static asks for the number once. A failed registration leaves 0, which is also WM_NULL, so
// Handle has to check for it.
UINT TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

// Copies unit by unit without converting: wchar_t is 16 bits on Windows, so surrogate pairs stay
// intact.
std::wstring Wide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

// make_shared has to reach the constructor, but a Private can be built only where this definition
// is visible, which leaves Create as the way in. The explicit constructor keeps a bare {} from
// standing in for it.
struct TrayIcon::Private {
    explicit Private() = default;
};

// Records the calling thread as the owner but makes no window yet: WindowProc relies on
// weak_from_this, which works only once a shared_ptr holds the object.
TrayIcon::TrayIcon(Private, TrayIconOptions options, TrayMenuModel model)
    : m_id(std::move(options.id)),
      m_thread(GetCurrentThreadId()),
      m_iconId(g_nextIconId.fetch_add(1)),
      m_menuOnLeftClick(options.menuOnLeftClick),
      m_image(std::move(options.image)),
      m_onIconEvent(std::move(options.onIconEvent)),
      m_onMenuEvent(std::move(options.onMenuEvent)),
      m_listing(std::move(options.listing)),
      m_model(std::move(model)),
      m_tooltip(std::move(options.tooltip)) {}

Result<std::shared_ptr<TrayIcon>> TrayIcon::Create(TrayIconOptions options) {
    // Copied first, because the error texts below still need the id after options has been moved
    // from.
    const std::string id = options.id;
    // The menu is checked before any window or shell entry exists, so a bad one leaves nothing to
    // undo.
    auto model = TrayMenuModel::Create(std::move(options.menu));
    if (!model) return Err("Failed to add tray icon `" + id + "`: " + model.error());
    auto icon = std::make_shared<TrayIcon>(Private{}, std::move(options), std::move(model).value());
    // On failure the only reference ends with this return, and the destructor undoes whatever
    // Attach had made.
    if (auto attached = icon->Attach(); !attached) {
        return Err("Failed to add tray icon `" + id + "`: " + attached.error());
    }
    icon->Publish();
    return icon;
}

Status TrayIcon::Attach() {
    if (!win32::EnsureWindowClass(kTrayWindowClass, &TrayIcon::WindowProc)) {
        return Err("cannot register its window class: " + win32::SystemErrorText(GetLastError()));
    }
    // Passing `this` lets WindowProc tie the window to the object at WM_NCCREATE. The window is
    // never shown, yet it is a top-level one, because message-only windows do not receive
    // broadcasts such as TaskbarCreated.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (!window) return Err("cannot create its window: " + win32::SystemErrorText(GetLastError()));
    m_window.Reset(window);
    // An elevated process would otherwise not hear the shell's broadcast.
    ChangeWindowMessageFilterEx(window, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
    if (!AddToShell()) return Err("the notification area refused it");
    return {};
}

TrayIcon::~TrayIcon() {
    // An icon already removed, or one whose window was never created, has nothing left to undo.
    if (Removed() || !m_window) return;
    if (OnOwnerThread()) {
        Remove();
        return;
    }
    // The last owner let go on another thread: the shell entry can go from here, the window
    // only on its own thread, which closes it once it sees the message.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = m_window.Get();
    nid.uID = m_iconId;
    Shell_NotifyIconW(NIM_DELETE, &nid);
    // From here WindowProc finds no object and leaves messages to DefWindowProcW, which answers
    // the posted WM_CLOSE by destroying the window. Release gives the handle up, since
    // DestroyWindow fails on any thread but the window's own.
    SetWindowLongPtrW(m_window.Get(), GWLP_USERDATA, 0);
    PostMessageW(m_window.Release(), WM_CLOSE, 0, 0);
    if (m_listing) m_listing->Remove(m_id);
}

bool TrayIcon::AddToShell() {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = m_window.Get();
    nid.uID = m_iconId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    nid.uCallbackMessage = kCallbackMessage;
    nid.hIcon = m_image.Get();
    const std::u16string tip = TooltipText(Tooltip());
    // TooltipText yields at most 127 units, so with the terminator at most 128 are copied, which
    // is the size of szTip.
    std::wmemcpy(nid.szTip, Wide(tip).c_str(), tip.size() + 1);
    if (!Shell_NotifyIconW(NIM_ADD, &nid)) {
        // "TaskbarCreated" also comes when the shell merely restarts its tray and kept the
        // icon; then it is still there to modify.
        if (!Shell_NotifyIconW(NIM_MODIFY, &nid)) return false;
    }
    // Version 4 gives the icon id and pointer position with every notice and a separate
    // WM_CONTEXTMENU that keyboard users can trigger too; older shells keep the legacy layout.
    nid.uVersion = NOTIFYICON_VERSION_4;
    // Decides how OnCallback unpacks notices. It is set anew on each successful call, also after a
    // taskbar restart.
    m_version4 = Shell_NotifyIconW(NIM_SETVERSION, &nid) != FALSE;
    return true;
}

// Gets from the plain function pointer Win32 wants to the object through the window's user data.
// Messages that come before WM_NCCREATE, or after the pointer was cleared, go to DefWindowProcW.
LRESULT CALLBACK TrayIcon::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* raw = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Handlers may remove the icon and drop the last reference; keep it alive until the
    // message is done.
    const auto self = raw ? raw->weak_from_this().lock() : nullptr;
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->Handle(hwnd, msg, wp, lp);
}

LRESULT TrayIcon::Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kCallbackMessage:
            OnCallback(wp, lp);
            return 0;
        case kApplyMessage:
            ApplyPending();
            return 0;
        case kRemoveMessage:
            Remove();
            return 0;
        case WM_COMMAND:
            // The high word is 0 for a menu choice and 1 for an accelerator key.
            if (HIWORD(wp) == 0) OnCommand(LOWORD(wp));
            return 0;
        default:
            break;
    }
    // Without the test for 0, a failed registration would make every WM_NULL, such as the one
    // ShowMenu posts, look like a taskbar restart.
    if (msg == TaskbarCreatedMessage() && msg != 0) {
        if (!Removed() && !AddToShell()) {
            std::fprintf(stderr, "Warning: Failed to add tray icon `%s` again after the taskbar restarted\n",
                         m_id.c_str());
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void TrayIcon::OnCallback(WPARAM wp, LPARAM lp) {
    UINT notice = 0;
    UINT iconId = 0;
    POINT at{};
    // Version 4 packs the notice into the low word of lp and the icon number into the high word:
    // 0x0001007B is WM_CONTEXTMENU (0x007B) for icon 1. The position sits in wp, and the GET_X/Y
    // macros keep its sign, as monitors left of or above the primary one have negative
    // coordinates.
    if (m_version4) {
        notice = LOWORD(lp);
        iconId = HIWORD(lp);
        at = {GET_X_LPARAM(wp), GET_Y_LPARAM(wp)};
    } else {
        notice = static_cast<UINT>(lp);
        iconId = static_cast<UINT>(wp);
        // The legacy notice carries no position, so the pointer's current one is used.
        GetCursorPos(&at);
    }
    if (iconId != m_iconId) return;

    using Kind = TrayIconEvent::Kind;
    std::optional<TrayIconEvent> event;
    bool openMenu = false;
    switch (notice) {
        case WM_LBUTTONDOWN:
            event = {Kind::Click, MouseButton::Left, ButtonState::Pressed, at};
            break;
        case WM_LBUTTONUP:
            event = {Kind::Click, MouseButton::Left, ButtonState::Released, at};
            openMenu = m_menuOnLeftClick;
            break;
        case WM_RBUTTONDOWN:
            event = {Kind::Click, MouseButton::Right, ButtonState::Pressed, at};
            break;
        case WM_RBUTTONUP:
            event = {Kind::Click, MouseButton::Right, ButtonState::Released, at};
            openMenu = !m_version4;  // version 4 follows it with WM_CONTEXTMENU
            break;
        case WM_CONTEXTMENU:
            openMenu = m_version4;
            break;
        case WM_MBUTTONDOWN:
            event = {Kind::Click, MouseButton::Middle, ButtonState::Pressed, at};
            break;
        case WM_MBUTTONUP:
            event = {Kind::Click, MouseButton::Middle, ButtonState::Released, at};
            break;
        case WM_LBUTTONDBLCLK:
            event = {Kind::DoubleClick, MouseButton::Left, ButtonState::Pressed, at};
            break;
        case WM_RBUTTONDBLCLK:
            event = {Kind::DoubleClick, MouseButton::Right, ButtonState::Pressed, at};
            break;
        case WM_MBUTTONDBLCLK:
            event = {Kind::DoubleClick, MouseButton::Middle, ButtonState::Pressed, at};
            break;
        default:
            break;  // pointer moves, balloon and selection notices
    }
    // The click goes first, so that a handler that refreshes the texts does so before the
    // menu shows them. A copy is called: the handler may remove the icon.
    if (event && m_onIconEvent) {
        const auto handler = m_onIconEvent;
        handler(*event);
    }
    // Asked after the handler has run, because a removed icon no longer has a window to own the
    // menu.
    if (openMenu && !Removed()) ShowMenu(at);
}

// Builds a new native menu from a copy of the entries and blocks until it closes. TrackPopupMenuEx
// runs its own message loop, so Handle is entered again meanwhile: kApplyMessage gets to
// UpdateOpenMenu, and a removal ends the menu. The choice is not returned here but posted as
// WM_COMMAND for OnCommand.
void TrayIcon::ShowMenu(POINT at) {
    // Another notice can arrive through that inner loop; m_openMenu has room for one menu only.
    if (m_openMenu) return;
    const auto entries = MenuEntries();
    win32::UniqueHMenu menu(CreatePopupMenu());
    if (!menu) {
        std::fprintf(stderr, "Warning: Failed to open the menu of tray icon `%s`: %s\n", m_id.c_str(),
                     win32::SystemErrorText(GetLastError()).c_str());
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        BOOL added = FALSE;
        if (entry.separator) {
            added = AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
        } else {
            const UINT flags = MF_STRING | (entry.enabled ? MF_ENABLED : MF_GRAYED);
            // The command follows from the index with separators counted: the entry at index 2 is
            // command 3, even when index 1 is a separator.
            added = AppendMenuW(menu.Get(), flags, TrayMenuModel::CommandOf(i), Wide(MenuLabel(entry.text)).c_str());
        }
        if (!added) {
            std::fprintf(stderr, "Warning: Failed to open the menu of tray icon `%s`: %s\n", m_id.c_str(),
                         win32::SystemErrorText(GetLastError()).c_str());
            return;
        }
    }
    // Without the foreground the menu would not close when the user clicks elsewhere; the
    // posted WM_NULL after it lets the next menu open on the first click (KB135788).
    HWND window = m_window.Get();
    SetForegroundWindow(window);
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    // Set before the loop starts, so that changes arriving during it find the menu, and cleared
    // before `menu` destroys the handle on return.
    m_openMenu = menu.Get();
    m_menuOpen = true;
    Publish();
    TrackPopupMenuEx(menu.Get(), TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | align, at.x, at.y, window, nullptr);
    m_openMenu = nullptr;
    m_menuOpen = false;
    // If the icon was removed while the menu was open, publishing would put it back into the
    // listing, and the window is already gone.
    if (!Removed()) Publish();
    if (!Removed()) PostMessageW(window, WM_NULL, 0, 0);
}

// The id is copied under the lock and the handler called without it, because a handler may call
// SetItemText or Remove, which lock m_mutex themselves.
void TrayIcon::OnCommand(UINT command) {
    std::string itemId;
    {
        std::lock_guard lock(m_mutex);
        const auto* item = m_model.ItemOfCommand(command);
        // A disabled item cannot be picked in the menu; a posted command for it is ignored too.
        if (!item || !item->enabled || m_removed) return;
        itemId = item->id;
    }
    if (m_onMenuEvent) {
        // Remove clears m_onMenuEvent; without the copy, a handler that removes its own icon would
        // be destroyed while it runs.
        const auto handler = m_onMenuEvent;
        handler(TrayMenuEvent{itemId});
    }
}

// The locked block must end before RequestApply and Publish, which lock m_mutex again. A closed
// menu needs no native update, as ShowMenu reads the model at each opening.
Status TrayIcon::SetItemText(std::string_view itemId, std::string text) {
    {
        std::lock_guard lock(m_mutex);
        if (m_removed)
            return Err("Failed to set the text of tray menu item `" + std::string(itemId) + "`: the icon `" + m_id +
                       "` was removed");
        if (auto set = m_model.SetText(itemId, std::move(text)); !set) return set;
    }
    RequestApply();
    Publish();
    return {};
}

Status TrayIcon::SetItemEnabled(std::string_view itemId, bool enabled) {
    {
        std::lock_guard lock(m_mutex);
        if (m_removed)
            return Err("Failed to enable or disable tray menu item `" + std::string(itemId) + "`: the icon `" + m_id +
                       "` was removed");
        if (auto set = m_model.SetEnabled(itemId, enabled); !set) return set;
    }
    RequestApply();
    Publish();
    return {};
}

// On the owner's thread a refusal by the shell is returned. Elsewhere success means only that the
// text was stored, and a later refusal becomes a warning in ApplyPending.
Status TrayIcon::SetTooltip(std::string tooltip) {
    {
        std::lock_guard lock(m_mutex);
        if (m_removed) return Err("Failed to set the tooltip of tray icon `" + m_id + "`: the icon was removed");
        m_tooltip = std::move(tooltip);
        m_tooltipDirty = true;
    }
    Publish();
    if (OnOwnerThread()) {
        {
            std::lock_guard lock(m_mutex);
            // Keeps an apply message that is already queued from sending the same text again.
            m_tooltipDirty = false;
        }
        return ApplyTooltip();
    }
    RequestApply();
    return {};
}

std::string TrayIcon::Tooltip() const {
    std::lock_guard lock(m_mutex);
    return m_tooltip;
}

// Returns a copy, so callers can walk it unlocked while other threads change the model.
std::vector<TrayMenuEntry> TrayIcon::MenuEntries() const {
    std::lock_guard lock(m_mutex);
    return m_model.Entries();
}

bool TrayIcon::Removed() const {
    std::lock_guard lock(m_mutex);
    return m_removed;
}

// The listing takes its own lock and then calls Listed, which takes m_mutex. Callers must not hold
// m_mutex here, or the locks would be taken in the opposite order and could deadlock.
void TrayIcon::Publish() {
    if (m_listing) m_listing->Update([this] { return Listed(); });
}

TrayListIcon TrayIcon::Listed() const {
    TrayListIcon listed;
    listed.id = m_id;
    listed.menuOpen = m_menuOpen;
    listed.iconId = m_iconId;
    listed.callbackMessage = kCallbackMessage;
    listed.version4 = m_version4;
    std::lock_guard lock(m_mutex);
    listed.tooltip = m_tooltip;
    listed.menu = m_model.Entries();
    return listed;
}

TrayIcon::NativeInfo TrayIcon::Native() const {
    return {m_window.Get(), m_iconId, kCallbackMessage, m_version4};
}

// Off the owner's thread, m_applyPosted folds changes together: three quick SetItemText calls can
// cost a single kApplyMessage, since ApplyPending reads the newest state anyway.
void TrayIcon::RequestApply() {
    if (OnOwnerThread()) {
        ApplyPending();
        return;
    }
    HWND window = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_removed || m_applyPosted) return;
        m_applyPosted = true;
        window = m_window.Get();
    }
    if (!PostMessageW(window, kApplyMessage, 0, 0)) {
        std::lock_guard lock(m_mutex);
        // No message is on its way, so the flag must fall, or later changes would never be posted.
        m_applyPosted = false;
        std::fprintf(stderr, "Warning: Failed to update tray icon `%s`: %s\n", m_id.c_str(),
                     win32::SystemErrorText(GetLastError()).c_str());
    }
}

void TrayIcon::ApplyPending() {
    bool tooltipDirty = false;
    {
        std::lock_guard lock(m_mutex);
        // Cleared in the same locked block that takes the dirty flag, so a change made after it
        // posts a message of its own.
        m_applyPosted = false;
        if (m_removed) return;
        tooltipDirty = std::exchange(m_tooltipDirty, false);
    }
    if (tooltipDirty) {
        if (auto applied = ApplyTooltip(); !applied) std::fprintf(stderr, "Warning: %s\n", applied.error().c_str());
    }
    UpdateOpenMenu();
}

Status TrayIcon::ApplyTooltip() {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = m_window.Get();
    nid.uID = m_iconId;
    nid.uFlags = NIF_TIP | NIF_SHOWTIP;
    const std::u16string tip = TooltipText(Tooltip());
    std::wmemcpy(nid.szTip, Wide(tip).c_str(), tip.size() + 1);
    if (!Shell_NotifyIconW(NIM_MODIFY, &nid)) {
        return Err("Failed to set the tooltip of tray icon `" + m_id + "`: the notification area refused the change");
    }
    return {};
}

// Finds items by command number, which stays valid while the menu is open because the model can
// change texts and flags but not add or reorder entries.
void TrayIcon::UpdateOpenMenu() {
    if (!m_openMenu) return;
    const auto entries = MenuEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].separator) continue;
        std::wstring label = Wide(MenuLabel(entries[i].text));
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING | MIIM_STATE;
        info.fState = entries[i].enabled ? MFS_ENABLED : MFS_DISABLED;
        info.dwTypeData = label.data();
        SetMenuItemInfoW(m_openMenu, TrayMenuModel::CommandOf(i), FALSE, &info);
    }
}

// The teardown runs on the owner's thread; other threads post kRemoveMessage and return before the
// icon is gone. A repeated call finds m_removed set and does nothing.
void TrayIcon::Remove() {
    if (!OnOwnerThread()) {
        HWND window = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_removed) return;
            window = m_window.Get();
        }
        PostMessageW(window, kRemoveMessage, 0, 0);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_removed) return;
        m_removed = true;
    }
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = m_window.Get();
    nid.uID = m_iconId;
    Shell_NotifyIconW(NIM_DELETE, &nid);
    if (m_listing) m_listing->Remove(m_id);
    // Ends the loop inside ShowMenu, which then finishes its own cleanup.
    if (m_openMenu) EndMenu();
    m_onIconEvent = nullptr;
    m_onMenuEvent = nullptr;
    // Cleared first, so that the messages DestroyWindow sends no longer lead to this object.
    if (m_window) SetWindowLongPtrW(m_window.Get(), GWLP_USERDATA, 0);
    m_window.Reset();
    m_image.Reset();
}

Result<std::shared_ptr<TrayIcon>> TrayIcons::Add(TrayIconOptions options) {
    const std::string id = options.id;
    // A listing set in the options wins over the collection's own.
    if (!options.listing) options.listing = m_listing;
    {
        std::lock_guard lock(m_mutex);
        if (m_icons.contains(id)) return Err("Failed to add tray icon `" + id + "`: an icon with this id exists");
    }
    auto icon = TrayIcon::Create(std::move(options));
    if (!icon) return icon;
    std::lock_guard lock(m_mutex);
    m_icons.emplace(id, *icon);
    return icon;
}

std::shared_ptr<TrayIcon> TrayIcons::ById(std::string_view id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_icons.find(id);
    return it == m_icons.end() ? nullptr : it->second;
}

Status TrayIcons::Remove(std::string_view id) {
    std::shared_ptr<TrayIcon> icon;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_icons.find(id);
        if (it == m_icons.end()) return Err("Failed to remove tray icon `" + std::string(id) + "`: no such icon");
        // Taken out under the lock, removed after it. Off the owner's thread Remove only posts; if
        // this was the last reference, the destructor then deletes the shell entry and has the
        // window closed.
        icon = std::move(it->second);
        m_icons.erase(it);
    }
    icon->Remove();
    return {};
}

void TrayIcons::RemoveAll() {
    std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> icons;
    {
        std::lock_guard lock(m_mutex);
        // Empties the collection in one step, so Remove runs on the icons without the lock held.
        icons.swap(m_icons);
    }
    for (auto& [id, icon] : icons) icon->Remove();
}

void TrayPlugin::OnRunEvent(const AppHandle&, const RunEvent& event) {
    // The shell can go on showing the icon of an ended process until the pointer passes over it,
    // so the entries are deleted at exit.
    if (event.kind == RunEventKind::Exit) m_icons->RemoveAll();
}

}  // namespace pinnacove::framework
