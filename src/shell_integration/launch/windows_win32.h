#pragma once
// The Win32 desktop of the window search, for the system and for tests under Wine that replace
// one call (the icon rectangle, which Wine does not give). Windows only.
#include "shell_integration/launch/running_app.h"

namespace pinnacove::launch {

class Win32Windows : public WindowSystem {
public:
    void EnumTopLevelWindows(const std::function<void(WindowHandle)>& visit) override;
    std::vector<WindowHandle> TopLevelWindowOrder() override;
    std::optional<std::vector<ProcessThreads>> ListProcesses() override;
    std::vector<WindowHandle> ThreadWindows(std::uint32_t threadId) override;
    WindowHandle NextMessageOnlyWindow(WindowHandle after) override;
    std::uint32_t ProcessId(WindowHandle window) override;
    std::optional<std::string> ProcessImagePath(std::uint32_t processId) override;
    int TitleLength(WindowHandle window) override;
    bool HasOwner(WindowHandle window) override;
    std::uint32_t Style(WindowHandle window) override;
    std::uint32_t ExtendedStyle(WindowHandle window) override;
    std::optional<ScreenRect> NormalRect(WindowHandle window) override;
    std::string ClassName(WindowHandle window) override;
    bool IsVisible(WindowHandle window) override;
    bool IsMinimized(WindowHandle window) override;
    std::optional<ScreenRect> IconRect(WindowHandle host, std::uint32_t id) override;
};

}  // namespace pinnacove::launch
