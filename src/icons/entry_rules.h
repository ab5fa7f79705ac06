#pragma once
// Small shared rules about entries: what a file-system path is as an entry (ClassifyEntryKind),
// the identity key of such a description, the web-address and extension tests, whether an
// item's picture is rendered from its target, and the folder of managed entry files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "icons/icon_platform.h"
#include "records/snapshot_records.h"

namespace pinnacove::icons {

inline constexpr std::uint32_t kAutomaticIconVersion = 5;
inline constexpr char kEntriesFolderName[] = "icon-library-entries";

bool IsHttpUrl(std::string_view text);
// The extension of the last path component (none for "x", ".x" or a component that is not
// valid UTF-8) compared with `extension` with A-Z folded.
bool HasExtensionIgnoreCase(std::string_view path, std::string_view extension);

// Nothing when the path does not exist, is a dot name or "desktop.ini". Shortcut targets come
// from the platform; Internet shortcuts give the address they hold.
std::optional<EntryProfile> ClassifyEntryKind(IconPlatform& platform, const std::string& path);

std::string IconEntryKey(const EntryProfile& profile);

// "target", "custom" or "text": a stored value kept when valid, else decided by the custom path.
std::string NormalizeIconSource(const records::SnapshotIconItem& item);
std::string NormalizeIconColor(const records::SnapshotIconItem& item);
bool HasAutomaticTargetIcon(const records::SnapshotIconItem& item);

Result<std::filesystem::path> IconLibraryEntriesDir(const std::filesystem::path& dataDir);

}  // namespace pinnacove::icons
