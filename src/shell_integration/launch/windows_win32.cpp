// The desktop as the window search sees it: EnumWindows, window facts, process images and
// Shell_NotifyIconGetRect.
#include <windows.h>

#include <shellapi.h>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "shell_integration/launch/windows_win32.h"

namespace pinnacove::launch {

namespace {

HWND Hwnd(WindowHandle window) {
    return static_cast<HWND>(window);
}

static_assert(sizeof(NOTIFYICONIDENTIFIER) == 40);
static_assert(sizeof(WINDOWPLACEMENT) == 44);

}  // namespace

void Win32Windows::EnumTopLevelWindows(const std::function<void(WindowHandle)>& visit) {
    // A failure of EnumWindows leaves the windows seen until then.
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            (*reinterpret_cast<const std::function<void(WindowHandle)>*>(context))(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visit));
}
WindowHandle Win32Windows::NextMessageOnlyWindow(WindowHandle after) {
    return FindWindowExW(HWND_MESSAGE, Hwnd(after), nullptr, nullptr);
}
std::uint32_t Win32Windows::ProcessId(WindowHandle window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(Hwnd(window), &processId);
    return processId;
}
std::optional<std::string> Win32Windows::ProcessImagePath(std::uint32_t processId) {
    const win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return std::nullopt;
    wchar_t buffer[1024];
    DWORD length = 1024;
    if (!QueryFullProcessImageNameW(process.Get(), 0, buffer, &length)) return std::nullopt;
    return WideToUtf8(std::wstring_view(buffer, length));
}
int Win32Windows::TitleLength(WindowHandle window) {
    // InternalGetWindowText reads the title the system keeps; GetWindowTextLengthW sends
    // WM_GETTEXTLENGTH to the owning thread, which for another process is a cross-process
    // round trip per window and blocks while that process does not answer.
    wchar_t title[2];
    return InternalGetWindowText(Hwnd(window), title, 2);
}
bool Win32Windows::HasOwner(WindowHandle window) {
    return GetWindow(Hwnd(window), GW_OWNER) != nullptr;
}
std::uint32_t Win32Windows::Style(WindowHandle window) {
    return static_cast<std::uint32_t>(GetWindowLongPtrW(Hwnd(window), GWL_STYLE));
}
std::uint32_t Win32Windows::ExtendedStyle(WindowHandle window) {
    return static_cast<std::uint32_t>(GetWindowLongPtrW(Hwnd(window), GWL_EXSTYLE));
}
std::optional<ScreenRect> Win32Windows::NormalRect(WindowHandle window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(Hwnd(window), &placement)) return std::nullopt;
    const RECT& r = placement.rcNormalPosition;
    return ScreenRect{r.left, r.top, r.right, r.bottom};
}
std::string Win32Windows::ClassName(WindowHandle window) {
    wchar_t buffer[256];
    const int length = GetClassNameW(Hwnd(window), buffer, 256);
    return length > 0 ? WideToUtf8(std::wstring_view(buffer, length)) : std::string();
}
bool Win32Windows::IsVisible(WindowHandle window) {
    return IsWindowVisible(Hwnd(window)) != FALSE;
}
bool Win32Windows::IsMinimized(WindowHandle window) {
    return IsIconic(Hwnd(window)) != FALSE;
}
std::optional<ScreenRect> Win32Windows::IconRect(WindowHandle host, std::uint32_t id) {
    NOTIFYICONIDENTIFIER identifier{};
    identifier.cbSize = sizeof(identifier);
    identifier.hWnd = Hwnd(host);
    identifier.uID = id;
    RECT rect{};
    if (FAILED(Shell_NotifyIconGetRect(&identifier, &rect))) return std::nullopt;
    return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

WindowSystem& SystemWindows() {
    static Win32Windows windows;
    return windows;
}

}  // namespace pinnacove::launch
