#pragma once
// The application's local data folder: the user's local application-data folder joined with
// the application identifier, and names joined under it with their parent folders made.
// Nothing is cached: every call resolves and creates again, from any thread.
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "framework/app.h"

namespace pinnacove::local_data {

Result<std::filesystem::path> AppLocalDataDir(const framework::AppHandle& app);
Result<std::filesystem::path> ScopedAppLocalDataPath(const framework::AppHandle& app, std::string_view relativeName);
Status CreateScopedParentDirectory(const std::filesystem::path& path);

// The folder-creating half of AppLocalDataDir, for a folder already resolved.
Result<std::filesystem::path> EnsureAppLocalDataDir(Result<std::filesystem::path> resolved);

}  // namespace pinnacove::local_data
