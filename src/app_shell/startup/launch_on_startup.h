#pragma once
// Launch at logon: the per-user Run value "Pinnacove" (the quoted executable path, a blank,
// "--hidden") kept in step with "launchOnStartup" in settings.json. At start-up the stored
// choice wins and is applied to the registry; when the settings page reads the state the
// registry wins and the store follows. Runs on the main thread; keeps no state between calls.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_shell/settings/settings_file.h"
#include "base/result.h"

namespace pinnacove::startup {

// The Run value. Implementations word their failures as the user sees them.
class RunKey {
public:
    virtual ~RunKey() = default;
    // The value's text, nothing when it does not exist.
    virtual Result<std::optional<std::string>> Read() = 0;
    virtual Status Write(const std::string& data) = 0;
    // A value that does not exist counts as removed.
    virtual Status Remove() = 0;
};

struct LaunchOnStartupEnvironment {
    RunKey* runKey = nullptr;
    // Full path of the running executable.
    std::function<Result<std::string>()> executablePath;
    std::function<Result<std::shared_ptr<settings::SettingsFile>>()> openSettings;
    // Receives each "Warning: ..." line (standard error in the program).
    std::function<void(const std::string&)> warn;
};

class LaunchOnStartup {
public:
    explicit LaunchOnStartup(LaunchOnStartupEnvironment env) : m_env(std::move(env)) {}

    // Start-up step: never fails; problems become warnings.
    void Sync();
    // The registry decides; the store is brought in line.
    Result<bool> GetEnabled();
    // Changes both; the registry change is undone when the store cannot follow.
    Result<bool> UpdateEnabled(bool enabled);

    Result<std::string> CommandLine();

private:
    std::optional<bool> ReadStored();
    Status Persist(bool enabled);
    Status Apply(bool enabled);

    LaunchOnStartupEnvironment m_env;
};

// Whether the launchpad shows at this start: a ".show_on_launch" marker beside the
// executable (deleted when found) says yes; otherwise an argument exactly "--hidden" says no.
bool ShouldShowOnLaunch(const std::optional<std::filesystem::path>& executableFolder,
                        const std::vector<std::string>& arguments,
                        const std::function<bool(const std::filesystem::path& marker)>& takeMarker);

// The marker test of the program: the entry's metadata can be read; then it is deleted
// (a failed delete is ignored).
bool TakeMarkerFile(const std::filesystem::path& marker);

// The Run value of the current user, through the registry.
std::unique_ptr<RunKey> CreateSystemRunKey();

}  // namespace pinnacove::startup
