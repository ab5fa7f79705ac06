#include "search/everything/debug_log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include "app_shell/local_data/local_data.h"

namespace pinnacove::search {
namespace fs = std::filesystem;

namespace {

// One process-wide lock: two writers rotating at once would rename each other's files.
std::mutex& WriterLock() {
    static std::mutex lock;
    return lock;
}

fs::path Numbered(const fs::path& folder, int n) {
    return folder / ("search-debug.log." + std::to_string(n));
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

void RenameQuietly(const fs::path& from, const fs::path& to) {
    std::error_code ignored;
    fs::rename(from, to, ignored);
}

}  // namespace

std::int64_t SystemUnixMillis() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return millis < 0 ? 0 : static_cast<std::int64_t>(millis);
}

void RotateSearchDebugLog(const fs::path& folder) {
    const fs::path current = folder / "search-debug.log";
    std::error_code error;
    const auto size = fs::file_size(current, error);
    if (error || size < kSearchDebugLogRotateBytes) return;
    RemoveQuietly(Numbered(folder, 3));
    for (int n = 2; n >= 1; --n) {
        std::error_code missing;
        if (fs::exists(Numbered(folder, n), missing)) {
            RemoveQuietly(Numbered(folder, n + 1));
            RenameQuietly(Numbered(folder, n), Numbered(folder, n + 1));
        }
    }
    RemoveQuietly(Numbered(folder, 1));
    RenameQuietly(current, Numbered(folder, 1));
}

void LogSearchDebugTo(const SearchDebugSink& sink, std::string_view message) {
    std::string line = "[search-debug] ";
    line.append(message);
    line.push_back('\n');
    const std::lock_guard guard(WriterLock());
    sink.standardError(line);

    const auto folder = sink.folder();
    if (!folder) return;
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error) return;
    RotateSearchDebugLog(*folder);

    std::ofstream file(*folder / "search-debug.log", std::ios::binary | std::ios::app);
    if (!file) return;
    std::string record = "[" + std::to_string(sink.unixMillis()) + "] ";
    record.append(message);
    record.push_back('\n');
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
}

void LogSearchDebug(const framework::AppHandle& app, std::string_view message) {
    const SearchDebugSink sink{
        .folder = [&app] { return local_data::AppLocalDataDir(app); },
        .unixMillis = SystemUnixMillis,
        .standardError =
            [](std::string_view line) {
                std::fwrite(line.data(), 1, line.size(), stderr);
                std::fflush(stderr);
            },
    };
    LogSearchDebugTo(sink, message);
}

}  // namespace pinnacove::search
