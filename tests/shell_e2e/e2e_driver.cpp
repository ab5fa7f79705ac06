// Drives a running pinnacove.exe from another process of the same Wine session, as the
// user and the shell would: keys through SendInput, and the notification area's callback
// messages and menu commands posted to the tray icon's hidden window. Each command prints
// one JSON line on stdout and ends with 0, or prints the reason on stderr and ends with 1.
//
//   keys down | keys up                      Ctrl+Space pressed (Ctrl first) or released
//   tray-notify <pid> <message> <iconId> <version4 0|1> <notice>...
//                                            the shell's notices, in order (none: only
//                                            prints the window)
//   tray-command <pid> <command>             a menu item chosen (WM_COMMAND)
//   tray-cancel-menu <pid>                   an open menu dismissed (WM_CANCELMODE)
//   tray-probe <window> <iconId>             whether the notification area knows the icon
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kTrayWindowClass[] = L"PinnacoveTrayIcon";

int Fail(const char* why) {
    std::fprintf(stderr, "pinnacove-e2e-driver: %s\n", why);
    return 1;
}

bool Down(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

bool SendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &input, sizeof(input)) == 1;
}

int Keys(const std::wstring& direction) {
    if (direction == L"down") {
        if (!SendKey(VK_CONTROL, false) || !SendKey(VK_SPACE, false)) return Fail("SendInput refused the keys");
        std::printf("{\"ctrl\":%s,\"space\":%s}\n", Down(VK_CONTROL) ? "true" : "false",
                    Down(VK_SPACE) ? "true" : "false");
        return 0;
    }
    if (direction == L"up") {
        // Whether the keys were still held tells the caller if something in the session
        // (a focus change) let them go early.
        const bool held = Down(VK_CONTROL) && Down(VK_SPACE);
        if (!SendKey(VK_SPACE, true) || !SendKey(VK_CONTROL, true)) return Fail("SendInput refused the keys");
        std::printf("{\"heldBeforeRelease\":%s}\n", held ? "true" : "false");
        return 0;
    }
    return Fail("keys takes down or up");
}

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchTrayWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid && std::wcscmp(name, kTrayWindowClass) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The tray icon's window of that process, found by its class as the tests' shell stand-in
// would know it.
HWND TrayWindowOf(DWORD pid) {
    Search search{pid, nullptr};
    EnumWindows(&MatchTrayWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

unsigned long Number(const wchar_t* text) {
    return std::wcstoul(text, nullptr, 0);
}

int TrayNotify(int argc, wchar_t** argv) {
    if (argc < 6) return Fail("tray-notify <pid> <message> <iconId> <version4> <notice>...");
    HWND window = TrayWindowOf(Number(argv[2]));
    if (!window) return Fail("the process has no tray icon window");
    const UINT message = static_cast<UINT>(Number(argv[3]));
    const UINT iconId = static_cast<UINT>(Number(argv[4]));
    const bool version4 = Number(argv[5]) != 0;
    POINT at{};
    GetCursorPos(&at);
    for (int i = 6; i < argc; ++i) {
        const UINT notice = static_cast<UINT>(Number(argv[i]));
        // Version 4 puts the notice and the icon id in lParam and the pointer in wParam; the
        // legacy layout passes the icon id in wParam and the notice in lParam.
        const WPARAM wp = version4 ? MAKEWPARAM(at.x, at.y) : iconId;
        const LPARAM lp = version4 ? MAKELPARAM(notice, iconId) : notice;
        if (!PostMessageW(window, message, wp, lp)) return Fail("PostMessage failed");
    }
    std::printf("{\"window\":%llu}\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return 0;
}

int TrayCommand(int argc, wchar_t** argv) {
    if (argc != 4) return Fail("tray-command <pid> <command>");
    HWND window = TrayWindowOf(Number(argv[2]));
    if (!window) return Fail("the process has no tray icon window");
    if (!PostMessageW(window, WM_COMMAND, MAKEWPARAM(Number(argv[3]), 0), 0)) return Fail("PostMessage failed");
    std::printf("{\"window\":%llu}\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return 0;
}

int TrayCancelMenu(int argc, wchar_t** argv) {
    if (argc != 3) return Fail("tray-cancel-menu <pid>");
    HWND window = TrayWindowOf(Number(argv[2]));
    if (!window) return Fail("the process has no tray icon window");
    if (!PostMessageW(window, WM_CANCELMODE, 0, 0)) return Fail("PostMessage failed");
    std::printf("{\"posted\":true}\n");
    return 0;
}

int TrayProbe(int argc, wchar_t** argv) {
    if (argc != 4) return Fail("tray-probe <window> <iconId>");
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof(probe);
    probe.hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 0)));
    probe.uID = static_cast<UINT>(Number(argv[3]));
    probe.uFlags = NIF_TIP;
    std::wcscpy(probe.szTip, L"Pinnacove");
    // Changing the tooltip to the text it has is harmless and fails for an unknown icon.
    const bool known = Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
    std::printf("{\"known\":%s}\n", known ? "true" : "false");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return Fail("no command");
    const std::wstring command = argv[1];
    int code = 1;
    if (command == L"keys" && argc == 3) {
        code = Keys(argv[2]);
    } else if (command == L"tray-notify") {
        code = TrayNotify(argc, argv);
    } else if (command == L"tray-command") {
        code = TrayCommand(argc, argv);
    } else if (command == L"tray-cancel-menu") {
        code = TrayCancelMenu(argc, argv);
    } else if (command == L"tray-probe") {
        code = TrayProbe(argc, argv);
    } else {
        code = Fail("unknown command");
    }
    std::fflush(stdout);
    return code;
}
