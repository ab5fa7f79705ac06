/*
 * Walks the configured folders depth-first into one flat entry list, then appends the registered
 * applications whose paths are not in it yet. The configuration is reduced once to walk settings;
 * each root then gets a record and, if it is enabled, present and not a repeat, a recursive walk.
 * The roots share one list and one cap, so early roots can leave no room for later ones. The
 * registered applications have to come after the walks, because they are checked against what the
 * walks found. The default folders are looked up independently of all this.
 */
#include "shell_integration/app_scan/launcher_catalog.h"

#include <algorithm>
#include <unordered_set>

#include "base/paths.h"
#include "base/unicode.h"
#include "shell_integration/app_scan/app_finds.h"

namespace pinnacove::app_scan {

namespace fs = std::filesystem;
using records::LauncherCatalogEntry;
using unicode::TrimWhiteSpace;

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// True for a letter and a colon alone, as in "C:"; a following separator makes it false.
bool IsDriveText(std::string_view text) {
    return text.size() == 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Adds nothing for an ill-formed name: its text holds replacement characters, so the path text
// would not lead back to the file. The cap is not checked here; WalkCatalogFolder does that before
// it calls.
void PushCatalogEntry(ScanSystem& system, std::vector<LauncherCatalogEntry>& entries, const DirectoryEntry& found,
                      const std::string& parentText, bool isFolder) {
    if (found.name.empty() || !found.nameValid) return;
    LauncherCatalogEntry entry;
    entry.path = found.pathText;
    entry.name = found.name;
    entry.parent = parentText;
    entry.isFile = !isFolder;
    entry.isFolder = isFolder;
    // Files of any kind are asked for a target. One that is not a readable shortcut gets an empty
    // text, which CatalogSummaryLine does not count as resolved.
    if (!isFolder) entry.targetPath = system.ShortcutTarget(found.pathText).value_or(std::string());
    entries.push_back(std::move(entry));
}

bool ListsFile(const DirectoryEntry& found, const CatalogWalkSettings& settings) {
    if (settings.allFiles) return true;
    if (!found.nameValid) return false;
    const std::optional<std::string_view> extension = FileExtension(found.name);
    if (!extension) return false;
    // With no extension configured and no "*", this is false for any file, and the walk can then
    // add nothing but folders.
    return std::any_of(settings.extensions.begin(), settings.extensions.end(),
                       [&](const std::string& wanted) { return unicode::EqualsIgnoreAsciiCase(*extension, wanted); });
}

void AddRegisteredApps(ScanSystem& system, std::vector<LauncherCatalogEntry>& entries) {
    const std::vector<ScannedApp> apps = CollectRegisteredApps(system);
    std::unordered_set<std::string> seen;
    seen.reserve(entries.size() + apps.size());
    // Walked entries are recorded first, so where a registered application has the same path, the
    // walked entry stays and the application is left out.
    for (const LauncherCatalogEntry& entry : entries) seen.insert(unicode::ToLowerFull(TrimWhiteSpace(entry.path)));
    for (const ScannedApp& app : apps) {
        if (entries.size() >= kMaxCatalogEntries) return;
        const std::string_view path = TrimWhiteSpace(app.source_path);
        // The insert is test and record in one: it fails for a path already listed by a walk or by
        // an earlier application. Both sides are trimmed and lowered, so a difference in case
        // alone does not give a second entry.
        if (path.empty() || !seen.insert(unicode::ToLowerFull(path)).second) continue;
        LauncherCatalogEntry entry;
        entry.path = std::string(path);
        entry.name = app.display_name;
        entry.parent = app.item_type == ImportItemType::kUwp ? std::string() : ParentPathText(path);
        entry.isFile = true;
        entry.targetPath = app.target_path;
        entry.registeredApp = true;
        entries.push_back(std::move(entry));
    }
}

}  // namespace

// Brings the configured extensions into the form ListsFile compares: " .EXE " is trimmed to
// ".EXE", loses its dot and is stored as "exe". Stored entries count towards the limit, repeats
// included; blank or overlong ones do not.
CatalogWalkSettings MakeCatalogWalkSettings(const records::LauncherCatalogConfig& config) {
    CatalogWalkSettings settings;
    settings.includeFolders = config.includeFolders;
    for (const std::string& raw : config.extensions) {
        // Every file of the walk is held against the list: a page sends no more than this.
        if (settings.extensions.size() >= kMaxCatalogExtensions) break;
        std::string_view extension = TrimWhiteSpace(raw);
        if (extension.size() > kMaxCatalogExtensionBytes) continue;
        // Asked before the dots go, so ".*" is neither the switch nor an extension.
        if (extension == "*") settings.allFiles = true;
        while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
        std::string lowered = unicode::ToLowerFull(extension);
        // "*" has already set the switch above and must not be stored as an extension as well. An
        // entry made of dots alone is empty by now and is dropped too.
        if (lowered.empty() || lowered == "*") continue;
        settings.extensions.push_back(std::move(lowered));
    }
    return settings;
}

// The key is for comparing roots, not for opening them: "C:\" becomes "c:" and "/" becomes empty.
// The caller trims white space beforehand.
std::string CatalogRootKey(std::string_view trimmedPath) {
    std::string key(trimmedPath);
    std::replace(key.begin(), key.end(), '\\', '/');
    while (!key.empty() && key.back() == '/') key.pop_back();
    return unicode::ToLowerFull(key);
}

// Works on the text alone and reads nothing from disk. Trailing separators go first, so "C:\Apps\"
// gives "C:\". When no separator is left, as for "a.exe" or for "C:\" itself, the result is empty.
std::string ParentPathText(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string_view::npos) return {};
    // For "C:\a.exe" the slash is at 2 and the parent is "C:"; the root case below then takes 2 +
    // 1 characters of the path, which gives "C:\".
    std::string_view parent = path.substr(0, slash);
    while (!parent.empty() && IsSeparator(parent.back())) parent.remove_suffix(1);
    // A root keeps its separator: "C:\" and "/", never "C:" or nothing.
    if (parent.empty() || IsDriveText(parent)) return std::string(path.substr(0, parent.size() + 1));
    return std::string(parent);
}

// Lists a folder and then its subfolders, each folder entry ahead of its contents. The depth
// counts levels of listing: with 1, subfolders may get entries of their own but are not opened,
// because their call arrives with 0.
void WalkCatalogFolder(ScanSystem& system, const fs::path& folder, const std::string& folderText, std::uint64_t depth,
                       const CatalogWalkSettings& settings, std::vector<LauncherCatalogEntry>& entries) {
    if (depth == 0 || entries.size() >= kMaxCatalogEntries) return;
    const std::optional<std::vector<DirectoryEntry>> found = system.ListDirectory(folder);
    if (!found) return;
    for (const DirectoryEntry& item : *found) {
        if (entries.size() >= kMaxCatalogEntries) return;
        // A link to a directory is neither listed nor entered. It may point back to a folder above
        // it, and the walk would then repeat the same contents down to the depth limit. Links to
        // files go on to the tests below.
        if (item.IsLinkToDirectory()) continue;
        if (item.isDirectory) {
            if (settings.includeFolders) PushCatalogEntry(system, entries, item, folderText, true);
            // Descends by the native path and not by its text, so a subfolder with an ill-formed
            // name is still walked although it gets no entry itself.
            WalkCatalogFolder(system, item.path, item.pathText, depth - 1, settings, entries);
            continue;
        }
        if (ListsFile(item, settings)) PushCatalogEntry(system, entries, item, folderText, false);
    }
}

records::LauncherCatalog GetLauncherCatalog(ScanSystem& system, const records::LauncherCatalogConfig& config) {
    const CatalogWalkSettings settings = MakeCatalogWalkSettings(config);
    records::LauncherCatalog catalog;
    std::unordered_set<std::string> seenKeys;
    // The limit applies to configured rows, so a blank one uses up one of the 16 although it gets
    // no record.
    const std::size_t examined = std::min(config.folders.size(), kMaxCatalogRoots);
    for (std::size_t i = 0; i < examined; ++i) {
        const records::CatalogFolderConfig& folder = config.folders[i];
        const std::string path(TrimWhiteSpace(folder.path));
        if (path.empty()) continue;
        records::LauncherCatalogRoot root;
        root.key = CatalogRootKey(path);
        root.path = path;
        root.maxDepth = std::min(folder.maxDepth, kMaxCatalogDepth);
        root.enabled = folder.enabled;
        // Remembered whether or not the folder is walked: a disabled first copy still makes
        // the second a duplicate.
        root.duplicate = !seenKeys.insert(root.key).second;
        root.exists = system.IsDirectory(path);
        const std::size_t before = catalog.entries.size();
        if (root.enabled && root.exists && !root.duplicate) {
            // The record keeps a configured 0 as 0 while the walk takes it as 32 levels. Other
            // values are capped: 20 is walked, and reported, as 8.
            const std::uint64_t depth = folder.maxDepth == 0 ? kUnlimitedCatalogDepth : root.maxDepth;
            WalkCatalogFolder(system, PathFromUtf8(path), path, depth, settings, catalog.entries);
        }
        // The list is shared, so a root's count is the growth during its own walk, and zero if it
        // was not walked. The registered applications are added later and belong to no root's
        // count.
        root.entryCount = catalog.entries.size() - before;
        catalog.roots.push_back(std::move(root));
    }
    if (config.includeRegisteredApps) AddRegisteredApps(system, catalog.entries);
    // The walks stop at the cap without reporting it, so a full list is taken as cut short.
    catalog.truncated = catalog.entries.size() >= kMaxCatalogEntries;
    return catalog;
}

// Keeps the order of the table and leaves out folders that cannot be resolved or do not exist, so
// the result may be empty. The depths lie between 1 and kMaxCatalogDepth, so GetLauncherCatalog
// would use them unchanged.
std::vector<records::DefaultLauncherFolder> GetDefaultLauncherFolders(ScanSystem& system) {
    static constexpr struct {
        KnownFolder folder;
        std::uint64_t depth;
    } kDefaults[] = {
        {KnownFolder::kPrograms, 4},      {KnownFolder::kCommonPrograms, 4}, {KnownFolder::kDesktop, 2},
        {KnownFolder::kPublicDesktop, 2}, {KnownFolder::kQuickLaunch, 2},
    };
    std::vector<records::DefaultLauncherFolder> folders;
    for (const auto& row : kDefaults) {
        std::optional<std::string> path = KnownFolderPath(system, row.folder);
        if (!path || !system.IsDirectory(*path)) continue;
        folders.push_back({std::move(*path), row.depth});
    }
    return folders;
}

std::string CatalogSummaryLine(const records::LauncherCatalog& catalog) {
    std::size_t registered = 0;
    std::size_t resolved = 0;
    for (const LauncherCatalogEntry& entry : catalog.entries) {
        if (entry.registeredApp) ++registered;
        // Registered applications that have a target are counted here as well.
        if (!entry.targetPath.empty()) ++resolved;
    }
    std::string line = "launcher catalog: collected " + std::to_string(catalog.entries.size()) + " entries (" +
                       std::to_string(registered) + " registered apps), " + std::to_string(resolved) +
                       " shortcut targets resolved, roots: ";
    // Repeated and disabled roots appear too, with a count of zero: a folder configured twice can
    // read "c:/apps=12 c:/apps=0".
    for (std::size_t i = 0; i < catalog.roots.size(); ++i) {
        if (i > 0) line.push_back(' ');
        line += catalog.roots[i].key + "=" + std::to_string(catalog.roots[i].entryCount);
    }
    return line;
}

}  // namespace pinnacove::app_scan
