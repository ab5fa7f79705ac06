#pragma once
// The launchpad window ("main"): created hidden, shown only once its page has reported that
// it is ready, activated with a debounce and a short hide suppression, pushed into the
// foreground by a watchdog after each show, hidden when it loses the focus unless the user
// made it an ordinary (persistent) window. Also the launchpad commands that change its mode,
// style, persistence and always-on-top wish, and the frame treatment every window gets.
// Window operations run on the main thread; the watchdog runs on a thread of its own per
// show and only posts its raising to the main thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app_shell/window/shell_context.h"
#include "base/result.h"

namespace pinnacove::window {

inline constexpr char kMainLabel[] = "main";
inline constexpr char kLaunchpadShownEvent[] = "launchpad:shown";
inline constexpr char kWindowPersistentChangedEvent[] = "pinnacove://window-persistent-changed";

inline constexpr std::chrono::milliseconds kActivationDebounce{300};
inline constexpr std::chrono::milliseconds kHideSuppression{1200};
inline constexpr std::chrono::milliseconds kWatchdogPeriod{40};
// A window mode's requested size plus this margin on each axis.
inline constexpr double kWindowModeMargin = 32;

// Creation and visibility.
void CreateMainWindow(const ShellContext& shell);
void ShowMainWindow(const ShellContext& shell);
void HideMainWindow(const ShellContext& shell);
void ActivateMainWindow(const ShellContext& shell);
void NotifyMainWindowReady(const ShellContext& shell);
void ToggleMainWindow(const ShellContext& shell);
bool IsMainWindowVisible(const ShellContext& shell);
void ApplyMainWindowFlags(const ShellContext& shell);
void RunActivationWatchdog(const ShellContext& shell);
void OnMainWindowFocusChanged(const ShellContext& shell, const framework::WindowEvent& event);

// Raises, activates and focuses any window; "Failed to resolve window HWND: <error>" when
// its native handle cannot be had.
Status BringWindowToFront(const ShellContext& shell, const std::string& label);
// True when `window` is the foreground window afterwards. Lifts the foreground lock
// time-out for the one attempt when the first one is refused.
bool ForceForegroundWindow(WindowPlatform& platform, void* window);

// Frame treatment by the desktop compositor.
void ApplyMainWindowFrame(const ShellContext& shell);
Status SetSquareWindowCorners(const ShellContext& shell, const std::string& label);
Status RemoveNativeWindowBorder(const ShellContext& shell, const std::string& label);

// Launchpad commands.
Status ActivateWindow(const ShellContext& shell, const std::string& label);
void SetWindowMode(const ShellContext& shell, const std::string& mode, std::optional<std::uint32_t> width,
                   std::optional<std::uint32_t> height);
void ApplyWindowStyle(const ShellContext& shell);
Result<bool> SyncWindowPersistentState(const ShellContext& shell, bool enabled);
bool MainWindowAlwaysOnTop(const ShellContext& shell);
bool SetMainWindowAlwaysOnTop(const ShellContext& shell, bool enabled);

}  // namespace pinnacove::window
