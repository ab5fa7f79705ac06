#pragma once
// Process-wide hooks through which other parts of the program plug into the windows of the
// shell. Each setter replaces the previous value; set them during start-up, before the
// windows are created. Callable from any thread.
#include <cstdint>
#include <functional>

#include "app_shell/window/shell_context.h"

namespace pinnacove::window {

// The window icons (logo frames, taskbar icons, scale changes).
void SetWindowIconHooks(WindowIconHooks hooks);
// Installs native file drops on the launchpad when it is created.
void SetDropTargetInstaller(std::function<Status(framework::WindowManager&, const std::string& label)> installer);
// Starts the delayed update check. Called when the launchpad's page reports that it is
// ready; the check itself makes sure that it runs at most once per process. Until an
// updater sets it, nothing happens.
void SetDelayedUpdateCheckStarter(std::function<void(const framework::AppHandle&)> starter);

// The tray (or anything else) hears when the launchpad may have been shown or hidden, or
// gained the focus; listeners run on the thread that made the change, usually the main
// thread. Returns an id for RemoveLaunchpadVisibilityListener.
std::uint64_t AddLaunchpadVisibilityListener(std::function<void()> listener);
void RemoveLaunchpadVisibilityListener(std::uint64_t id);

namespace detail {
WindowIconHooks IconHooks();
std::function<Status(framework::WindowManager&, const std::string&)> DropTargetInstaller();
std::function<void(const framework::AppHandle&)> UpdateCheckStarter();
void NotifyVisibilityListeners();
}  // namespace detail

}  // namespace pinnacove::window
