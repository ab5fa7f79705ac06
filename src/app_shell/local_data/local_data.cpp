#include "app_shell/local_data/local_data.h"

#include <system_error>

#include "base/paths.h"

namespace pinnacove::local_data {
namespace fs = std::filesystem;
namespace {

// create_directories reports success for an existing folder, and a folder that another
// thread made a moment ago counts as existing.
std::error_code CreateFolderTree(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec && fs::is_directory(folder)) ec.clear();
    if (!ec && !fs::is_directory(folder)) ec = std::make_error_code(std::errc::not_a_directory);
    return ec;
}

}  // namespace

Result<fs::path> EnsureAppLocalDataDir(Result<fs::path> resolved) {
    if (!resolved) return Err("Failed to resolve app local data directory: " + resolved.error());
    if (const auto ec = CreateFolderTree(*resolved)) {
        return Err("Failed to create app local data directory " + PathToUtf8(*resolved) + ": " + ErrorText(ec));
    }
    return resolved;
}

Result<fs::path> AppLocalDataDir(const framework::AppHandle& app) {
    return EnsureAppLocalDataDir(app.LocalDataDirPath());
}

Result<fs::path> ScopedAppLocalDataPath(const framework::AppHandle& app, std::string_view relativeName) {
    auto folder = AppLocalDataDir(app);
    if (!folder) return folder;
    fs::path joined = *folder / PathFromUtf8(relativeName);
    if (auto made = CreateScopedParentDirectory(joined); !made) return std::move(made).takeError();
    return joined;
}

Status CreateScopedParentDirectory(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (parent.empty()) return {};
    if (const auto ec = CreateFolderTree(parent)) {
        return Err("Failed to create scoped app local data parent directory " + PathToUtf8(parent) + ": " +
                   ErrorText(ec));
    }
    return {};
}

}  // namespace pinnacove::local_data
