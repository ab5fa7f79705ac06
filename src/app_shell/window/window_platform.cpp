#include "app_shell/window/window_platform.h"

namespace pinnacove::window {

#ifndef _WIN32
namespace {

// Builds without native windows: nothing is ever in the foreground and every call fails.
class NoWindowPlatform final : public WindowPlatform {
public:
    bool SetForegroundWindow(void*) override { return false; }
    void* ForegroundWindow() override { return nullptr; }
    std::optional<std::uint32_t> ForegroundLockTimeout() override { return std::nullopt; }
    bool SetForegroundLockTimeout(std::uint32_t) override { return false; }
    bool MoveToTop(void*) override { return false; }
    bool BringWindowToTop(void*) override { return false; }
    bool SetActiveWindow(void*) override { return false; }
    bool SetFocus(void*) override { return false; }
    Status SetFrameAttribute(void*, std::uint32_t, std::uint32_t) override {
        return Err("native window attributes are not available on this system");
    }
};

}  // namespace

WindowPlatform& SystemWindowPlatform() {
    static NoWindowPlatform platform;
    return platform;
}
#endif

}  // namespace pinnacove::window
