// Natively there is no shell to click: UI Automation cannot be created, so every click fails.
#include "shell_integration/launch/tray_icon_click.h"

namespace pinnacove::launch {

namespace {

class NoTrayPlatform final : public TrayPlatform {
public:
    bool EnterPerMonitorDpi() override { return false; }
    void RestoreDpi() override {}
    std::int32_t CoInitialize() override { return kComChangedMode; }
    void CoUninitialize() override {}
    std::unique_ptr<UiAutomation> CreateAutomation() override { return nullptr; }
    std::optional<ScreenRect> IconRect(const TrayIconRef&) override { return std::nullopt; }
    WindowHandle FindWindowByClass(const char*) override { return nullptr; }
    std::optional<ScreenPoint> CursorPos() override { return std::nullopt; }
    VirtualScreen Screen() override { return {}; }
    std::uint32_t SendMouseInputs(const std::array<MouseInputRecord, 6>&) override { return 0; }
};

}  // namespace

TrayPlatform& SystemTrayPlatform() {
    static NoTrayPlatform platform;
    return platform;
}

}  // namespace pinnacove::launch
