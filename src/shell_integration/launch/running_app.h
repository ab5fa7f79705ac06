#pragma once
// Which top-level window, and which notification-area icon, belong to the running process of a
// given executable. The search itself is portable; it sees the desktop only through
// WindowSystem (Win32 on Windows, fakes in tests). One search lives for one call and keeps
// nothing afterwards; it runs on the calling thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinnacove::launch {

// An HWND, opaque outside the Win32 side.
using WindowHandle = void*;

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

// One process of a snapshot of the system's processes.
struct ProcessThreads {
    std::uint32_t process_id = 0;
    // The file name of the process image as the snapshot lists it ("Tool.exe"), not normalised.
    std::string image_name;
    std::vector<std::uint32_t> thread_ids;
};

// The window and process facts a search reads. Every call is one system call (or close to it);
// failures answer "no" (nullopt, 0, false, empty).
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Calls `visit` for every top-level window in EnumWindows order.
    virtual void EnumTopLevelWindows(const std::function<void(WindowHandle)>& visit) = 0;
    // The top-level windows in EnumWindows order, taken as one list. It may also hold windows
    // that are not top-level (Wine lists the message-only windows after the others); only the
    // order is used, never the membership.
    virtual std::vector<WindowHandle> TopLevelWindowOrder() = 0;
    // Every process with its threads, from one snapshot; nullopt when none can be taken.
    virtual std::optional<std::vector<ProcessThreads>> ListProcesses() = 0;
    // The top-level windows created by one thread (EnumThreadWindows), in any order.
    virtual std::vector<WindowHandle> ThreadWindows(std::uint32_t threadId) = 0;
    // The message-only window after `after` (from the first when null); null at the end.
    virtual WindowHandle NextMessageOnlyWindow(WindowHandle after) = 0;
    virtual std::uint32_t ProcessId(WindowHandle window) = 0;
    // The full image path of the process, as the system gives it.
    virtual std::optional<std::string> ProcessImagePath(std::uint32_t processId) = 0;
    virtual int TitleLength(WindowHandle window) = 0;
    virtual bool HasOwner(WindowHandle window) = 0;
    // A top-level window's WS_VISIBLE bit is IsWindowVisible (its parent, the desktop, is always
    // visible) and its WS_MINIMIZE bit is IsIconic; the search reads both from here.
    virtual std::uint32_t Style(WindowHandle window) = 0;
    virtual std::uint32_t ExtendedStyle(WindowHandle window) = 0;
    // The normal-position rectangle of GetWindowPlacement.
    virtual std::optional<ScreenRect> NormalRect(WindowHandle window) = 0;
    virtual std::string ClassName(WindowHandle window) = 0;
    virtual bool IsVisible(WindowHandle window) = 0;
    virtual bool IsMinimized(WindowHandle window) = 0;
    // Shell_NotifyIconGetRect for the icon `id` of `host`.
    virtual std::optional<ScreenRect> IconRect(WindowHandle host, std::uint32_t id) = 0;
};

// The desktop of this process (Win32 on Windows; natively a desktop with no windows).
WindowSystem& SystemWindows();

struct AppWindowCandidate {
    WindowHandle hwnd = nullptr;
    std::uint64_t area = 0;
    bool visible = false;
    bool minimized = false;
    bool eligible = false;
};

inline constexpr std::uint32_t kTrayCallbackMessage = 0x8001;  // WM_APP + 1

struct TrayIconRef {
    std::string stem;
    bool electron_host = false;
    std::uint32_t callback_message = kTrayCallbackMessage;
    WindowHandle host_window = nullptr;
    std::uint32_t icon_id = 0;
};

struct AppWindows {
    std::optional<TrayIconRef> tray_icon;
    AppWindowCandidate window;
};

// Trimmed, "/" turned into "\", lower-cased with full Unicode case mapping: the one form in
// which executables are compared and remembered.
std::string NormalizeExePath(std::string_view path);
// The lower-cased file stem of a path ("c:\apps\tool.exe" -> "tool").
std::string ExeStem(std::string_view path);

std::optional<AppWindows> FindAppWindows(WindowSystem& windows, const std::string& exePath, bool probeTray);
// A chosen window that is visible and not minimised (no tray probing).
bool HasShownAppWindow(WindowSystem& windows, const std::string& exePath);

}  // namespace pinnacove::launch
