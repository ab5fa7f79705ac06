/*
 * Reads, repairs and writes the snapshot files in the data folder. A read fetches the bytes, tries
 * the cache for the library file, and otherwise parses and repairs; a repair is written back
 * before the pictures it made obsolete are deleted. Writes go through a temporary file and refill
 * the cache when the text would read back the same. Nothing here takes LibraryFileMutex, so
 * callers hold it across a read, change and write.
 */
#include "library/icons/snapshot_store.h"

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_set>

#include "base/paths.h"
#include "base/unicode.h"
#include "library/icons/snapshot_cache.h"
#include "library/targets/entry_kind.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;
namespace {

// The result refers into `paths`, so it must be copied before the legacy paths are cleared.
const std::string& FirstNonEmpty(const records::LegacySnapshotIconPaths& paths) {
    for (const std::string* candidate : {&paths.master, &paths.large, &paths.medium, &paths.small}) {
        if (!candidate->empty()) return *candidate;
    }
    return paths.master;  // all empty
}

// Whether reading back the text written for `snapshot` gives `snapshot` itself: nothing the
// read would repair, and no malformed UTF-8 that the writer would replace.
bool ReadsBackUnchanged(const IconSnapshot& snapshot) {
    // Answering false costs only a parse at the next read. A wrong true would let the cache hide a
    // repair or a replaced character.
    if (snapshot.version != kSnapshotVersion) return false;
    std::unordered_set<std::uint64_t> orders;
    orders.reserve(snapshot.icons.size());
    for (const SnapshotIconItem& item : snapshot.icons) {
        // Legacy paths, a zero order or a repeated order would each be changed by RepairSnapshot
        // on the next read.
        if (item.icons || item.displayOrder == 0 || !orders.insert(item.displayOrder).second) return false;
        for (const std::string* text :
             {&item.id, &item.key, &item.name, &item.path, &item.targetPath, &item.launchArguments,
              &item.workingDirectory, &item.customIconPath, &item.iconSource, &item.iconColor, &item.iconText,
              &item.itemType, &item.origin, &item.icon}) {
            if (!IsValidUtf8(*text)) return false;
        }
    }
    return true;
}

}  // namespace

// Compares with the room left above `b`, so the test itself can't overflow. The largest value plus
// 1 stays the largest value and doesn't wrap to 0, which stands for an unset order.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Gives 0 for a snapshot without icons, so the next entry gets order 1.
std::uint64_t LargestDisplayOrder(const IconSnapshot& snapshot) {
    std::uint64_t largest = 0;
    for (const SnapshotIconItem& item : snapshot.icons) largest = std::max(largest, item.displayOrder);
    return largest;
}

// A value outside the enum also ends at the library's file name.
std::string_view SnapshotFileName(IconKind kind) {
    switch (kind) {
        case IconKind::kDesktop:
            return "icons_snapshot.json";
        case IconKind::kCustomApp:
            return "customapp_icons_snapshot.json";
        case IconKind::kLibrary:
            break;
    }
    return "icon_library_snapshot.json";
}

// Brings display orders, version and legacy picture paths into the current form and returns
// whether anything changed, which tells the caller to write. `obsoletePictures` is overwritten,
// and nothing on disk is touched here.
bool RepairSnapshot(IconSnapshot& snapshot, std::vector<std::string>& obsoletePictures) {
    bool changed = false;
    std::set<std::string> obsolete;
    // Collected first, because the last loop clears the legacy paths. `kept` follows the same
    // choice as that loop: with no icon and no master, a large "a.img" is kept and a small "b.img"
    // becomes obsolete.
    for (const SnapshotIconItem& item : snapshot.icons) {
        if (!item.icons) continue;
        const std::string kept = !item.icon.empty() ? item.icon : FirstNonEmpty(*item.icons);
        for (const std::string* legacy :
             {&item.icons->master, &item.icons->large, &item.icons->medium, &item.icons->small}) {
            if (!legacy->empty() && *legacy != kept) obsolete.insert(*legacy);
        }
    }

    // Also true for an empty list, where the numbering below does nothing. If every order is
    // unset, the stored sequence becomes 1, 2, 3 and so on.
    const bool allUnset = std::all_of(snapshot.icons.begin(), snapshot.icons.end(),
                                      [](const SnapshotIconItem& item) { return item.displayOrder == 0; });
    if (allUnset) {
        std::uint64_t next = 0;
        for (SnapshotIconItem& item : snapshot.icons) {
            next = SaturatingAdd(next, 1);
            if (item.displayOrder != next) changed = true;
            item.displayOrder = next;
        }
    } else {
        // The first holder of a value keeps it; zeros and later holders move behind the largest.
        std::uint64_t counter = LargestDisplayOrder(snapshot);
        std::unordered_set<std::uint64_t> seen;
        // Orders 5, 0, 5, 2 become 5, 6, 7, 2: the counter starts at 5, the zero takes 6 and the
        // second 5 takes 7.
        for (SnapshotIconItem& item : snapshot.icons) {
            if (item.displayOrder == 0 || seen.count(item.displayOrder) != 0) {
                counter = SaturatingAdd(counter, 1);
                item.displayOrder = counter;
                changed = true;
            }
            seen.insert(item.displayOrder);
        }
    }

    if (snapshot.version != kSnapshotVersion) {
        snapshot.version = kSnapshotVersion;
        changed = true;
    }
    for (SnapshotIconItem& item : snapshot.icons) {
        if (!item.icons) continue;
        // The copy has to come before the reset, which destroys the text it is taken from.
        if (item.icon.empty()) item.icon = FirstNonEmpty(*item.icons);
        item.icons.reset();
        changed = true;
    }
    obsoletePictures.assign(obsolete.begin(), obsolete.end());
    return changed;
}

// A missing file is an empty optional, not an error; unreadable, malformed or unparsable content
// is an error. Reading can also write, when the snapshot needed repair.
Result<std::optional<IconSnapshot>> ReadIconSnapshot(const LibraryContext& context, IconKind kind) {
    const fs::path path = context.dataDir / PathFromUtf8(SnapshotFileName(kind));
    auto bytes = context.files.ReadFile(path, kMaxSnapshotBytes);
    if (!bytes) return Err("Failed to read icon snapshot file: " + bytes.error());
    SnapshotCache* const cache = kind == IconKind::kLibrary ? context.snapshots : nullptr;
    if (!*bytes) {
        if (cache) cache->Forget(path);
        return std::optional<IconSnapshot>();
    }
    // Bytes that were kept were valid, parsed and needed no repair (or were the repair's own
    // write).
    if (cache) {
        if (auto kept = cache->Find(path, **bytes)) return std::optional<IconSnapshot>(std::move(*kept));
    }
    if (!IsValidUtf8(**bytes)) return Err("Failed to read icon snapshot file: stream did not contain valid UTF-8");
    auto parsed = records::ReadIconSnapshot(**bytes);
    if (!parsed) return Err("Failed to parse icon snapshot JSON: " + parsed.error());
    IconSnapshot snapshot = std::move(parsed).value();
    std::vector<std::string> obsolete;
    // The repaired snapshot must be on disk before any picture goes; otherwise a failed write
    // would leave a file naming deleted pictures. A picture that can't be removed is ignored and
    // just stays behind.
    if (RepairSnapshot(snapshot, obsolete)) {
        if (auto written = WriteIconSnapshot(context, kind, snapshot); !written) return std::move(written).takeError();
        for (const std::string& picture : obsolete) (void)RemoveIconCacheFile(context, picture);
    } else if (cache) {
        // Reached only when no repair was needed, so these bytes and this snapshot belong
        // together. After a repair, the write has already seen to the cache.
        cache->Keep(path, std::move(**bytes), snapshot);
    }
    return std::optional<IconSnapshot>(std::move(snapshot));
}

Status WriteIconSnapshot(const LibraryContext& context, IconKind kind, const IconSnapshot& snapshot) {
    const fs::path path = context.dataDir / PathFromUtf8(SnapshotFileName(kind));
    if (!path.has_parent_path()) return Err("Icon snapshot path has no parent directory");
    if (!path.has_filename()) return Err("Icon snapshot path has no file name");
    if (auto made = context.files.CreateDirectories(path.parent_path()); !made) {
        return Err("Failed to create snapshot directory: " + made.error());
    }
    // The exact text is held on to because the cache compares later reads with it byte for byte.
    std::string text = records::WriteIconSnapshot(snapshot);
    auto uuid = NewUuidV4();
    if (!uuid) return Err("Failed to create temporary icon snapshot: " + uuid.error());
    // The name looks like ".icon_library_snapshot.json.<uuid>.tmp"; the fresh id keeps two writes
    // from sharing a temporary file.
    const fs::path temporary =
        path.parent_path() / PathFromUtf8("." + PathToUtf8(path.filename()) + "." + *uuid + ".tmp");
    auto replaced = context.files.ReplaceContents(path, temporary, text);
    // The next read of this process finds the bytes it just wrote and skips the parse; after a
    // failure the file is as it was, and so is what the cache holds for it.
    if (replaced && kind == IconKind::kLibrary && context.snapshots && ReadsBackUnchanged(snapshot)) {
        context.snapshots->Keep(path, std::move(text), snapshot);
    }
    return replaced;
}

// Returns the library if its file exists; otherwise merges the desktop and custom-app snapshots
// into a new one and stores it. An older snapshot that can't be read stops the merge, so no
// partial library is written.
Result<IconSnapshot> LoadIconLibrary(const LibraryContext& context) {
    auto library = ReadIconSnapshot(context, IconKind::kLibrary);
    if (!library) return std::move(library).takeError();
    if (*library) return std::move(**library);

    IconSnapshot merged;
    merged.version = kSnapshotVersion;
    for (IconKind older : {IconKind::kDesktop, IconKind::kCustomApp}) {
        auto snapshot = ReadIconSnapshot(context, older);
        if (!snapshot) return std::move(snapshot).takeError();
        if (!*snapshot) continue;
        for (SnapshotIconItem& item : (*snapshot)->icons) merged.icons.push_back(std::move(item));
    }
    // Both files number from their own start, so equal orders are common. The stable sort puts
    // desktop first: orders 1, 2 in each file give desktop 1, custom 1, desktop 2, custom 2,
    // renumbered 1 to 4.
    std::stable_sort(
        merged.icons.begin(), merged.icons.end(),
        [](const SnapshotIconItem& a, const SnapshotIconItem& b) { return a.displayOrder < b.displayOrder; });
    std::uint64_t next = 0;
    for (SnapshotIconItem& item : merged.icons) item.displayOrder = next = SaturatingAdd(next, 1);
    // Written even when nothing was merged, so later loads find the library file and don't merge
    // again.
    if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, merged); !written) {
        return std::move(written).takeError();
    }
    return merged;
}

Status RemoveIconCacheFile(const LibraryContext& context, std::string_view relativePath) {
    if (relativePath.empty()) return {};
    // A path that leads outside the data folder counts as success and deletes nothing.
    const auto full = ResolveInsideDataDir(context.dataDir, relativePath);
    if (!full) return {};
    std::error_code error;
    (void)fs::symlink_status(*full, error);
    if (error) return {};  // nothing there (or not inspectable): nothing to delete
    if (auto removed = context.files.RemoveFile(*full); !removed) {
        return Err("Failed to remove icon cache file " + PathToUtf8(*full) + ": " + removed.error());
    }
    return {};
}

// The size must be a whole folder name with something before it: "icons\small\a.img" matches,
// "small/a.img" doesn't. Letter case counts.
bool IsLegacySizeIconPath(std::string_view path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text.find("/small/") != std::string::npos || text.find("/medium/") != std::string::npos ||
           text.find("/large/") != std::string::npos;
}

}  // namespace pinnacove::icons
