// The desktop as the window search sees it: EnumWindows, window facts, process images, the
// process snapshot and Shell_NotifyIconGetRect.
#include <windows.h>

#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <memory>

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
// The snapshot's layout: each process record is followed by its thread records.
static_assert(sizeof(SYSTEM_PROCESS_INFORMATION) == 0x100);
static_assert(sizeof(SYSTEM_THREAD_INFORMATION) == 0x50);

constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(window);
    return TRUE;
}

std::uint32_t ClientIdValue(HANDLE id) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id));
}

// The process records of one SystemProcessInformation snapshot, every offset and name checked
// against the bytes the system wrote.
std::vector<ProcessThreads> ParseProcesses(const std::byte* data, std::size_t size) {
    std::vector<ProcessThreads> processes;
    std::size_t offset = 0;
    while (offset <= size && size - offset >= sizeof(SYSTEM_PROCESS_INFORMATION)) {
        const auto* record = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(data + offset);
        ProcessThreads process;
        process.process_id = ClientIdValue(record->UniqueProcessId);
        const auto* name = reinterpret_cast<const std::byte*>(record->ImageName.Buffer);
        const std::size_t nameBytes = record->ImageName.Length;
        if (name && name >= data && name <= data + size && nameBytes <= std::size_t(data + size - name))
            process.image_name = WideToUtf8(std::wstring_view(record->ImageName.Buffer, nameBytes / sizeof(wchar_t)));
        const std::size_t threadsAt = offset + sizeof(SYSTEM_PROCESS_INFORMATION);
        const std::size_t threadCount = record->NumberOfThreads;
        if (threadCount <= (size - threadsAt) / sizeof(SYSTEM_THREAD_INFORMATION)) {
            const auto* threads = reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(data + threadsAt);
            for (std::size_t i = 0; i < threadCount; ++i)
                process.thread_ids.push_back(ClientIdValue(threads[i].ClientId.UniqueThread));
        }
        processes.push_back(std::move(process));
        if (record->NextEntryOffset == 0) break;
        offset += record->NextEntryOffset;
    }
    return processes;
}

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
std::vector<WindowHandle> Win32Windows::TopLevelWindowOrder() {
    // The list of EnumWindows in its order, without its cost under Wine: Wine's EnumWindows asks
    // the server whether each window still exists before calling back, one round trip per
    // window of the desktop (7 ms for 230 windows), where this takes one for the whole list.
    std::vector<WindowHandle> order;
    EnumDesktopWindows(nullptr, CollectWindow, reinterpret_cast<LPARAM>(&order));
    return order;
}
std::optional<std::vector<ProcessThreads>> Win32Windows::ListProcesses() {
    // SystemProcessInformation gives every process with its threads in one call; the Tool Help
    // snapshot reads the same and then, under Wine, maps its section again for every entry.
    ULONG size = 256 * 1024;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::unique_ptr<std::byte[]> buffer(new std::byte[size]);
        ULONG needed = 0;
        const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, buffer.get(), size, &needed);
        if (status == kInfoLengthMismatch) {
            // Processes may start between the calls: room for some more.
            size = std::max<ULONG>(needed + 64 * 1024, size * 2);
            continue;
        }
        if (status < 0) return std::nullopt;
        return ParseProcesses(buffer.get(), std::min<std::size_t>(needed ? needed : size, size));
    }
    return std::nullopt;
}
std::vector<WindowHandle> Win32Windows::ThreadWindows(std::uint32_t threadId) {
    std::vector<WindowHandle> windows;
    EnumThreadWindows(threadId, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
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
