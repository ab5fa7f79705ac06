#include "library/icons/file_layer.h"

#include <array>
#include <cstdio>
#include <system_error>

#include "base/paths.h"
#include "base/random.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pinnacove::icons {
namespace fs = std::filesystem;
namespace {

std::string SystemErrorText(int code) { return ErrorText(std::error_code(code, std::system_category())); }

#ifdef _WIN32
// Creates (never opens an existing) `temporary`, writes, flushes and closes it.
Status WriteNewFlushed(const fs::path& temporary, std::string_view contents) {
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Err("Failed to create temporary icon snapshot: " + SystemErrorText(static_cast<int>(GetLastError())));
    }
    std::string failure;
    std::size_t done = 0;
    while (done < contents.size() && failure.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, contents.data() + done, chunk, &written, nullptr) || written == 0) {
            failure = "Failed to write temporary icon snapshot: " + SystemErrorText(static_cast<int>(GetLastError()));
        }
        done += written;
    }
    if (failure.empty() && !FlushFileBuffers(file)) {
        failure = "Failed to sync temporary icon snapshot: " + SystemErrorText(static_cast<int>(GetLastError()));
    }
    CloseHandle(file);
    if (!failure.empty()) return Err(std::move(failure));
    return {};
}

Status RenameOver(const fs::path& from, const fs::path& to) {
    // A reader holding the target open (a virus scanner) makes the replace fail for a moment;
    // a few short retries ride that out.
    DWORD error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
        error = GetLastError();
        Sleep(20);
    }
    return Err(SystemErrorText(static_cast<int>(error)));
}
#else
Status WriteNewFlushed(const fs::path& temporary, std::string_view contents) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Err("Failed to create temporary icon snapshot: " + SystemErrorText(errno));
    std::string failure;
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = "Failed to write temporary icon snapshot: " + SystemErrorText(n < 0 ? errno : EIO);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (failure.empty() && ::fsync(fd) != 0) failure = "Failed to sync temporary icon snapshot: " + SystemErrorText(errno);
    ::close(fd);
    if (!failure.empty()) return Err(std::move(failure));
    return {};
}

Status RenameOver(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Err(SystemErrorText(errno));
    // The rename itself lives in the folder; flush it so a power cut keeps the new file.
    const int dir = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}
#endif

class SystemFiles final : public FileLayer {
public:
    Result<std::optional<std::string>> ReadFile(const fs::path& path, std::uintmax_t maxBytes) override {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (status.type() == fs::file_type::not_found) return std::optional<std::string>();
        if (error) return Err(ErrorText(error));
        if (!fs::is_regular_file(status)) return Err("not a regular file");
        const std::uintmax_t size = fs::file_size(path, error);
        if (error) return Err(ErrorText(error));
        if (size > maxBytes) return Err("file is larger than " + std::to_string(maxBytes) + " bytes");
        std::FILE* file = nullptr;
#ifdef _WIN32
        file = _wfopen(path.c_str(), L"rb");
#else
        file = std::fopen(path.c_str(), "rb");
#endif
        if (!file) return Err(SystemErrorText(errno));
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        const bool failed = std::ferror(file) != 0;
        // A file that grew since its size was taken is still capped at what was asked for.
        std::fclose(file);
        if (failed) return Err("read error");
        bytes.resize(read);
        return std::optional<std::string>(std::move(bytes));
    }

    Status ReplaceContents(const fs::path& target, const fs::path& temporary, std::string_view contents) override {
        if (auto written = WriteNewFlushed(temporary, contents); !written) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return written;
        }
        if (auto renamed = RenameOver(temporary, target); !renamed) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return Err("Failed to replace icon snapshot: " + renamed.error());
        }
        return {};
    }

    Status RemoveFile(const fs::path& path) override {
        std::error_code error;
        fs::remove(path, error);
        if (error) return Err(ErrorText(error));
        return {};
    }

    Status CopyTo(const fs::path& from, const fs::path& to) override {
        std::error_code error;
        fs::copy_file(from, to, fs::copy_options::none, error);
        if (error) return Err(ErrorText(error));
        return {};
    }

    Status CreateDirectories(const fs::path& path) override {
        std::error_code error;
        fs::create_directories(path, error);
        if (error) return Err(ErrorText(error));
        return {};
    }
};

}  // namespace

FileLayer& SystemFileLayer() {
    static SystemFiles files;
    return files;
}

Result<std::string> NewUuidV4() {
    std::array<unsigned char, 16> bytes{};
    if (auto filled = FillRandom(bytes.data(), bytes.size()); !filled) return std::move(filled).takeError();
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace pinnacove::icons
