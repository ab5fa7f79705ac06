#include "base/atomic_file.h"

#include <atomic>
#include <system_error>

#include "base/paths.h"
#include "base/random.h"

#ifdef _WIN32
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace pinnacove {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
std::string LastErrorText() {
    return win32::SystemErrorText(GetLastError());
}

std::optional<AtomicWriteFailure> WriteNewFlushed(const fs::path& temporary, std::string_view contents) {
    const win32::UniqueHandle file = win32::AdoptFileHandle(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return AtomicWriteFailure{AtomicWriteStep::kCreateTemporary, LastErrorText()};
    std::size_t done = 0;
    while (done < contents.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.Get(), contents.data() + done, chunk, &written, nullptr) || written == 0)
            return AtomicWriteFailure{AtomicWriteStep::kWriteTemporary, LastErrorText()};
        done += written;
    }
    if (!FlushFileBuffers(file.Get())) return AtomicWriteFailure{AtomicWriteStep::kFlushTemporary, LastErrorText()};
    return std::nullopt;
}

std::optional<std::string> RenameOver(const fs::path& from, const fs::path& to) {
    // A reader holding the target open makes the replace fail for a moment; a few short
    // retries ride that out.
    DWORD error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return std::nullopt;
        error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
        Sleep(20);
    }
    return win32::SystemErrorText(error);
}
#else
std::string ErrnoText(int code) {
    return OsErrorText(std::error_code(code, std::system_category()));
}

std::optional<AtomicWriteFailure> WriteNewFlushed(const fs::path& temporary, std::string_view contents) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return AtomicWriteFailure{AtomicWriteStep::kCreateTemporary, ErrnoText(errno)};
    std::optional<AtomicWriteFailure> failure;
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = AtomicWriteFailure{AtomicWriteStep::kWriteTemporary, ErrnoText(n < 0 ? errno : EIO)};
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!failure && ::fsync(fd) != 0) failure = AtomicWriteFailure{AtomicWriteStep::kFlushTemporary, ErrnoText(errno)};
    ::close(fd);
    return failure;
}

std::optional<std::string> RenameOver(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoText(errno);
    // The rename itself lives in the folder; flush it so a power cut keeps the new file.
    const int dir = ::open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}
#endif

fs::path TemporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    auto suffix = RandomHex(6);
    const std::string tag = suffix ? *suffix : std::to_string(counter.fetch_add(1));
    return target.parent_path() / PathFromUtf8(PathToUtf8(target.filename()) + ".tmp-" + tag);
}

}  // namespace

std::optional<AtomicWriteFailure> ReplaceFileContents(const fs::path& target, const fs::path& temporary,
                                                      std::string_view contents) {
    auto failure = WriteNewFlushed(temporary, contents);
    if (!failure) {
        if (auto renamed = RenameOver(temporary, target))
            failure = AtomicWriteFailure{AtomicWriteStep::kReplaceTarget, *renamed};
    }
    // A temporary file that was never created is not ours to remove: it may be somebody else's.
    if (failure && failure->step != AtomicWriteStep::kCreateTemporary) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return failure;
}

Status WriteFileAtomically(const fs::path& target, std::string_view contents) {
    std::error_code error;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), error);
        if (error) return Err("cannot create folder `" + PathToUtf8(target.parent_path()) + "`: " + OsErrorText(error));
    }
    const fs::path temporary = TemporaryBeside(target);
    const auto failure = ReplaceFileContents(target, temporary, contents);
    if (!failure) return {};
    switch (failure->step) {
        case AtomicWriteStep::kCreateTemporary:
            return Err("cannot create `" + PathToUtf8(temporary) + "`: " + failure->cause);
        case AtomicWriteStep::kWriteTemporary:
        case AtomicWriteStep::kFlushTemporary:
            return Err("cannot write `" + PathToUtf8(temporary) + "`: " + failure->cause);
        case AtomicWriteStep::kReplaceTarget:
            break;
    }
    return Err("cannot replace `" + PathToUtf8(target) + "`: " + failure->cause);
}

}  // namespace pinnacove
