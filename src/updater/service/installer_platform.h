#pragma once
// Where a downloaded installer lives until it runs. Each download gets a new folder with a
// random name under the user's temporary folder, created exclusively, and a file in it that
// must not exist yet. Once the download has ended the file is held: reopened for reading with
// a share mode that denies writing and deleting, and the signature is checked on the bytes of
// that held file; only the held file is started. Dropping a download that was not started
// deletes the file and its folder.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::updater {

class InstallerDownload {
public:
    virtual ~InstallerDownload() = default;
    virtual Status Write(std::string_view bytes) = 0;
    // Ends the writing and holds the file.
    virtual Status Hold() = 0;
    // Reads the held file from its start, in pieces.
    virtual Status ReadHeld(const std::function<void(std::string_view)>& onBytes) = 0;
    // Starts the held file with `arguments`; the file stays behind for the installer.
    virtual Status Launch(const std::vector<std::string>& arguments) = 0;
    virtual std::string PathText() const = 0;
};

class InstallerPlatform {
public:
    virtual ~InstallerPlatform() = default;
    virtual Result<std::unique_ptr<InstallerDownload>> CreateDownload(const std::string& fileName) = 0;
};

// The files of this system: Win32 files and CreateProcessW on Windows; elsewhere plain files,
// started by `launch` (installing exists on Windows only, so other systems need one given).
using PortableLauncher = std::function<Status(const std::string& path, const std::vector<std::string>& arguments)>;
std::shared_ptr<InstallerPlatform> CreateSystemInstallerPlatform(PortableLauncher launch = {});

}  // namespace pinnacove::updater
