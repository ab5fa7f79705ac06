#pragma once
// Launch-at-logon commands of the settings page: synchronous, on the main thread. The Run
// value and the settings store come from the registered LaunchOnStartupHost, so tests can
// put a fake registry behind the same commands.
#include <functional>
#include <memory>

#include "app_shell/startup/launch_on_startup.h"
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

// Registered once by the builder: the Run value (none where there is no registry) and how
// to reach the executable path, the settings store and standard error.
struct LaunchOnStartupHost {
    std::unique_ptr<startup::RunKey> runKey;
    std::function<Result<std::string>()> executablePath;
    std::function<Result<std::shared_ptr<settings::SettingsFile>>(const framework::AppHandle&)> openSettings;
    std::function<void(const std::string&)> warn;

    // Nothing when there is no Run value to keep in step.
    std::optional<startup::LaunchOnStartup> For(const framework::AppHandle& app) const;
};

void GetLaunchOnStartupEnabled(const framework::AppHandle& app, framework::InvokeRequest& request,
                               framework::Responder& responder);
void UpdateLaunchOnStartupEnabled(const framework::AppHandle& app, framework::InvokeRequest& request,
                                  framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable StartupCommands();

}  // namespace pinnacove::commands
