#pragma once
// Validation of an entry the user creates, edits or imports (fixed order, fixed messages), the
// duplicate rules, the entry-file naming rule and the creation of the managed shortcut that
// backs every file-system entry. Nothing here touches the library file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "library/icons/file_layer.h"
#include "library/icons/icon_platform.h"
#include "records/icon_records.h"
#include "records/snapshot_records.h"

namespace pinnacove::icons {

struct ValidatedIconEntry {
    std::string display_name;
    std::string launch_arguments;
    std::string working_directory;
    std::string custom_icon_path;
    std::string website_icon;
    std::string generated_icon;
    std::string icon_source;
    std::string icon_color;
    std::string icon_text;
    std::string target;
    EntryProfile profile;
    std::string origin;
    bool is_website = false;
    bool is_special = false;
};

Result<ValidatedIconEntry> ValidateIconEntry(IconPlatform& platform, const records::CreateIconEntryInput& input,
                                             bool editing);

// The target that decides whether two entries are the same: trimmed target, else trimmed path.
std::string DuplicateKey(std::string_view targetPath, std::string_view path);

bool FindDuplicateIcon(const std::vector<records::SnapshotIconItem>& items, const std::string* skippedId,
                       const ValidatedIconEntry& entry);
void CollectDuplicateKeys(std::set<std::string>& keys, const std::vector<records::SnapshotIconItem>& items);

// The most numbered names "<stem> (n).lnk" tried before an entry file name is given up.
inline constexpr std::uint64_t kMaxNumberedEntryNames = 999;

// A "<stem>.lnk" (or "<stem> (n).lnk", n at most kMaxNumberedEntryNames) in `folder` that does
// not exist yet, or the error when all are taken.
Result<std::filesystem::path> SanitizeFileName(const std::filesystem::path& folder, std::string_view sourcePath);

Result<std::filesystem::path> CreateManagedEntryFile(IconPlatform& platform, FileLayer& files,
                                                     const std::filesystem::path& entriesDir,
                                                     const ValidatedIconEntry& entry);

void ApplyEntryFields(const ValidatedIconEntry& entry, records::SnapshotIconItem& item);

}  // namespace pinnacove::icons
