// A stand-in application for the reveal tests under Wine. Each start appends "start" to the
// file named by PINNACOVE_REVEAL_HELPER_LOG once its windows exist. Arguments:
//   --minimized | --hidden     how the titled 300x200 window starts (visible by default)
//   --electron-host | --dead-host
//                              also a message-only icon host window; the first shows the main
//                              window on 0x8001 with WM_LBUTTONUP, the second ignores it
//   --windows N                N top-level windows in all (for the window-search benchmark)
//   --record ARG               no window: appends "record ARG" to the log and exits
//   --list-windows             no window: appends "window <image>\t<title>" for each visible,
//                              titled top-level window to the log and exits
// The program ends on WM_CLOSE or after 60 seconds, so it never outlives a test run by long.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

HWND g_main = nullptr;

void AppendLog(const std::wstring& line) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"PINNACOVE_REVEAL_HELPER_LOG", path, MAX_PATH)) return;
    FILE* file = _wfopen(path, L"ab");
    if (!file) return;
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::fprintf(file, "%s\n", utf8.c_str());
    std::fclose(file);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 0x8001 && lParam == WM_LBUTTONUP && GetWindowLongPtrW(window, GWLP_USERDATA) == 1) {
        ShowWindow(g_main, SW_SHOWNORMAL);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

BOOL CALLBACK ListWindow(HWND window, LPARAM) {
    wchar_t title[256];
    if (!IsWindowVisible(window) || GetWindowTextW(window, title, 256) <= 0) return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t image[1024] = L"";
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
        DWORD length = 1024;
        if (!QueryFullProcessImageNameW(process, 0, image, &length)) image[0] = 0;
        CloseHandle(process);
    }
    AppendLog(L"window " + std::wstring(image) + L"\t" + title);
    return TRUE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring mode;
    std::wstring host;
    int windows = 1;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--record" && i + 1 < argc) {
            AppendLog(L"record " + std::wstring(argv[i + 1]));
            return 0;
        }
        if (arg == L"--list-windows") {
            EnumWindows(ListWindow, 0);
            return 0;
        }
        if (arg == L"--minimized" || arg == L"--hidden") mode = arg;
        if (arg == L"--electron-host" || arg == L"--dead-host") host = arg;
        if (arg == L"--windows" && i + 1 < argc) windows = _wtoi(argv[i + 1]);
    }

    WNDCLASSW mainClass{};
    mainClass.lpfnWndProc = MainProc;
    mainClass.hInstance = instance;
    mainClass.lpszClassName = L"PinnacoveRevealHelper";
    RegisterClassW(&mainClass);
    g_main = CreateWindowExW(0, L"PinnacoveRevealHelper", L"Pinnacove Reveal Helper", WS_OVERLAPPEDWINDOW, 100, 100,
                             300, 200, nullptr, nullptr, instance, nullptr);
    // Shown first, then minimised: Wine keeps the minimised size as the normal position of a
    // window that starts minimised.
    if (mode != L"--hidden") ShowWindow(g_main, SW_SHOWNORMAL);
    if (mode == L"--minimized") ShowWindow(g_main, SW_MINIMIZE);

    for (int i = 1; i < windows; ++i) {
        HWND extra = CreateWindowExW(0, L"PinnacoveRevealHelper", L"Pinnacove Reveal Helper", WS_OVERLAPPEDWINDOW,
                                     120 + i, 120 + i, 200, 150, nullptr, nullptr, instance, nullptr);
        ShowWindow(extra, SW_SHOWNOACTIVATE);
    }
    if (!host.empty()) {
        WNDCLASSW hostClass{};
        hostClass.lpfnWndProc = HostProc;
        hostClass.hInstance = instance;
        hostClass.lpszClassName = L"Electron_NotifyIconHostWindow";
        RegisterClassW(&hostClass);
        HWND hostWindow = CreateWindowExW(0, L"Electron_NotifyIconHostWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, instance, nullptr);
        SetWindowLongPtrW(hostWindow, GWLP_USERDATA, host == L"--electron-host" ? 1 : 0);
    }
    // Logged once the windows exist, so a test that saw the line finds them.
    AppendLog(GetConsoleWindow() ? L"start console" : L"start");
    SetTimer(nullptr, 0, 60000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
