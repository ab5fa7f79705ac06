#pragma once
// Finding the user's Everything installation through the uninstall entries of the registry and
// the usual program folders, and starting its engine. The registry, the file system, the
// environment and process creation sit behind InstallSystem, so the rules run natively over a
// fake; Windows has the real one. Blocking; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::search {

// The three uninstall roots, in the order they are searched.
enum class UninstallRoot { kCurrentUser, kLocalMachine, kLocalMachineWow6432 };

// The string values of one uninstall entry as stored; a value that is missing or not text is
// absent.
struct UninstallEntry {
    std::optional<std::string> displayName;
    std::optional<std::string> installLocation;
    std::optional<std::string> displayIcon;
    std::optional<std::string> displayVersion;
};

class InstallSystem {
public:
    virtual ~InstallSystem() = default;
    // Subkey names in registry order (unreadable names left out); nothing when the root
    // cannot be opened for reading.
    virtual std::optional<std::vector<std::string>> UninstallSubkeys(UninstallRoot root) = 0;
    // Nothing when the subkey cannot be opened for reading.
    virtual std::optional<UninstallEntry> ReadUninstallEntry(UninstallRoot root, const std::string& subkey) = 0;
    // The file system gives metadata for the path (a file or a folder).
    virtual bool Exists(const std::string& path) = 0;
    // A set variable with a well-formed Unicode value.
    virtual std::optional<std::string> Environment(std::string_view name) = 0;
    // Starts `exe` with `arguments` in `workingDir`, standard handles connected to nothing, no
    // wait; the process handles are closed at once. The failure is the system's description.
    virtual Status Spawn(const std::string& exe, const std::vector<std::string>& arguments,
                         const std::string& workingDir) = 0;
};

// The system's own: Win32 on Windows; elsewhere one that finds no registry and starts nothing.
InstallSystem& SystemInstallSystem();

struct EverythingInstall {
    std::string exePath;
    std::optional<std::string> version;  // DisplayVersion as stored

    bool operator==(const EverythingInstall&) const = default;
};

// "everything" or "everything <anything>" after trimming and folding A to Z.
bool IsEverythingDisplayName(std::string_view displayName);

std::vector<std::string> DefaultEverythingPaths(InstallSystem& system);
std::optional<EverythingInstall> FindInstalledEverything(InstallSystem& system);
Status StartInstalledEverything(InstallSystem& system, const std::string& exePath);

}  // namespace pinnacove::search
