#pragma once
// What every icon-library operation works with: the application (for the icon platform), the
// resolved local data folder, the icon platform, the file layer and the snapshot cache. A plain
// value made per command; the platform, file layer and cache outlive it.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/app.h"
#include "library/icons/file_layer.h"
#include "library/icons/icon_platform.h"

namespace pinnacove::icons {

class SnapshotCache;

struct LibraryContext {
    framework::AppHandle app;
    std::filesystem::path dataDir;
    IconPlatform& platform;
    FileLayer& files;
    // Parsed library snapshots kept between reads; null reads and parses the file every time.
    SnapshotCache* snapshots = nullptr;
};

// Resolves (and creates) the local data folder; its error text is passed on unchanged. The
// context shares the process's snapshot cache.
Result<LibraryContext> MakeLibraryContext(const framework::AppHandle& app, IconPlatform& platform, FileLayer& files);

// Every read-change-write of the library file holds this process-wide lock, and only for the
// read, the change in memory and the write: rendering and shortcut work happen outside it and
// the change is re-checked against a fresh read before the write, so overlapping commands
// (main thread, blocking pool, the assistant's tasks) never drop each other's changes.
std::mutex& LibraryFileMutex();

// The absolute path of a picture or entry path stored in the library, only when it resolves
// inside the local data folder; a stored "..\..\x" or an absolute path elsewhere gives nothing,
// so nothing outside the program's own folder is ever deleted on the say of a snapshot.
std::optional<std::filesystem::path> ResolveInsideDataDir(const std::filesystem::path& dataDir,
                                                          std::string_view relativeOrAbsolute);

// True when `path` lies (lexically) inside `folder`; used for entry files.
bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace pinnacove::icons
