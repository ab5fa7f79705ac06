/*
 * Builds the import candidates in stages: finds from the known folders, finds from the registered
 * applications, one merge of both, then a verdict on each survivor. The library is first reduced
 * to two lookup sets, match keys and lower-cased names, which the classification then reads. The
 * system-tool mark is worked out apart from the duplicate status, by text tests on the source and
 * target paths and the SystemRoot variable. One overload of the scan takes the system and the
 * library loader as arguments; the other supplies the real ones and holds the library mutex while
 * loading.
 */
#include "shell_integration/app_scan/installed_apps.h"

#include <array>
#include <mutex>
#include <set>

#include "base/paths.h"
#include "base/unicode.h"
#include "library/icons/entry_validation.h"
#include "library/icons/file_layer.h"
#include "library/icons/icon_platform.h"
#include "library/icons/library_context.h"
#include "library/icons/snapshot_store.h"

namespace pinnacove::app_scan {

using records::ImportCandidate;
using records::ImportStatus;
using unicode::TrimWhiteSpace;

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The test of one path component: its stem (or whole name) trimmed and lower-cased.
bool IsSystemFolderName(std::string_view component) {
    // Names in this table must be written in lower case, because the component is lowered and then
    // compared for equality. Since the stem is compared, a shortcut can match as well as a folder:
    // "Windows PowerShell.lnk" is tested as "windows powershell".
    static constexpr std::array<std::string_view, 23> kNames = {"administrative tools",
                                                                "管理工具",
                                                                "windows tools",
                                                                "windows 工具",
                                                                "accessibility",
                                                                "辅助功能",
                                                                "windows ease of access",
                                                                "轻松使用",
                                                                "windows 轻松使用",
                                                                "windows accessories",
                                                                "windows 附件",
                                                                "windows powershell",
                                                                "windows kits",
                                                                "startup",
                                                                "启动",
                                                                "maintenance",
                                                                "维护",
                                                                "system tools",
                                                                "系统工具",
                                                                "windows defender",
                                                                "windows 安全中心",
                                                                "quick launch",
                                                                "windowsapps"};
    const std::string name = unicode::ToLowerFull(TrimWhiteSpace(FileStem(component)));
    for (std::string_view wanted : kNames) {
        if (name == wanted) return true;
    }
    return false;
}

// Judges by the file name alone, whatever folder it lies in: "D:\Tools\UpdateService.exe" has the
// stem "updateservice", which ends in "service" and so matches.
bool HasSystemStem(std::string_view target) {
    const std::string stem = unicode::ToLowerFull(TrimWhiteSpace(FileStem(LastComponent(target))));
    if (stem.size() < 3) return false;
    // Tested before stems of three bytes are turned away, so a stem of exactly "mso" still counts.
    // The endings below have at least four bytes and could not match such a stem anyway.
    if (stem.starts_with("mso")) return true;
    if (stem.size() == 3) return false;
    for (std::string_view ending : {"helper", "server", "service", "host", "diag"}) {
        if (stem.ends_with(ending)) return true;
    }
    return false;
}

}  // namespace

// Splits at either separator and stops at the first component that matches:
// "C:\Menu\Startup\a.lnk" tries "C:", then "Menu", then returns true at "Startup". An empty path
// gives false.
bool IsSystemFolderPath(std::string_view path) {
    std::size_t pos = 0;
    while (pos < path.size()) {
        // With no further separator the end is clamped to the path's size, so the last component
        // is tested too, and pos then lies past the size and ends the loop. Doubled separators
        // make end equal to pos, and that empty component is skipped.
        const std::size_t end = std::min(path.find_first_of("\\/", pos), path.size());
        if (end > pos && IsSystemFolderName(path.substr(pos, end - pos))) return true;
        pos = end + 1;
    }
    return false;
}

// Runs its tests in order and stops at the first that decides. The source path comes first, so a
// web link filed in a system folder is still marked as a system tool.
bool IsSystemTool(ScanSystem& system, std::string_view sourcePath, std::string_view targetPath) {
    if (IsSystemFolderPath(sourcePath)) return true;
    const std::string target = unicode::ToLowerFull(TrimWhiteSpace(targetPath));
    // These targets are not file paths and must not reach the path tests below: a web address with
    // a "/startup/" part would otherwise match as a system folder.
    if (target.empty() || target.starts_with("http://") || target.starts_with("https://") ||
        target.starts_with("shell:")) {
        return false;
    }
    if (const std::optional<std::string> systemRoot = system.Environment("SystemRoot")) {
        // Trailing separators must go before the prefix test. With "C:\Windows\" as the prefix,
        // the next character of the target would be the first letter of a name, not the separator
        // looked for.
        std::string_view root = TrimWhiteSpace(*systemRoot);
        while (!root.empty() && IsSeparator(root.back())) root.remove_suffix(1);
        // Lowered like the target, so that case does not matter. A root that comes out empty is
        // ruled out next, because any text starts with it.
        const std::string lowered = unicode::ToLowerFull(root);
        // A whole component only: C:\WindowsApps2 is not inside C:\Windows.
        if (!lowered.empty() && target.starts_with(lowered) &&
            (target.size() == lowered.size() || IsSeparator(target[lowered.size()]))) {
            return true;
        }
    }
    const std::optional<std::string_view> extension = FileExtension(LastComponent(targetPath));
    if (extension && unicode::EqualsIgnoreAsciiCase(*extension, "msc")) return true;
    if (HasSystemStem(targetPath)) return true;
    // A shortcut that itself lies elsewhere, such as on the desktop, can still point into a system
    // folder.
    return IsSystemFolderPath(targetPath);
}

// Gives one candidate per app, in the order of apps. The names in libraryNames must already be
// lower-cased, because the display name is lowered here before the lookup.
std::vector<ImportCandidate> ClassifyImportCandidates(ScanSystem& system, const std::vector<ScannedApp>& apps,
                                                      const std::set<std::string>& libraryKeys,
                                                      const std::unordered_set<std::string>& libraryNames,
                                                      const MergedSourcesByKey& mergedSources) {
    std::vector<ImportCandidate> candidates;
    candidates.reserve(apps.size());
    for (const ScannedApp& app : apps) {
        ImportCandidate candidate;
        candidate.sourcePath = app.source_path;
        candidate.displayName = app.display_name;
        candidate.targetPath = app.target_path;
        candidate.itemType = app.item_type;
        candidate.sourceLabel = app.source_label;
        // The key is asked before the name, so an app that matches by both is reported as an exact
        // duplicate and not as a possible one.
        if (libraryKeys.contains(app.match_key)) {
            candidate.status = ImportStatus::kExactDuplicate;
        } else if (libraryNames.contains(unicode::ToLowerFull(app.display_name))) {
            candidate.status = ImportStatus::kPossibleDuplicate;
        } else {
            candidate.status = ImportStatus::kNew;
        }
        candidate.systemTool = IsSystemTool(system, app.source_path, app.target_path);
        // An app that absorbed no other find has no record here and keeps the field's default.
        if (const auto found = mergedSources.find(app.match_key); found != mergedSources.end())
            candidate.mergedSources = found->second;
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

std::vector<ImportCandidate> ScanInstalledApps(ScanSystem& system, const LibraryLoader& loadLibrary) {
    std::vector<ScannedApp> finds;
    // The limit is checked before each folder. Reaching it ends the folder part alone; the
    // registered applications are still collected and appended.
    for (const FolderSource& source : kFolderSources) {
        if (finds.size() >= kMaxFolderFinds) break;
        const std::optional<std::string> folder = KnownFolderPath(system, source.folder);
        if (!folder || !system.IsDirectory(*folder)) continue;
        CollectFolderApps(system, PathFromUtf8(*folder), source.maxDepth, source.label, source.rank, finds);
    }
    std::vector<ScannedApp> registered = CollectRegisteredApps(system);
    finds.insert(finds.end(), std::make_move_iterator(registered.begin()), std::make_move_iterator(registered.end()));
    // The merge needs the finds of both kinds together to join those that share a key. The vector
    // is given up here and must not be read afterwards.
    MergedApps merged = MergeScannedApps(std::move(finds));

    // An unreadable library counts as empty: every candidate is then new.
    Result<std::vector<records::SnapshotIconItem>> library = loadLibrary();
    std::set<std::string> libraryKeys;
    std::unordered_set<std::string> libraryNames;
    if (library) {
        icons::CollectDuplicateKeys(libraryKeys, *library);
        for (const records::SnapshotIconItem& item : *library) {
            std::string name = unicode::ToLowerFull(TrimWhiteSpace(item.name));
            // Blank names are left out, since an app with an empty display name would otherwise
            // count as a possible duplicate of any unnamed item.
            if (!name.empty()) libraryNames.insert(std::move(name));
        }
    }
    // A count starts at zero when its label is first seen under a key, so two records with the
    // same key and label give 2.
    MergedSourcesByKey mergedSources;
    for (const MergeRecord& record : merged.merged)
        ++mergedSources[record.second][std::string(records::ImportSourceLabelText(record.first))];

    std::vector<ImportCandidate> candidates =
        ClassifyImportCandidates(system, merged.apps, libraryKeys, libraryNames, mergedSources);
    // Cut after the classification, which keeps the merge's order, so the candidates dropped are
    // the last ones.
    if (candidates.size() > kMaxMergedFinds) candidates.resize(kMaxMergedFinds);
    return candidates;
}

std::vector<ImportCandidate> ScanInstalledApps(const framework::AppHandle& app) {
    // The loader is called after the sources have been scanned, so the library mutex is not held
    // during that slow part. The call returns before app goes out of scope, which is why it can be
    // captured by reference.
    return ScanInstalledApps(SystemScanSystem(), [&app]() -> Result<std::vector<records::SnapshotIconItem>> {
        auto context = icons::MakeLibraryContext(app, icons::SystemIconPlatform(), icons::SystemFileLayer());
        // An error returned here or below does not end the scan; the caller goes on with empty
        // lookup sets.
        if (!context) return std::move(context).takeError();
        // Loading may write the library file from the older snapshots.
        std::lock_guard lock(icons::LibraryFileMutex());
        auto snapshot = icons::LoadIconLibrary(*context);
        if (!snapshot) return std::move(snapshot).takeError();
        return std::move(snapshot->icons);
    });
}

}  // namespace pinnacove::app_scan
