/*
 * Edits the stored icon library by id (hiding, showing, deleting) and finds entries whose files
 * are gone. Both edits take LibraryFileMutex, read the snapshot, change it in memory and write it
 * back whole. Deleting then works through the removed items with the lock released: managed entry
 * files go first, cached pictures with them, and source files elsewhere are handed to the recycler
 * when the settings ask for it. The scan loads the library under the lock but probes the disk
 * after letting it go, so slow drives don't hold up other commands.
 */
#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>

#include "base/paths.h"
#include "base/unicode.h"
#include "library/icons/entry_rules.h"
#include "library/icons/icon_library.h"
#include "library/targets/shell_target.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;

namespace {

void PrintLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Compares the text of the paths only: "a/./b" equals "a/b", but links aren't followed and a
// difference in case counts.
bool SameFolder(const fs::path& a, const fs::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

// Links are followed, so a link whose target is gone counts as missing, and so does a path whose
// status can't be read.
bool MetadataReadable(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(PathFromUtf8(path), error);
    return !error && fs::exists(status);
}

}  // namespace

// Returns how many entries really changed. Repeated ids count once and unknown ids are ignored;
// entries are handled in stored order, not in the order of `ids`.
Result<std::uint64_t> SetIconsHidden(const LibraryContext& context, const std::vector<std::string>& ids, bool hidden) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    if (wanted.empty()) return std::uint64_t{0};
    std::lock_guard lock(LibraryFileMutex());
    auto snapshot = ReadIconSnapshot(context, IconKind::kLibrary);
    if (!snapshot) return std::move(snapshot).takeError();
    if (!*snapshot) return std::uint64_t{0};
    IconSnapshot& library = **snapshot;
    // Hidden entries count too. With a largest order of 7, showing two entries gives them 8 and 9.
    std::uint64_t order = LargestDisplayOrder(library);
    std::uint64_t changed = 0;
    for (SnapshotIconItem& item : library.icons) {
        // An entry already in the wanted state is passed over, so showing a visible entry again
        // doesn't move it to the end.
        if (wanted.count(item.id) == 0 || item.hidden == hidden) continue;
        item.hidden = hidden;
        // An entry shown again stands after every other entry.
        if (!hidden) item.displayOrder = order = SaturatingAdd(order, 1);
        changed = SaturatingAdd(changed, 1);
    }
    if (changed == 0) return changed;
    if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, library); !written) {
        return std::move(written).takeError();
    }
    return changed;
}

// Judges the text alone and doesn't ask whether the file exists. Empty text fails as not absolute,
// and a trailing separator fails because no file name is left.
bool IsRecyclablePath(const std::string& text) {
    // Only whole paths go to the shell: a relative path would be taken against whatever the
    // current folder is, a drive root (or a path that climbs back to one) would ask the shell
    // to recycle a whole drive, and "*" or "?" would make it recycle every match.
    if (text.find_first_of("*?") != std::string::npos) return false;
    const fs::path path = PathFromUtf8(text);
    if (!path.is_absolute() || path.relative_path().empty() || !path.has_filename()) return false;
    // One dot element anywhere is enough to refuse, even in a path such as "C:\a\..\b" that stays
    // below the root.
    for (const fs::path& part : path.relative_path()) {
        if (part == "." || part == "..") return false;
    }
    return true;
}

// Picks the paths of removed items that may go to the recycler, in the order of `removed`. Items
// without a file of their own and anything under the entries folder are left out.
std::vector<std::string> ChooseSourcesToRecycle(const std::vector<SnapshotIconItem>& removed,
                                                const fs::path& entriesDir, const DeleteSourceSettings& settings) {
    std::vector<std::string> chosen;
    for (const SnapshotIconItem& item : removed) {
        // deleteIconSourceFile takes in items of every origin; with only deleteNewFileSource set,
        // just those with origin "new" pass.
        if (!(settings.deleteIconSourceFile || (settings.deleteNewFileSource && item.origin == "new"))) continue;
        if (IsHttpUrl(item.targetPath)) continue;
        if (IsShellNamespaceTarget(item.path) || IsAppsFolderTarget(item.path)) continue;
        if (item.path.empty()) continue;
        const fs::path path = PathFromUtf8(item.path);
        // Files directly in the entries folder are DeleteIcons' own to remove, without the
        // recycler.
        if (path.has_parent_path() && SameFolder(path.parent_path(), entriesDir)) continue;
        if (!IsRecyclablePath(item.path)) continue;
        // The parent check above sees direct children only; this one also keeps deeper paths under
        // the entries folder out of the list.
        if (IsInsideFolder(entriesDir, path)) continue;
        chosen.push_back(item.path);
    }
    return chosen;
}

// The count returned is of entries taken out of the library. Once that write has succeeded, a file
// that can't be removed or recycled is only reported on standard error and doesn't turn the result
// into an error.
Result<std::uint64_t> DeleteIcons(const LibraryContext& context, const std::vector<std::string>& ids,
                                  const std::function<DeleteSourceSettings()>& settings, SourceRecycler& recycler) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    if (wanted.empty()) return std::uint64_t{0};
    std::vector<SnapshotIconItem> removed;
    fs::path entriesDir;
    {
        std::lock_guard lock(LibraryFileMutex());
        auto snapshot = ReadIconSnapshot(context, IconKind::kLibrary);
        if (!snapshot) return std::move(snapshot).takeError();
        if (!*snapshot) return std::uint64_t{0};
        IconSnapshot& library = **snapshot;
        std::vector<SnapshotIconItem> kept;
        // Each item moves into exactly one list and keeps its relative order. library.icons then
        // holds moved-from items until `kept` replaces it, so it mustn't be read or written in
        // between.
        for (SnapshotIconItem& item : library.icons) {
            (wanted.count(item.id) != 0 ? removed : kept).push_back(std::move(item));
        }
        if (removed.empty()) return std::uint64_t{0};
        // Resolved before the write, so a failure here leaves the stored library as it was.
        auto dir = IconLibraryEntriesDir(context.dataDir);
        if (!dir) return std::move(dir).takeError();
        entriesDir = std::move(dir).value();
        library.icons = std::move(kept);
        // The library goes first: once it no longer lists the entries, deleting their files can
        // only leave stray files behind, never an entry whose files are gone.
        if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, library); !written) {
            return std::move(written).takeError();
        }
    }

    for (const SnapshotIconItem& item : removed) {
        const fs::path path = PathFromUtf8(item.path);
        std::error_code error;
        // symlink_status looks at the link itself, so links and folders in the entries folder are
        // left alone.
        if (!item.path.empty() && path.has_parent_path() && SameFolder(path.parent_path(), entriesDir) &&
            fs::is_regular_file(fs::symlink_status(path, error)) && !error) {
            if (auto gone = context.files.RemoveFile(path); !gone) {
                PrintLine("Failed to remove managed icon entry " + item.path + ": " + gone.error());
            }
        }
        if (auto gone = RemoveIconCacheFile(context, item.icon); !gone) PrintLine(gone.error());
    }

    // The settings are asked for once, after the library is written and the lock released, so the
    // callback can't hold up other commands.
    const std::vector<std::string> sources = ChooseSourcesToRecycle(removed, entriesDir, settings());
    if (!sources.empty()) {
        if (auto recycled = recycler.Recycle(sources); !recycled) {
            PrintLine("Failed to recycle source files: " + recycled.error());
        }
    }
    return static_cast<std::uint64_t>(removed.size());
}

// The first rule that fits decides: when both entry and target are gone, the answer is
// kEntryMissing. Nothing is returned for an entry in order or one with no file to check.
std::optional<records::InvalidIconReason> ClassifyInvalidIcon(const SnapshotIconItem& item) {
    using records::InvalidIconReason;
    if (item.itemType == "special" || item.itemType == "website") return std::nullopt;
    if (IsShellNamespaceTarget(item.path)) return std::nullopt;
    if (IsHttpUrl(item.path)) return std::nullopt;
    const std::string path(unicode::TrimWhiteSpace(item.path));
    if (path.empty() || !MetadataReadable(path)) return InvalidIconReason::kEntryMissing;
    const std::string target(unicode::TrimWhiteSpace(item.targetPath));
    // A blank target is an error for a shortcut only; another item type with a readable path
    // passes without one.
    if (target.empty()) {
        if (item.itemType == "shortcut") return InvalidIconReason::kTargetUnresolved;
        return std::nullopt;
    }
    if (IsShellNamespaceTarget(target)) return std::nullopt;
    if (!MetadataReadable(target)) return InvalidIconReason::kTargetMissing;
    return std::nullopt;
}

Result<std::vector<records::InvalidIconEntry>> ScanInvalidIcons(const LibraryContext& context) {
    IconSnapshot library;
    {
        // Loading may itself create or repair the library file, so even this scan needs the lock.
        std::lock_guard lock(LibraryFileMutex());
        auto loaded = LoadIconLibrary(context);
        if (!loaded) return std::move(loaded).takeError();
        library = std::move(loaded).value();
    }
    // Holds the lower-cased sort keys beside each result, so they are made once per entry and not
    // again in every comparison.
    struct Found {
        std::string nameKey;
        std::string pathKey;
        records::InvalidIconEntry entry;
    };
    std::vector<Found> found;
    for (const SnapshotIconItem& item : library.icons) {
        const auto reason = ClassifyInvalidIcon(item);
        if (!reason) continue;
        found.push_back({unicode::ToLowerFull(item.name),
                         unicode::ToLowerFull(item.path),
                         {item.id, item.name, item.path, item.targetPath, *reason}});
    }
    // Entries with equal name and path keys keep their library order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.nameKey != b.nameKey) return a.nameKey < b.nameKey;
        return a.pathKey < b.pathKey;
    });
    std::vector<records::InvalidIconEntry> entries;
    for (Found& f : found) entries.push_back(std::move(f.entry));
    return entries;
}

}  // namespace pinnacove::icons
