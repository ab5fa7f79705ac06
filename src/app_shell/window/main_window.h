#pragma once
// The launchpad and settings window operations that the tray menu, the global shortcut and
// the second-instance hand-over use, by application handle. Call them on the main thread;
// from another thread each one is posted to the main thread and returns at once (the
// queries then answer from the main thread, waiting for it).
#include <cstdint>
#include <functional>

#include "base/result.h"
#include "framework/app.h"

namespace pinnacove::window {

// The one activation of the launchpad (tray click, shortcut, second start): ignored within
// 300 ms of the last accepted one; creates a missing window; shows it now or once its page
// has reported ready.
void ActivateLaunchpad(const framework::AppHandle& app);
// Hides the launchpad and ends any activation.
void HideLaunchpad(const framework::AppHandle& app);
// Hides a visible launchpad, else activates it (the global shortcut and the tray item).
void ToggleLaunchpad(const framework::AppHandle& app);
// Whether the launchpad exists and is visible.
bool IsLaunchpadVisible(const framework::AppHandle& app);
// Creates the settings window (no return to the launchpad, the first tab) or finds the open
// one, and brings it forward; the launchpad hides unless it is persistent.
Status OpenSettingsWindow(const framework::AppHandle& app);

// Start-up: the launchpad window, created hidden.
void CreateLaunchpadWindow(const framework::AppHandle& app);

// Other parts of the shell and the shell integration.
void ApplyLaunchpadFlags(const framework::AppHandle& app);
// Raises `window` (an HWND on Windows) into the foreground; true when it is there afterwards.
bool ForceForegroundWindow(void* window);

}  // namespace pinnacove::window
