/*
 * Lists, creates, edits, imports and refreshes the items of the stored icon library, together with
 * the entry files and pictures that belong to them. The operations that add or change items first
 * read the library for early checks, make their files without the lock, then lock
 * LibraryFileMutex, reload, check again and write once. Files made on the way are recorded in
 * CreatedFiles, so a failure or a late duplicate takes them back. An edit or refresh removes the
 * former picture only after the write succeeded. Listing runs the refresh first, then sorts and
 * converts the snapshot it returns.
 */
#include "library/icons/icon_library.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>

#include "base/path_text.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "library/icons/entry_rules.h"
#include "library/icons/entry_validation.h"
#include "library/icons/image_list_batch.h"
#include "library/icons/phase_times.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;
using records::ImportStats;

namespace {

void PrintLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Works out where a picture lies from kind and key alone, so a caller can clean up after a failed
// render or store call that returned no path. The result is relative to the data folder: kLibrary
// with key "ab" gives "icons/library/ab.img", and so does a kind that is neither kDesktop nor
// kCustomApp.
std::string PicturePath(IconKind kind, const std::string& key) {
    const char* folder = kind == IconKind::kDesktop     ? "desktop"
                         : kind == IconKind::kCustomApp ? "customapp"
                                                        : "library";
    return std::string("icons/") + folder + "/" + key + ".img";
}

// The returned pointer refers into the vector, so it is valid only until the vector grows or goes
// away. An unknown id gives null, which callers must check.
SnapshotIconItem* FindById(std::vector<SnapshotIconItem>& items, const std::string& id) {
    for (SnapshotIconItem& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// An item without the automatic flag or without a picture does not count as outdated, so a picture
// the user chose is left alone. SetAutomaticFlag stores the current version after a refresh, which
// keeps the same item from being rendered again next time.
bool IsOutdated(const SnapshotIconItem& item) {
    return item.automaticTargetIconCache && !item.icon.empty() &&
           item.automaticTargetIconCacheVersion < kAutomaticIconVersion && HasAutomaticTargetIcon(item);
}

// Judges the item as it stands, so call it after the picture and the other fields are set. When
// the flag ends up off, the version goes back to 0 and no stale version number stays behind.
void SetAutomaticFlag(SnapshotIconItem& item, bool allowed) {
    item.automaticTargetIconCache = allowed && HasAutomaticTargetIcon(item) && !item.icon.empty();
    item.automaticTargetIconCacheVersion = item.automaticTargetIconCache ? kAutomaticIconVersion : 0;
}

// Files a command made and must take back if it fails: entry files by absolute path, pictures
// relative to the local data folder. Clean-up failures are ignored.
struct CreatedFiles {
    std::vector<fs::path> entryFiles;
    std::vector<std::string> pictures;

    // Results are dropped so that the caller can return the error that led here. The lists are not
    // cleared, so the object still names the files afterwards.
    void Undo(const LibraryContext& context) const {
        for (const fs::path& file : entryFiles) (void)context.files.RemoveFile(file);
        for (const std::string& picture : pictures) (void)RemoveIconCacheFile(context, picture);
    }
};

// The same picture can be reported twice, once by the render call and once as the path worked out
// from its key; it is kept once. Empty paths mean there is no file to take back.
void RememberPicture(std::vector<std::string>& pictures, const std::string& picture) {
    if (!picture.empty() && std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) {
        pictures.push_back(picture);
    }
}

// The picture an entry asks for, stored under `key`; nothing when the rendered one stays.
Result<std::optional<std::string>> StoreChosenPicture(const LibraryContext& context, const ValidatedIconEntry& entry,
                                                      const std::string& key, bool decodeThenStore) {
    // A generated picture outranks the custom file: with source "custom" and generated_icon
    // filled, this branch is skipped and the generated data is stored below.
    if (entry.icon_source == "custom" && entry.generated_icon.empty()) {
        auto stored =
            context.platform.StoreCustomIconFile(context.app, entry.custom_icon_path, key, IconKind::kLibrary);
        if (!stored) return std::move(stored).takeError();
        return std::optional<std::string>(std::move(stored).value());
    }
    // Without this error a text entry would fall through to the empty result, and the caller would
    // use the picture rendered from the target instead of the text.
    if (entry.icon_source == "text" && entry.generated_icon.empty()) return Err("Generated text icon is required");
    const std::string* dataUri = nullptr;
    if (!entry.generated_icon.empty()) {
        dataUri = &entry.generated_icon;
    } else if (entry.is_website && !entry.website_icon.empty()) {
        dataUri = &entry.website_icon;
    }
    // An empty optional is a success, not a failure: create and import then keep the picture
    // NewIconItem rendered, while an edit renders one itself.
    if (!dataUri) return std::optional<std::string>();
    // Create and import pass true and hand over decoded bytes; an edit passes false and gives the
    // platform the data URI itself. Both ways store a kLibrary picture under the same key.
    if (decodeThenStore) {
        auto bytes = context.platform.DecodeIconBase64(*dataUri);
        if (!bytes) return std::move(bytes).takeError();
        auto stored = context.platform.StoreIconImage(context.app, *bytes, key, IconKind::kLibrary);
        if (!stored) return std::move(stored).takeError();
        return std::optional<std::string>(std::move(stored).value());
    }
    auto stored = context.platform.StoreIconDataUri(context.app, *dataUri, key, IconKind::kLibrary);
    if (!stored) return std::move(stored).takeError();
    return std::optional<std::string>(std::move(stored).value());
}

// The automatic flag lets a later refresh replace the picture with one rendered from the target.
// It therefore has to stay off when the picture came from somewhere else.
bool AutomaticAllowed(const ValidatedIconEntry& entry) {
    return entry.icon_source == "target" && entry.generated_icon.empty() && !entry.is_website && !entry.is_special;
}

// One entry made ready outside the library lock: its files exist, its item waits for an order.
struct PreparedEntry {
    // Kept so that the duplicate check can be repeated on the validated entry once the lock is
    // held.
    ValidatedIconEntry entry;
    SnapshotIconItem item;
    CreatedFiles files;
};

// Steps shared by create and import: entry file, classification, item, fields and picture.
Result<PreparedEntry> PrepareNewEntry(const LibraryContext& context, const fs::path* entriesDir,
                                      ValidatedIconEntry entry, const char* unreadableMessage) {
    PreparedEntry prepared;
    EntryProfile profile = entry.profile;
    // Websites and special entries get no entry file and keep the validated profile. `entriesDir`
    // is read only in this branch, so for those entries it may point to an empty path.
    if (!entry.is_website && !entry.is_special) {
        auto file = CreateManagedEntryFile(context.platform, context.files, *entriesDir, entry);
        if (!file) return std::move(file).takeError();
        // Recorded at once, so each later failure in this function can remove the file again.
        prepared.files.entryFiles.push_back(*file);
        auto classified = ClassifyEntryKind(context.platform, PathToUtf8(*file));
        if (!classified) {
            prepared.files.Undo(context);
            return Err(unreadableMessage);
        }
        profile = std::move(*classified);
    }
    // The order 0 is a placeholder. The real position depends on the largest order in the library,
    // which is known only after the reload under the lock.
    auto item = NewIconItem(context, profile, IconKind::kLibrary, 0);
    if (!item) {
        prepared.files.Undo(context);
        return std::move(item).takeError();
    }
    prepared.item = std::move(item).value();
    RememberPicture(prepared.files.pictures, prepared.item.icon);
    prepared.item.origin = entry.origin;
    // Applied after NewIconItem has filled in its defaults, so that the entry's values have the
    // last word, and before SetAutomaticFlag, which looks at the finished item.
    ApplyEntryFields(entry, prepared.item);
    // The chosen picture is stored under the item's id, the key the rendered picture was made
    // with.
    auto picture = StoreChosenPicture(context, entry, prepared.item.id, true);
    // Whatever was stored under the item's key goes with a failure as well.
    RememberPicture(prepared.files.pictures, PicturePath(IconKind::kLibrary, prepared.item.id));
    if (!picture) {
        prepared.files.Undo(context);
        return std::move(picture).takeError();
    }
    // With no chosen picture, item.icon keeps pointing at the rendered one.
    if (*picture) {
        prepared.item.icon = **picture;
        RememberPicture(prepared.files.pictures, prepared.item.icon);
    }
    // NewIconItem switched the flag on for its rendered picture; this decides again now that the
    // final picture and its source are known.
    SetAutomaticFlag(prepared.item, AutomaticAllowed(entry));
    prepared.entry = std::move(entry);
    return prepared;
}

// Sorts pointers instead of copying the items, so the result must not outlive `items` or be used
// after that vector changes.
template <class Item>
std::vector<const SnapshotIconItem*> SortedSelection(const std::vector<SnapshotIconItem>& items, bool visibleOnly) {
    std::vector<const SnapshotIconItem*> selection;
    for (const SnapshotIconItem& item : items) {
        if (!visibleOnly || !item.hidden) selection.push_back(&item);
    }
    // Stable, so items that share a display order keep their stored sequence. Items a, b, c with
    // orders 2, 1, 2 come out as b, a, c.
    std::stable_sort(selection.begin(), selection.end(), [](const SnapshotIconItem* a, const SnapshotIconItem* b) {
        return a->displayOrder < b->displayOrder;
    });
    return selection;
}

void FillListItem(const LibraryContext& context, const SnapshotIconItem& item, records::IconListItem& out) {
    out.id = item.id;
    out.name = item.name;
    out.path = item.path;
    out.targetPath = item.targetPath;
    out.launchArguments = item.launchArguments;
    out.workingDirectory = item.workingDirectory;
    out.customIconPath = item.customIconPath;
    // An item without a picture, or whose path does not resolve inside the data folder, is still
    // listed; its iconBase64 simply keeps its initial value.
    if (!item.icon.empty()) {
        if (auto picture = ResolveInsideDataDir(context.dataDir, item.icon)) {
            out.iconBase64 = context.platform.ReadImageDataUri(PathToUtf8(*picture));
        }
    }
    out.iconSource = NormalizeIconSource(item);
    out.iconColor = NormalizeIconColor(item);
    out.iconText = item.iconText;
    out.itemType = item.itemType;
    out.origin = item.origin;
}

// The lock is released on return, so the result is a copy that may be out of date at once. It
// serves for early checks; code that goes on to write takes the lock itself and calls
// LoadIconLibrary under it.
Result<IconSnapshot> LoadLocked(const LibraryContext& context) {
    std::lock_guard lock(LibraryFileMutex());
    return LoadIconLibrary(context);
}

}  // namespace

// ---- records and lists ----

Result<SnapshotIconItem> NewIconItem(const LibraryContext& context, const EntryProfile& profile, IconKind kind,
                                     std::uint64_t displayOrder) {
    // The id is also the key of the rendered picture, which ties the picture's file name to the
    // item.
    auto id = NewUuidV4();
    if (!id) return std::move(id).takeError();
    SnapshotIconItem item;
    item.id = std::move(id).value();
    item.key = IconEntryKey(profile);
    auto icon = context.platform.RenderEntryIcon(context.app, profile, item.id, kind);
    if (!icon) {
        // A failed render returns no path but may have left something behind, so the path is
        // worked out from the key.
        RemoveUncommittedIconCache(context, PicturePath(kind, item.id));
        return std::move(icon).takeError();
    }
    item.icon = std::move(icon).value();
    item.name = profile.name;
    item.path = profile.path;
    item.targetPath = profile.target_path;
    item.itemType = profile.item_type;
    item.displayOrder = displayOrder;
    item.iconSource = "target";
    item.iconColor = "none";
    item.origin = "import";
    // Has to follow the assignments of icon and path fields above, since the flag depends on them.
    // A caller that puts in another picture must set the flag again.
    SetAutomaticFlag(item, true);
    return item;
}

// A failure is printed rather than returned, because callers are already handling another outcome
// that matters more to their own caller.
void RemoveUncommittedIconCache(const LibraryContext& context, const std::string& relativePath) {
    if (auto removed = RemoveIconCacheFile(context, relativePath); !removed) {
        PrintLine("Failed to remove uncommitted icon cache " + relativePath + ": " + removed.error());
    }
}

Result<IconSnapshot> RefreshIconCache(const LibraryContext& context) {
    // Holds copies because the first snapshot is gone by the time rendering starts. `oldIcon`
    // later shows whether the item was changed in between, and an empty `newIcon` marks an entry
    // whose render failed.
    struct Outdated {
        std::string id;
        std::string oldIcon;
        EntryProfile profile;
        std::string newIcon;
    };
    std::vector<Outdated> outdated;
    {
        std::lock_guard lock(LibraryFileMutex());
        auto library = LoadIconLibrary(context);
        if (!library) return library;
        for (const SnapshotIconItem& item : library->icons) {
            if (IsOutdated(item))
                outdated.push_back({item.id, item.icon, {item.name, item.path, item.targetPath, item.itemType}, {}});
        }
        // With nothing to render, the first read is the answer and the library file is not
        // written.
        if (outdated.empty()) return library;
    }

    // Rendering is slow (shell calls); it runs without the lock.
    for (Outdated& entry : outdated) {
        // A new key, not the item's id, gives the new picture its own file. The stored library
        // still names the old picture until the write succeeds, so that one must stay intact.
        auto key = NewUuidV4();
        if (!key) {
            PrintLine("Failed to refresh icon cache for " + entry.id + ": " + key.error());
            // One failure does not stop the others. The item keeps its old picture and version, so
            // the next refresh tries it again.
            continue;
        }
        const std::string newPath = PicturePath(IconKind::kLibrary, *key);
        auto rendered = context.platform.RenderEntryIcon(context.app, entry.profile, *key, IconKind::kLibrary);
        if (!rendered) {
            PrintLine("Failed to refresh icon cache for " + entry.id + ": " + rendered.error());
            RemoveUncommittedIconCache(context, newPath);
            continue;
        }
        entry.newIcon = std::move(rendered).value();
    }

    std::vector<std::string> replaced;
    std::vector<std::string> unused;
    // A placeholder only: the block below either returns early or replaces it with the library.
    Result<IconSnapshot> result = Err("");
    {
        std::lock_guard lock(LibraryFileMutex());
        auto library = LoadIconLibrary(context);
        if (!library) {
            for (const Outdated& entry : outdated) RemoveUncommittedIconCache(context, entry.newIcon);
            return library;
        }
        bool changed = false;
        for (const Outdated& entry : outdated) {
            if (entry.newIcon.empty()) continue;
            SnapshotIconItem* item = FindById(library->icons, entry.id);
            // Another command changed or removed the item meanwhile: its own state wins.
            if (!item || item->icon != entry.oldIcon || !IsOutdated(*item)) {
                unused.push_back(entry.newIcon);
                continue;
            }
            item->icon = entry.newIcon;
            // Called after the new picture is in place; it stamps the current version, so the item
            // is no longer outdated.
            SetAutomaticFlag(*item, true);
            replaced.push_back(entry.oldIcon);
            changed = true;
        }
        if (changed) {
            if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, *library); !written) {
                // The stored library still names the old pictures after a failed write, so the new
                // ones are removed and the old ones are kept.
                for (const Outdated& entry : outdated) RemoveUncommittedIconCache(context, entry.newIcon);
                return std::move(written).takeError();
            }
        }
        result = std::move(library);
    }
    // Old pictures go only now that the written library no longer names them. A failed removal
    // leaves a spare file and is printed, but the refresh still counts as done.
    for (const std::string& old : replaced) {
        if (auto removed = RemoveIconCacheFile(context, old); !removed) {
            PrintLine("Failed to remove replaced icon cache " + old + ": " + removed.error());
        }
    }
    for (const std::string& picture : unused) RemoveUncommittedIconCache(context, picture);
    return result;
}

std::vector<records::IconListItem> BuildIconList(const LibraryContext& context,
                                                 const std::vector<SnapshotIconItem>& items) {
    std::vector<records::IconListItem> list;
    for (const SnapshotIconItem* item : SortedSelection<records::IconListItem>(items, true)) {
        FillListItem(context, *item, list.emplace_back());
    }
    return list;
}

std::vector<records::IconManagerItem> BuildIconManagerList(const LibraryContext& context,
                                                           const std::vector<SnapshotIconItem>& items) {
    std::vector<records::IconManagerItem> list;
    for (const SnapshotIconItem* item : SortedSelection<records::IconManagerItem>(items, false)) {
        // The reference is finished with before the next emplace_back, which may move the
        // elements.
        records::IconManagerItem& out = list.emplace_back();
        FillListItem(context, *item, out);
        out.hidden = item->hidden;
    }
    return list;
}

// Listing is not a pure read: through RefreshIconCache it may render pictures, rewrite the library
// file and delete replaced pictures.
Result<std::vector<records::IconListItem>> ListIcons(const LibraryContext& context, std::uint32_t) {
    auto library = RefreshIconCache(context);
    if (!library) return Err("Failed to load icon snapshots: " + library.error());
    return BuildIconList(context, library->icons);
}

Result<std::vector<records::IconManagerItem>> ListIconManagerItems(const LibraryContext& context, std::uint32_t) {
    auto library = RefreshIconCache(context);
    if (!library) return Err("Failed to load icon manager snapshot data: " + library.error());
    return BuildIconManagerList(context, library->icons);
}

std::vector<records::IconListItem> GetIcons(const LibraryContext& context, std::uint32_t iconSize) {
    auto list = ListIcons(context, iconSize);
    if (!list) {
        PrintLine(list.error());
        return {};
    }
    return std::move(list).value();
}

// ---- creating, editing, importing ----

Result<ImportStats> CreateIconEntry(const LibraryContext& context, const records::CreateIconEntryInput& input) {
    auto entry = ValidateIconEntry(context.platform, input, false);
    if (!entry) return std::move(entry).takeError();
    {
        auto library = LoadLocked(context);
        if (!library) return std::move(library).takeError();
        // A duplicate is reported as a normal result with a count of 1, not as an error. This
        // early check saves making files for nothing; the one under the lock below decides.
        if (FindDuplicateIcon(library->icons, nullptr, *entry)) return ImportStats{0, 1, 0};
    }
    // Stays an empty path for website and special entries, for which PrepareNewEntry does not look
    // at it.
    Result<fs::path> entriesDir = fs::path();
    if (!entry->is_website && !entry->is_special) {
        entriesDir = IconLibraryEntriesDir(context.dataDir);
        if (!entriesDir) return std::move(entriesDir).takeError();
    }
    // The entry is moved away here, so later checks use prepared->entry.
    auto prepared =
        PrepareNewEntry(context, &*entriesDir, std::move(entry).value(), "Created icon entry could not be read");
    if (!prepared) return std::move(prepared).takeError();

    // Held until the function returns, so that the duplicate check, the new display order and the
    // write all rest on the same copy of the library.
    std::lock_guard lock(LibraryFileMutex());
    auto library = LoadIconLibrary(context);
    if (!library) {
        prepared->files.Undo(context);
        return std::move(library).takeError();
    }
    // Checked again: another command may have added the same target while this one rendered.
    if (FindDuplicateIcon(library->icons, nullptr, prepared->entry)) {
        prepared->files.Undo(context);
        return ImportStats{0, 1, 0};
    }
    // The new item goes last: with a largest order of 7 it gets 8. Saturating keeps the top value
    // at its limit, where wrapping to 0 would put the item first.
    prepared->item.displayOrder = SaturatingAdd(LargestDisplayOrder(*library), 1);
    library->icons.push_back(prepared->item);
    if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, *library); !written) {
        prepared->files.Undo(context);
        return std::move(written).takeError();
    }
    return ImportStats{1, 0, 0};
}

Status UpdateIconEntry(const LibraryContext& context, const records::UpdateIconEntryInput& input) {
    auto entry = ValidateIconEntry(context.platform, input, true);
    if (!entry) return std::move(entry).takeError();
    constexpr char kGone[] = "Icon entry no longer exists";
    constexpr char kTaken[] = "An icon with the same target and launch options already exists";
    {
        auto library = LoadLocked(context);
        if (!library) return std::move(library).takeError();
        // Both checks turn down a hopeless edit before files are made, and both are repeated under
        // the lock because the answer can change meanwhile.
        if (!FindById(library->icons, input.id)) return Err(kGone);
        if (FindDuplicateIcon(library->icons, &input.id, *entry)) return Err(kTaken);
    }
    // Needed for website and special entries too, unlike in CreateIconEntry: the clean-up at the
    // end compares the old entry file's folder with it.
    auto entriesDir = IconLibraryEntriesDir(context.dataDir);
    if (!entriesDir) return std::move(entriesDir).takeError();

    CreatedFiles created;
    std::optional<fs::path> newEntryFile;
    if (!entry->is_website && !entry->is_special) {
        auto file = CreateManagedEntryFile(context.platform, context.files, *entriesDir, *entry);
        if (!file) return std::move(file).takeError();
        newEntryFile = *file;
        created.entryFiles.push_back(*file);
    }
    // The edited item keeps its id but gets a picture under a new key, so a failed edit leaves the
    // old picture untouched.
    auto key = NewUuidV4();
    if (!key) {
        created.Undo(context);
        return std::move(key).takeError();
    }
    const std::string newPicturePath = PicturePath(IconKind::kLibrary, *key);
    // Recorded before anything is stored there, so that the remains of a failed store or render
    // are removed as well.
    created.pictures.push_back(newPicturePath);
    EntryProfile profile = entry->profile;
    if (newEntryFile) {
        auto classified = ClassifyEntryKind(context.platform, PathToUtf8(*newEntryFile));
        if (!classified) {
            created.Undo(context);
            return Err("Updated icon entry could not be read");
        }
        // From here the item describes the new entry file instead of the profile from validation.
        profile = std::move(*classified);
    }
    auto chosen = StoreChosenPicture(context, *entry, *key, false);
    if (!chosen) {
        created.Undo(context);
        return std::move(chosen).takeError();
    }
    std::string picture;
    if (*chosen) {
        picture = **chosen;
    } else {
        // No picture was chosen, so one is rendered from the new profile under the same new key.
        auto rendered = context.platform.RenderEntryIcon(context.app, profile, *key, IconKind::kLibrary);
        if (!rendered) {
            created.Undo(context);
            return std::move(rendered).takeError();
        }
        picture = std::move(rendered).value();
    }
    RememberPicture(created.pictures, picture);

    std::string oldIcon;
    std::string oldPath;
    {
        std::lock_guard lock(LibraryFileMutex());
        auto library = LoadIconLibrary(context);
        if (!library) {
            created.Undo(context);
            return std::move(library).takeError();
        }
        SnapshotIconItem* item = FindById(library->icons, input.id);
        if (!item) {
            created.Undo(context);
            return Err(kGone);
        }
        if (FindDuplicateIcon(library->icons, &input.id, *entry)) {
            created.Undo(context);
            return Err(kTaken);
        }
        // Read from the fresh copy and before the fields are overwritten: another edit may have
        // replaced picture and file since the first check, and these are the ones to remove.
        oldIcon = item->icon;
        oldPath = item->path;
        item->key = IconEntryKey(profile);
        item->path = profile.path;
        item->targetPath = profile.target_path;
        item->itemType = profile.item_type;
        item->icon = picture;
        item->icons.reset();
        ApplyEntryFields(*entry, *item);
        // Comes after the picture and the entry's fields, both of which the flag depends on.
        SetAutomaticFlag(*item, AutomaticAllowed(*entry));
        if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, *library); !written) {
            created.Undo(context);
            return written;
        }
    }
    // If both paths were equal, this would delete the picture just saved. The edit is already
    // written, so a failed removal is ignored.
    if (oldIcon != picture) (void)RemoveIconCacheFile(context, oldIcon);
    const fs::path old = PathFromUtf8(oldPath);
    std::error_code error;
    // The old file is deleted only if it lies directly in the entries folder, so an item that
    // pointed at a program elsewhere does not cost the user that file. symlink_status does not
    // follow links, so a link is not taken for a regular file. The last test protects a new entry
    // file with the same path.
    if (!oldPath.empty() && old.parent_path().lexically_normal() == entriesDir->lexically_normal() &&
        fs::is_regular_file(fs::symlink_status(old, error)) && !error &&
        (!newEntryFile || old.lexically_normal() != newEntryFile->lexically_normal())) {
        (void)context.files.RemoveFile(old);
    }
    return {};
}

// A bad entry is counted and skipped; only trouble with the entries folder or with loading or
// writing the library fails the whole call.
Result<ImportStats> ImportAppEntries(const LibraryContext& context,
                                     const std::vector<records::CreateIconEntryInput>& entries) {
    ImportStats stats;
    if (entries.empty()) return stats;
    auto entriesDir = IconLibraryEntriesDir(context.dataDir);
    if (!entriesDir) return std::move(entriesDir).takeError();
    auto start = LoadLocked(context);
    if (!start) return std::move(start).takeError();

    // Starts as the stored items and grows with each prepared one, so repeats within the batch are
    // found too. Inputs A, A and one invalid entry prepare one item and count one duplicate and
    // one invalid.
    std::vector<SnapshotIconItem> working = std::move(start->icons);
    std::vector<PreparedEntry> prepared;
    for (const records::CreateIconEntryInput& input : entries) {
        auto entry = ValidateIconEntry(context.platform, input, false);
        if (!entry) {
            stats.invalidCount = SaturatingAdd(stats.invalidCount, 1);
            continue;
        }
        if (FindDuplicateIcon(working, nullptr, *entry)) {
            stats.duplicateCount = SaturatingAdd(stats.duplicateCount, 1);
            continue;
        }
        auto ready =
            PrepareNewEntry(context, &*entriesDir, std::move(entry).value(), "Created icon entry could not be read");
        if (!ready) {
            // PrepareNewEntry has already taken back the files it recorded, so counting is all
            // that is left.
            stats.invalidCount = SaturatingAdd(stats.invalidCount, 1);
            continue;
        }
        working.push_back(ready->item);
        prepared.push_back(std::move(ready).value());
    }
    if (prepared.empty()) return stats;

    std::lock_guard lock(LibraryFileMutex());
    auto library = LoadIconLibrary(context);
    const auto undoAll = [&] {
        for (const PreparedEntry& ready : prepared) ready.files.Undo(context);
    };
    if (!library) {
        undoAll();
        return std::move(library).takeError();
    }
    // Counts up only for items really added: with a largest order of 7, two additions around a
    // duplicate get 8 and 9.
    std::uint64_t order = LargestDisplayOrder(*library);
    // These pointers stay valid because `prepared` no longer grows.
    std::vector<const PreparedEntry*> added;
    for (PreparedEntry& ready : prepared) {
        // What other commands stored meanwhile counts as already there.
        if (FindDuplicateIcon(library->icons, nullptr, ready.entry)) {
            ready.files.Undo(context);
            stats.duplicateCount = SaturatingAdd(stats.duplicateCount, 1);
            continue;
        }
        order = SaturatingAdd(order, 1);
        ready.item.displayOrder = order;
        library->icons.push_back(ready.item);
        added.push_back(&ready);
        stats.importedCount = SaturatingAdd(stats.importedCount, 1);
    }
    if (added.empty()) return stats;
    if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, *library); !written) {
        // Entries found to be duplicates undid their files in the loop, so only the added ones
        // remain.
        for (const PreparedEntry* ready : added) ready->files.Undo(context);
        return std::move(written).takeError();
    }
    return stats;
}

Result<std::string> GetIconEditSource(const LibraryContext& context, const std::string& id) {
    auto library = RefreshIconCache(context);
    if (!library) return std::move(library).takeError();
    const SnapshotIconItem* item = FindById(library->icons, id);
    if (!item) return Err("Icon entry was not found");
    // An item without a picture gives an empty string as a success; a picture that exists in the
    // record but cannot be read gives an error below.
    if (item->icon.empty()) return std::string();
    // For a picture path of the legacy kind, the user's own image file is preferred as the source.
    // If it can no longer be read, the stored picture is used.
    if (IsLegacySizeIconPath(item->icon) && !item->customIconPath.empty()) {
        if (auto uri = context.platform.ImageFileDataUri(item->customIconPath)) return std::move(*uri);
    }
    std::string uri;
    if (auto picture = ResolveInsideDataDir(context.dataDir, item->icon)) {
        uri = context.platform.ReadImageDataUri(PathToUtf8(*picture));
    }
    if (uri.empty()) return Err("Icon edit source could not be read");
    return uri;
}

Result<ImportStats> ImportDroppedPaths(const LibraryContext& context, const std::vector<std::string>& paths) {
    // A large drop blocks the main thread for its whole length; the line says which step of
    // the per-path work the time goes to.
    PhaseTimes times("import_dropped_paths paths=" + std::to_string(paths.size()));
    const ActivePhaseTimes activeTimes(times);
    // Prints on each way out, early errors included. It is declared after `times` and so destroyed
    // before it, while locals declared later, such as writePhase, are gone by then.
    struct PrintAtEnd {
        const PhaseTimes& times;
        ~PrintAtEnd() { times.Print(); }
    } const printAtEnd{times};
    // Dropped files of one type share their system icon: it is converted once per call.
    const ImageListBatch systemImages;

    auto entriesDir = IconLibraryEntriesDir(context.dataDir);
    if (!entriesDir) return std::move(entriesDir).takeError();
    TimedPhase loadPhase("load");
    auto start = LoadLocked(context);
    loadPhase.Stop();
    if (!start) return std::move(start).takeError();
    // Holds the keys of stored items and, as the loop goes on, of this drop, so a path given twice
    // is imported once.
    std::set<std::string> keys;
    CollectDuplicateKeys(keys, start->icons);

    struct Dropped {
        std::string key;
        std::string storedKey;
        SnapshotIconItem item;
        CreatedFiles files;
    };
    std::vector<Dropped> dropped;
    ImportStats stats;
    // Once a path has passed the checks, a failure to make its item cancels the whole drop, unlike
    // in ImportAppEntries. The item in work is not in `dropped` yet and has to be undone
    // separately.
    const auto undoAll = [&] {
        for (const Dropped& d : dropped) d.files.Undo(context);
    };
    for (const std::string& raw : paths) {
        const std::string path(unicode::TrimWhiteSpace(raw));
        if (path.empty()) {
            stats.invalidCount = SaturatingAdd(stats.invalidCount, 1);
            continue;
        }
        TimedPhase classifyPhase("classify");
        // A path the system would read as another (relative, a device, cut at a NUL) is invalid.
        auto profile = FileSystemPathProblem(path) ? std::nullopt : ClassifyEntryKind(context.platform, path);
        classifyPhase.Stop();
        if (!profile) {
            stats.invalidCount = SaturatingAdd(stats.invalidCount, 1);
            continue;
        }
        std::string key = DuplicateKey(profile->target_path, profile->path);
        // The key the new item is stored under: a fresh shortcut points at the dropped path
        // itself, which differs from the classification's target for an Internet shortcut (its
        // address). Both are checked so that the same .url dropped again is a duplicate.
        std::string storedKey = HasExtensionIgnoreCase(path, "lnk") ? key : DuplicateKey(path, path);
        if (keys.count(key) != 0 || keys.count(storedKey) != 0) {
            stats.duplicateCount = SaturatingAdd(stats.duplicateCount, 1);
            continue;
        }
        Dropped d;
        d.key = key;
        d.storedKey = storedKey;
        TimedPhase entryFilePhase("entry_file");
        auto named = SanitizeFileName(*entriesDir, path);
        if (!named) {
            undoAll();
            return std::move(named).takeError();
        }
        const fs::path file = std::move(named).value();
        const std::string fileText = PathToUtf8(file);
        if (HasExtensionIgnoreCase(path, "lnk")) {
            if (auto copied = context.files.CopyTo(PathFromUtf8(path), file); !copied) {
                undoAll();
                return Err("Failed to copy shortcut " + path + " to " + fileText + ": " + copied.error());
            }
            d.files.entryFiles.push_back(file);
        } else {
            auto made = context.platform.CreateShortcutFile(fileText, path, "", "");
            // Recorded before the result is checked, so that a half-made shortcut is removed too.
            d.files.entryFiles.push_back(file);
            if (!made) {
                d.files.Undo(context);
                undoAll();
                return std::move(made).takeError();
            }
        }
        entryFilePhase.Stop();
        TimedPhase entryClassifyPhase("entry_classify");
        // Classified again because the item must describe the file in the entries folder, not the
        // dropped path, which the user may move or delete.
        auto classified = ClassifyEntryKind(context.platform, fileText);
        entryClassifyPhase.Stop();
        if (!classified) {
            d.files.Undo(context);
            undoAll();
            return Err("Imported icon entry could not be read");
        }
        TimedPhase renderPhase("render");
        auto item = NewIconItem(context, *classified, IconKind::kLibrary, 0);
        renderPhase.Stop();
        if (!item) {
            d.files.Undo(context);
            undoAll();
            return std::move(item).takeError();
        }
        d.item = std::move(item).value();
        RememberPicture(d.files.pictures, d.item.icon);
        // Added only once the item is complete. Moving is fine here because `d` took its own
        // copies earlier, and they are needed for the check under the lock.
        keys.insert(std::move(key));
        keys.insert(std::move(storedKey));
        stats.importedCount = SaturatingAdd(stats.importedCount, 1);
        dropped.push_back(std::move(d));
    }
    if (dropped.empty()) return stats;

    std::lock_guard lock(LibraryFileMutex());
    TimedPhase reloadPhase("load");
    auto library = LoadIconLibrary(context);
    reloadPhase.Stop();
    if (!library) {
        undoAll();
        return std::move(library).takeError();
    }
    // A new set is needed: `keys` already contains this drop's own keys, and checking against it
    // would make each item a duplicate of itself.
    std::set<std::string> current;
    CollectDuplicateKeys(current, library->icons);
    std::uint64_t order = LargestDisplayOrder(*library);
    std::vector<const Dropped*> added;
    for (Dropped& d : dropped) {
        // A target another command stored meanwhile is a duplicate after all.
        if (current.count(d.key) != 0 || current.count(d.storedKey) != 0) {
            d.files.Undo(context);
            // The item was counted as imported when it was prepared, so the count moves over. Of
            // three prepared files with one stored by another command meanwhile, imported goes
            // from 3 to 2 and duplicates go up by 1.
            stats.importedCount -= 1;
            stats.duplicateCount = SaturatingAdd(stats.duplicateCount, 1);
            continue;
        }
        current.insert(d.key);
        current.insert(d.storedKey);
        order = SaturatingAdd(order, 1);
        d.item.displayOrder = order;
        library->icons.push_back(d.item);
        added.push_back(&d);
    }
    if (added.empty()) return stats;
    TimedPhase writePhase("write");
    if (auto written = WriteIconSnapshot(context, IconKind::kLibrary, *library); !written) {
        // Items turned down in the loop have already removed their files; these are the rest. The
        // counts are dropped, since nothing was stored.
        for (const Dropped* d : added) d->files.Undo(context);
        return std::move(written).takeError();
    }
    return stats;
}

}  // namespace pinnacove::icons
