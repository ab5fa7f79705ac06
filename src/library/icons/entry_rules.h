#pragma once
// Small shared rules about entries: the identity key of an entry description, the web-address
// test, whether an item's picture is rendered from its target, and the folder of managed entry
// files. What a path is as an entry lives in entry_kind.h, shared with the shell half.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "library/icons/icon_platform.h"
#include "library/targets/entry_kind.h"
#include "records/snapshot_records.h"

namespace pinnacove::icons {

inline constexpr std::uint32_t kAutomaticIconVersion = 5;
inline constexpr char kEntriesFolderName[] = "icon-library-entries";

bool IsHttpUrl(std::string_view text);

// ClassifyEntryKind with shortcut targets resolved by the platform.
inline std::optional<EntryProfile> ClassifyEntryKind(IconPlatform& platform, const std::string& path) {
    return ClassifyEntryKind(path,
                             [&platform](const std::string& link) { return platform.ResolveShortcutTarget(link); });
}

std::string IconEntryKey(const EntryProfile& profile);

// "target", "custom" or "text": a stored value kept when valid, else decided by the custom path.
std::string NormalizeIconSource(const records::SnapshotIconItem& item);
std::string NormalizeIconColor(const records::SnapshotIconItem& item);
bool HasAutomaticTargetIcon(const records::SnapshotIconItem& item);

Result<std::filesystem::path> IconLibraryEntriesDir(const std::filesystem::path& dataDir);

}  // namespace pinnacove::icons
