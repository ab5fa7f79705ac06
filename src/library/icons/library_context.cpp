/*
 * Builds the context a command works with, owns the process-wide library lock and decides whether
 * a stored path stays within a folder. The path checks work on normalised text and don't follow
 * links.
 */
#include "library/icons/library_context.h"

#include "app_shell/local_data/local_data.h"
#include "base/paths.h"
#include "library/icons/snapshot_cache.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;

Result<LibraryContext> MakeLibraryContext(const framework::AppHandle& app, IconPlatform& platform, FileLayer& files) {
    auto dir = local_data::AppLocalDataDir(app);
    if (!dir) return std::move(dir).takeError();
    return LibraryContext{app, std::move(dir).value(), platform, files, &ProcessSnapshotCache()};
}

std::mutex& LibraryFileMutex() {
    // This mutex isn't recursive: code holding it mustn't call anything that locks it again.
    static std::mutex mutex;
    return mutex;
}

// Compares whole elements, so "/data/ab" isn't inside "/data/a" although the text begins the same.
bool IsInsideFolder(const fs::path& folder, const fs::path& path) {
    const fs::path base = folder.lexically_normal();
    const fs::path full = path.lexically_normal();
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty()) continue;  // the empty element after a trailing separator
        if (f == full.end() || *b != *f) return false;
    }
    // Something must remain after the folder's elements; the folder itself doesn't count as
    // inside.
    return f != full.end() && !f->empty();
}

std::optional<fs::path> ResolveInsideDataDir(const fs::path& dataDir, std::string_view text) {
    if (text.empty()) return std::nullopt;
    const fs::path given = PathFromUtf8(text);
    const fs::path full = given.is_absolute() ? given : dataDir / given;
    // A relative path with a drive ("C:x") or a root ("\x") is not relative to the folder.
    if (!given.is_absolute() && (given.has_root_name() || given.has_root_directory())) return std::nullopt;
    // "icons/../../x" normalises to a place above the data folder and is refused here.
    if (!IsInsideFolder(dataDir, full)) return std::nullopt;
    return full.lexically_normal();
}

}  // namespace pinnacove::icons
