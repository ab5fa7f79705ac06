// Plain files for systems other than Windows (the native tests): POSIX exclusive creation, and
// holding as a read-only descriptor. Starting is the launcher's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/random.h"
#include "updater/service/installer_platform.h"

namespace pinnacove::updater {
namespace {

// Callers hand over errno as a value, so the calls made while building the text cannot change
// which error is reported.
std::string Cause(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Owns the folder, the file in it and one descriptor, which is write-only until Hold and read-only
// after it. The destructor reads m_launched to decide whether the files are deleted or left for
// the installer.
class PortableDownload final : public InstallerDownload {
public:
    PortableDownload(std::filesystem::path folder, std::filesystem::path file, int fd, PortableLauncher launch)
        : m_folder(std::move(folder)), m_file(std::move(file)), m_fd(fd), m_launch(std::move(launch)) {}
    ~PortableDownload() override {
        if (m_fd >= 0) ::close(m_fd);
        if (m_launched) return;
        std::error_code ignored;
        // The file goes first, since remove takes a folder only when it is empty. The error_code
        // overloads report failure without throwing, which a destructor must not do.
        std::filesystem::remove(m_file, ignored);
        std::filesystem::remove(m_folder, ignored);
    }

    Status Write(std::string_view bytes) override {
        if (m_held) return Err("the installer file is already held");
        // write may accept fewer bytes than asked: of 10 bytes it may take 4, and the loop then
        // offers the other 6. A call interrupted by a signal before it wrote anything is repeated.
        while (!bytes.empty()) {
            const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return Err("cannot write the installer file: " + Cause(errno));
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    Status Hold() override {
        // Flushing before the close lets a delayed write error show up here, while the download
        // can still be refused.
        if (::fsync(m_fd) != 0) return Err("cannot flush the installer file: " + Cause(errno));
        ::close(m_fd);
        // A failed open leaves -1 in m_fd, which the destructor takes as nothing to close.
        // O_NOFOLLOW refuses a symbolic link at the file's name.
        m_fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0) return Err("cannot hold the installer file: " + Cause(errno));
        ::fchmod(m_fd, 0500);
        m_held = true;
        return {};
    }

    Status ReadHeld(const std::function<void(std::string_view)>& onBytes) override {
        if (!m_held) return Err("the installer file is not held");
        // Rewinding lets the file be read more than once, each time from byte 0.
        if (::lseek(m_fd, 0, SEEK_SET) != 0) return Err("cannot read the installer file: " + Cause(errno));
        char buffer[65536];
        while (true) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) continue;
                return Err("cannot read the installer file: " + Cause(errno));
            }
            if (got == 0) return {};
            // The view points into the buffer that the next read overwrites, so onBytes has to use
            // or copy the bytes before it returns.
            onBytes(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
    }

    Status Launch(const std::vector<std::string>& arguments) override {
        if (!m_held) return Err("the installer file is not held");
        if (!m_launch) return Err("installing an update is supported on Windows only");
        if (auto started = m_launch(m_file.string(), arguments); !started) return started;
        // Set only once the launcher has succeeded; after a failed start the destructor still
        // deletes the file and its folder.
        m_launched = true;
        return {};
    }

    std::string PathText() const override { return m_file.string(); }

private:
    std::filesystem::path m_folder, m_file;
    int m_fd = -1;
    PortableLauncher m_launch;
    bool m_held = false, m_launched = false;
};

class PortablePlatform final : public InstallerPlatform {
public:
    explicit PortablePlatform(PortableLauncher launch) : m_launch(std::move(launch)) {}

    Result<std::unique_ptr<InstallerDownload>> CreateDownload(const std::string& fileName) override {
        std::error_code error;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        if (error) return Err("cannot find the temporary folder: " + error.message());
        auto name = RandomHex(16);
        if (!name) return std::move(name).takeError();
        const std::filesystem::path folder = temp / ("pinnacove-update-" + *name);
        // mkdir fails on an existing name, so the folder is always a new one, and mode 0700 gives
        // access to its owner only.
        if (::mkdir(folder.c_str(), 0700) != 0) return Err("cannot create the download folder: " + Cause(errno));
        const std::filesystem::path file = folder / fileName;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            // rmdir may change errno, so the cause is saved first.
            const int cause = errno;
            ::rmdir(folder.c_str());
            return Err("cannot create the installer file: " + Cause(cause));
        }
        return std::unique_ptr<InstallerDownload>(std::make_unique<PortableDownload>(folder, file, fd, m_launch));
    }

private:
    PortableLauncher m_launch;
};

}  // namespace

std::shared_ptr<InstallerPlatform> CreateSystemInstallerPlatform(PortableLauncher launch) {
    return std::make_shared<PortablePlatform>(std::move(launch));
}

}  // namespace pinnacove::updater
