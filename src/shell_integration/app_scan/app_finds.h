#pragma once
// The applications a user can launch, gathered as finds: shortcuts, Internet shortcuts and
// programs in the Start-menu folders, on the desktops and in Quick Launch, programs under the
// App Paths keys, and Store applications; then merged by what they start, sorted and cut.
// Every failure only leaves finds out, silently. Runs on the calling blocking-pool thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/icon_records.h"
#include "shell_integration/app_scan/scan_system.h"

namespace pinnacove::app_scan {

using records::ImportItemType;
using records::ImportSourceLabel;

// One find. `match_key` (always lower-cased) decides merges; the lower `source_rank` wins a
// merge and sorts first.
struct ScannedApp {
    std::string display_name;
    std::string source_path;
    std::string target_path;
    std::string match_key;
    ImportItemType item_type = ImportItemType::kShortcut;
    ImportSourceLabel source_label = ImportSourceLabel::kStartMenu;
    std::uint8_t source_rank = 0;

    bool operator==(const ScannedApp&) const = default;
};

// The five folder sources in the order they are read.
struct FolderSource {
    KnownFolder folder;
    ImportSourceLabel label;
    std::uint32_t maxDepth;
    std::uint8_t rank;
};
inline constexpr FolderSource kFolderSources[] = {
    {KnownFolder::kPrograms, ImportSourceLabel::kStartMenu, 6, 0},
    {KnownFolder::kCommonPrograms, ImportSourceLabel::kCommonStartMenu, 6, 1},
    {KnownFolder::kDesktop, ImportSourceLabel::kDesktop, 2, 2},
    {KnownFolder::kPublicDesktop, ImportSourceLabel::kCommonDesktop, 2, 3},
    {KnownFolder::kQuickLaunch, ImportSourceLabel::kQuickLaunch, 3, 4},
};
inline constexpr std::uint8_t kRegistryRank = 5;
inline constexpr std::uint8_t kStoreRank = 6;

inline constexpr std::size_t kMaxFolderFinds = 2000;
inline constexpr std::size_t kMaxAppPathsFinds = 400;
inline constexpr std::size_t kMaxStoreFinds = 2000;
inline constexpr std::size_t kMaxMergedFinds = 2000;

// The App Paths keys, in the order they are read.
struct AppPathsKey {
    RegistryRoot root;
    std::string_view path;
};
inline constexpr AppPathsKey kAppPathsKeys[] = {
    {RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
    {RegistryRoot::kLocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
    {RegistryRoot::kCurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
};

// A name merged away: the label of the find that lost, and the match key.
using MergeRecord = std::pair<ImportSourceLabel, std::string>;

struct MergedApps {
    std::vector<ScannedApp> apps;
    std::vector<MergeRecord> merged;
};

// The system's path for the folder, when it resolves to a non-empty path.
std::optional<std::string> KnownFolderPath(ScanSystem& system, KnownFolder folder);

// Appends the finds of one folder tree; `finds` is shared by all folder sources, so the
// 2,000-find limit holds over them together.
void CollectFolderApps(ScanSystem& system, const std::filesystem::path& folder, std::uint32_t depth,
                       ImportSourceLabel label, std::uint8_t rank, std::vector<ScannedApp>& finds);

// Names that are not applications: uninstallers, set-up programs, read-me files and the like.
bool IsSkippedAppName(std::string_view name);

// The App Paths and Store finds, merged, sorted and cut; the merge records are dropped.
std::vector<ScannedApp> CollectRegisteredApps(ScanSystem& system);
std::vector<ScannedApp> CollectAppPathsApps(ScanSystem& system);
std::vector<ScannedApp> CollectStoreApps(ScanSystem& system);

// %NAME% references expanded from left to right: "%%" gives "%", an unset name stays as
// written, an unclosed "%" and the rest are copied.
std::string ExpandEnvironmentReferences(ScanSystem& system, std::string_view text);

// A registry value as text: only the three text types, trailing NULs dropped.
std::optional<std::string> RegistryText(const RegistryValue& value);

// An App Paths subkey name as shown: trimmed, ".exe" (exactly that case) removed, trailing
// dots removed.
std::string AppPathsDisplayName(std::string_view subkey);

// Merges by match key (a lower rank replaces the held find, an equal rank keeps the first),
// then sorts by rank and lower-cased name and keeps the first 2,000.
MergedApps MergeScannedApps(std::vector<ScannedApp> finds);
void SortAndCut(std::vector<ScannedApp>& apps);

// Path pieces as the finds read them: the last component (trailing separators ignored), its
// stem (the whole name when it has no dot past the first byte) and extension.
std::string_view LastComponent(std::string_view path);
std::string_view FileStem(std::string_view name);
std::optional<std::string_view> FileExtension(std::string_view name);

}  // namespace pinnacove::app_scan
