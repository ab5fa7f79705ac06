#include <windows.h>
#include <dwmapi.h>

#include <string>

#include <cstdio>

#include "app_shell/window/window_platform.h"
#include "base/win32/system_error.h"

namespace pinnacove::window {
namespace {

HWND Hwnd(void* window) {
    return static_cast<HWND>(window);
}

std::string SystemText(HRESULT code) {
    std::string text = win32::SystemMessage(static_cast<DWORD>(code));
    if (!text.empty()) return text;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return std::string("error ") + hex;
}

class Win32WindowPlatform final : public WindowPlatform {
public:
    bool SetForegroundWindow(void* window) override { return ::SetForegroundWindow(Hwnd(window)) != FALSE; }
    void* ForegroundWindow() override { return ::GetForegroundWindow(); }

    std::optional<std::uint32_t> ForegroundLockTimeout() override {
        DWORD value = 0;
        if (!SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &value, 0)) return std::nullopt;
        return value;
    }
    bool SetForegroundLockTimeout(std::uint32_t milliseconds) override {
        // The new value travels in the pointer argument itself; flags 0 keep the change out
        // of the user profile and unannounced.
        return SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                     reinterpret_cast<PVOID>(static_cast<UINT_PTR>(milliseconds)), 0) != FALSE;
    }

    bool MoveToTop(void* window) override {
        return ::SetWindowPos(Hwnd(window), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) != FALSE;
    }
    bool BringWindowToTop(void* window) override { return ::BringWindowToTop(Hwnd(window)) != FALSE; }
    bool SetActiveWindow(void* window) override { return ::SetActiveWindow(Hwnd(window)) != nullptr; }
    bool SetFocus(void* window) override { return ::SetFocus(Hwnd(window)) != nullptr; }

    Status SetFrameAttribute(void* window, std::uint32_t attribute, std::uint32_t value) override {
        const DWORD data = value;
        const HRESULT result = DwmSetWindowAttribute(Hwnd(window), attribute, &data, sizeof data);
        if (FAILED(result)) return Err(SystemText(result));
        return {};
    }
};

}  // namespace

WindowPlatform& SystemWindowPlatform() {
    static Win32WindowPlatform platform;
    return platform;
}

}  // namespace pinnacove::window
