// Natively there is no desktop to search: no windows, so nothing is ever running.
#include "shell_integration/launch/running_app.h"

namespace pinnacove::launch {

namespace {

// Gives each query the answer of an empty desktop, so code written against WindowSystem runs
// unchanged and finds nothing. It keeps no state.
class NoWindows final : public WindowSystem {
public:
    void EnumTopLevelWindows(const std::function<void(WindowHandle)>&) override {}
    std::vector<WindowHandle> TopLevelWindowOrder() override { return {}; }
    // An engaged but empty list says that the snapshot worked and held no process; nullopt is what
    // the Windows implementation returns when the snapshot fails.
    std::optional<std::vector<ProcessThreads>> ListProcesses() override { return std::vector<ProcessThreads>{}; }
    std::vector<WindowHandle> ThreadWindows(std::uint32_t) override { return {}; }
    // Null ends a walk over message-only windows at its first step.
    WindowHandle NextMessageOnlyWindow(WindowHandle) override { return nullptr; }
    std::uint32_t ProcessId(WindowHandle) override { return 0; }
    std::optional<std::string> ProcessImagePath(std::uint32_t) override { return std::nullopt; }
    int TitleLength(WindowHandle) override { return 0; }
    bool HasOwner(WindowHandle) override { return false; }
    std::uint32_t Style(WindowHandle) override { return 0; }
    std::uint32_t ExtendedStyle(WindowHandle) override { return 0; }
    std::optional<ScreenRect> NormalRect(WindowHandle) override { return std::nullopt; }
    std::string ClassName(WindowHandle) override { return {}; }
    bool IsVisible(WindowHandle) override { return false; }
    bool IsMinimized(WindowHandle) override { return false; }
    std::optional<ScreenRect> IconRect(WindowHandle, std::uint32_t) override { return std::nullopt; }
};

}  // namespace

// Windows builds define the same function in windows_win32.cpp, so a program links just one of the
// two. The object is created on the first call and shared by all callers.
WindowSystem& SystemWindows() {
    static NoWindows windows;
    return windows;
}

}  // namespace pinnacove::launch
