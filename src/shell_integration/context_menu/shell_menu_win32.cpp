#include "shell_integration/context_menu/shell_menu_win32.h"

#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <utility>

#include "base/text_encoding.h"
#include "base/unicode.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "shell_integration/context_menu/shell_menu_verb.h"

namespace pinnacove::context_menu {

namespace {

constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0x7FFF;

// While a menu whose context menu handles owner-drawn entries is open, the main window's
// procedure forwards those messages to it (without this "Send to" and "Open with" stay empty).
struct MenuSubclass {
    WNDPROC previous = nullptr;
    win32::ComPtr<IContextMenu2> menu2;
    win32::ComPtr<IContextMenu3> menu3;
};

thread_local std::optional<MenuSubclass> t_subclass;

LRESULT CALLBACK ShellMenuWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state is read, not held, across the calls below: they may run a nested menu.
    if (!t_subclass) return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC previous = t_subclass->previous;
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_INITMENUPOPUP || message == WM_MENUCHAR) {
        win32::ComPtr<IContextMenu3> menu3;
        win32::ComPtr<IContextMenu2> menu2;
        if (t_subclass->menu3) {
            t_subclass->menu3->AddRef();
            *menu3.OutTyped() = t_subclass->menu3.Get();
        } else if (t_subclass->menu2) {
            t_subclass->menu2->AddRef();
            *menu2.OutTyped() = t_subclass->menu2.Get();
        }
        if (menu3) {
            LRESULT result = 0;
            if (SUCCEEDED(menu3->HandleMenuMsg2(message, wParam, lParam, &result))) return result;
        } else if (menu2) {
            if (SUCCEEDED(menu2->HandleMenuMsg(message, wParam, lParam))) return 0;
        }
    }
    if (previous) return CallWindowProcW(previous, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Installs the subclass for one showing and restores the window procedure on every way out.
class ScopedMenuSubclass {
public:
    ScopedMenuSubclass() = default;
    ScopedMenuSubclass(const ScopedMenuSubclass&) = delete;
    ScopedMenuSubclass& operator=(const ScopedMenuSubclass&) = delete;
    ~ScopedMenuSubclass() {
        if (!m_window) return;
        SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(t_subclass->previous));
        t_subclass.reset();
    }

    // False when a menu is already open on this thread; nothing is changed then.
    bool Install(HWND window, win32::ComPtr<IContextMenu2> menu2, win32::ComPtr<IContextMenu3> menu3) {
        if (t_subclass) return false;
        const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        t_subclass = MenuSubclass{previous, std::move(menu2), std::move(menu3)};
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ShellMenuWndProc));
        m_window = window;
        return true;
    }

private:
    HWND m_window = nullptr;
};

std::string ReadVerb(IContextMenu* contextMenu, UINT offset) {
    std::array<char, kVerbBufferSize> buffer{};
    if (FAILED(contextMenu->GetCommandString(offset, GCS_VERBA, nullptr, buffer.data(), kVerbBufferSize)))
        return std::string();
    return DecodeVerbBuffer(std::string_view(buffer.data(), buffer.size()));
}

Result<std::optional<std::string>> InvokeChoice(ShellMenuHost& host, HWND window, IContextMenu* contextMenu, POINT at,
                                                UINT command) {
    if (command == 0) {
        host.ReapplyWindowFlags();
        return std::optional<std::string>();
    }
    const UINT offset = command - kFirstCommand;
    std::string verb = ReadVerb(contextMenu, offset);
    if (IsRenameVerb(verb)) {
        // The front-end renames in place; running the shell's rename would do nothing useful.
        host.ReapplyWindowFlags();
        return std::optional<std::string>(std::move(verb));
    }
    CMINVOKECOMMANDINFOEX info{};
    info.cbSize = sizeof(info);
    info.fMask = CMIC_MASK_UNICODE | CMIC_MASK_PTINVOKE;
    info.hwnd = window;
    info.lpVerb = MAKEINTRESOURCEA(offset);
    info.lpVerbW = MAKEINTRESOURCEW(offset);
    info.nShow = SW_SHOWNORMAL;
    info.ptInvoke = at;
    const HRESULT invoked = contextMenu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info));
    if (FAILED(invoked)) {
        host.ReapplyWindowFlags();
        return Err(std::string(kInvokePrefix) + win32::ComCause(invoked));
    }
    host.HideLaunchpad();
    return std::optional<std::string>(std::move(verb));
}

class SystemTracker final : public ShellMenuTracker {
public:
    Result<POINT> CursorPosition() override {
        POINT at{};
        if (!GetCursorPos(&at)) return Err(std::string(kCursorPrefix) + win32::SystemErrorText(GetLastError()));
        return at;
    }
    UINT Track(HMENU menu, HWND owner, POINT at, IContextMenu*) override {
        SetForegroundWindow(owner);
        const UINT chosen =
            static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
        // Without it a menu opened from a window that is not in the foreground may not close.
        (void)PostMessageW(owner, WM_NULL, 0, 0);
        return chosen;
    }
};

}  // namespace

ShellMenuTracker& SystemShellMenuTracker() {
    static SystemTracker tracker;
    return tracker;
}

Result<std::optional<std::string>> ShowContextMenu(ShellMenuHost& host, ShellMenuTracker& tracker, HWND window,
                                                   IContextMenu* contextMenu) {
    const win32::UniqueHMenu menu(CreatePopupMenu());
    if (!menu) return Err(std::string(kMenuHandlePrefix) + win32::SystemErrorText(GetLastError()));
    const HRESULT filled = contextMenu->QueryContextMenu(menu.Get(), 0, kFirstCommand, kLastCommand, CMF_CANRENAME);
    if (FAILED(filled)) return Err(std::string(kFillMenuPrefix) + win32::ComCause(filled));

    win32::ComPtr<IContextMenu2> menu2;
    win32::ComPtr<IContextMenu3> menu3;
    if (FAILED(contextMenu->QueryInterface(IID_IContextMenu2, menu2.Out()))) menu2.Reset();
    if (FAILED(contextMenu->QueryInterface(IID_IContextMenu3, menu3.Out()))) menu3.Reset();
    ScopedMenuSubclass subclass;
    if ((menu2 || menu3) && !subclass.Install(window, std::move(menu2), std::move(menu3)))
        return Err(std::string(kAlreadyOpenText));

    auto at = tracker.CursorPosition();
    if (!at) return std::move(at).takeError();
    host.SetAlwaysOnTop(false);
    const UINT command = tracker.Track(menu.Get(), window, *at, contextMenu);
    return InvokeChoice(host, window, contextMenu, *at, command);
}

Result<std::optional<std::string>> RunShellContextMenu(ShellMenuHost& host, ShellMenuTracker& tracker,
                                                       const std::string& path) {
    // Only this test trims; the shell is given the path exactly as it came.
    if (unicode::TrimWhiteSpace(path).empty()) return Err(std::string(kEmptyPathText));
    auto window = host.MainWindow();
    if (!window) return std::move(window).takeError();

    // RPC_E_CHANGED_MODE: the thread is in another apartment already; the shell works there too.
    const win32::ScopedComInit apartment(COINIT_APARTMENTTHREADED);
    if (!apartment.Initialized() && !apartment.ChangedMode())
        return Err(std::string(kComInitPrefix) + win32::ComCause(apartment.Result()));

    win32::UniqueCoTaskMem<PIDLIST_ABSOLUTE> list;
    win32::ComPtr<IContextMenu> contextMenu;
    {
        PIDLIST_ABSOLUTE raw = nullptr;
        const std::wstring wide = Utf8ToWide(path);
        const HRESULT parsed = SHParseDisplayName(wide.c_str(), nullptr, &raw, 0, nullptr);
        list = win32::UniqueCoTaskMem<PIDLIST_ABSOLUTE>(raw);
        if (FAILED(parsed) || !list) return Err(ParseFailureText(path, win32::ComCause(parsed)));

        win32::ComPtr<IShellFolder> parent;
        PCUITEMID_CHILD child = nullptr;
        const HRESULT bound = SHBindToParent(list.Get(), IID_IShellFolder, parent.Out(), &child);
        if (FAILED(bound) || !parent) return Err(std::string(kParentFolderPrefix) + win32::ComCause(bound));
        const HRESULT made = parent->GetUIObjectOf(*window, 1, &child, IID_IContextMenu, nullptr, contextMenu.Out());
        if (FAILED(made) || !contextMenu) return Err(std::string(kContextMenuPrefix) + win32::ComCause(made));
    }
    // The identifier list and the context menu outlive the showing; both go before the apartment.
    return ShowContextMenu(host, tracker, *window, contextMenu.Get());
}

}  // namespace pinnacove::context_menu
