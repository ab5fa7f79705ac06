#pragma once
// WindowPlatform: the few native calls the shell makes on window handles itself (raising a
// window into the foreground, the foreground lock time-out, frame attributes of the desktop
// compositor). The Win32 implementation is a thin pass-through; tests put a fake in its
// place. Handles are opaque (an HWND on Windows) and are looked up again for every use.
// Calls are made on the main thread, except ForegroundWindow (any thread).
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace pinnacove::window {

class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;

    virtual bool SetForegroundWindow(void* window) = 0;
    virtual void* ForegroundWindow() = 0;
    // Nothing when the setting cannot be read.
    virtual std::optional<std::uint32_t> ForegroundLockTimeout() = 0;
    // For this session only: neither written to the user profile nor broadcast.
    virtual bool SetForegroundLockTimeout(std::uint32_t milliseconds) = 0;

    // Top of the z-order without moving, sizing or (de)activating anything else.
    virtual bool MoveToTop(void* window) = 0;
    virtual bool BringWindowToTop(void* window) = 0;
    virtual bool SetActiveWindow(void* window) = 0;
    virtual bool SetFocus(void* window) = 0;

    // Sets a 4-byte compositor attribute; the error is the system's text for the failure.
    virtual Status SetFrameAttribute(void* window, std::uint32_t attribute, std::uint32_t value) = 0;
};

// Compositor attributes and values used on every window.
inline constexpr std::uint32_t kUseImmersiveDarkMode = 20;
inline constexpr std::uint32_t kWindowCornerPreference = 33;
inline constexpr std::uint32_t kBorderColor = 34;
inline constexpr std::uint32_t kCornerDoNotRound = 1;
inline constexpr std::uint32_t kColorNone = 0xFFFFFFFE;

// The process's platform: Win32 on Windows; elsewhere one that refuses everything (there
// are no native windows to act on).
WindowPlatform& SystemWindowPlatform();

}  // namespace pinnacove::window
