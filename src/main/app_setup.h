#pragma once
// The program's start-up hook and its exit path: what runs once the main loop is ready, in
// order, and what runs when the loop ends. What they read of the process (its folder, its
// arguments, the marker file, the warning stream) comes in a StartupEnvironment, so that tests
// run the same steps against their own.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_shell/state/launchpad_actions.h"
#include "framework/app.h"

namespace pinnacove::program {

struct StartupEnvironment {
    std::optional<std::filesystem::path> executableFolder;
    std::vector<std::string> arguments;
    std::function<bool(const std::filesystem::path& marker)> takeMarker;
    // Receives each "Warning: ..." line.
    std::function<void(const std::string&)> warn;
    // Starts the delayed update check; called by the set-up and by the launchpad's ready
    // report, and acting only on the first call in the process.
    std::function<void(const framework::AppHandle&)> startUpdateCheck;
};

// The running process: the executable's folder, the command line, the real marker file,
// standard error and the updater's start-up check.
StartupEnvironment ProcessStartupEnvironment();

// The start-up steps, in order. Only building the tray can fail start-up; then no later step
// runs, and no launchpad window exists.
Status SetupApp(const framework::AppHandle& app, const StartupEnvironment& env);

// Sees every loop event after the framework; acts only on exit, and never prevents it: the
// search runtime is stopped, the tray released and the window hooks let go.
void OnRunEvent(const framework::AppHandle& app, const framework::RunEvent& event);

// What the tray and the launchpad shortcut ask of the launchpad window, with the search
// runtime's stop.
launchpad_actions::LaunchpadActions ShellLaunchpadActions(
    std::function<void(const framework::AppHandle&)> shutdownSearchRuntime);

}  // namespace pinnacove::program
