/*
 * Replaces a file by writing the new contents to a temporary file beside it and renaming that over
 * the target, so the target's name does not refer to partly written data. A failed write or rename
 * deletes the temporary file before the error is returned.
 */
#include "framework/plugins/atomic_file.h"

#include <atomic>
#include <fstream>
#include <system_error>
#include <thread>

#include "base/paths.h"
#include "base/random.h"

namespace pinnacove::framework {
namespace fs = std::filesystem;

namespace {

// Stays in the target's folder because a rename is atomic only within one file system. If no
// random tag can be had, a counter gives 0, 1, 2 and so on, distinct within this process.
fs::path TemporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    auto suffix = RandomHex(6);
    const std::string tag = suffix ? *suffix : std::to_string(counter.fetch_add(1));
    return target.parent_path() / PathFromUtf8(PathToUtf8(target.filename()) + ".tmp-" + tag);
}

}  // namespace

Status WriteFileAtomically(const fs::path& target, std::string_view contents) {
    std::error_code error;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), error);
        if (error)
            return Err("cannot create folder `" + PathToUtf8(target.parent_path()) + "`: " + ErrorText(error));
    }
    const fs::path temporary = TemporaryBeside(target);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return Err("cannot create `" + PathToUtf8(temporary) + "`");
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.flush();
        // Closed before the check because closing can fail too, and before the rename because
        // Windows refuses to move a file this stream holds open.
        out.close();
        if (out.fail()) {
            fs::remove(temporary, error);
            return Err("cannot write `" + PathToUtf8(temporary) + "`");
        }
    }
    fs::rename(temporary, target, error);
#ifdef _WIN32
    // Another process reading the target (a virus scanner, an editor) makes the replace fail
    // for a moment; a few short retries ride that out.
    for (int attempt = 0; error && attempt < 5; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        error.clear();
        fs::rename(temporary, target, error);
    }
#endif
    if (error) {
        // A separate code, so that the removal does not overwrite the rename's error before it is
        // reported.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Err("cannot replace `" + PathToUtf8(target) + "`: " + ErrorText(error));
    }
    return {};
}

}  // namespace pinnacove::framework
