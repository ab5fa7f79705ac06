#include "library/icons/entry_rules.h"

#include <array>
#include <system_error>

#include "base/paths.h"
#include "base/unicode.h"
#include "library/targets/shell_target.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 10> kPalette = {"none",  "ocean", "cyan", "emerald", "lime",
                                                       "amber", "coral", "pink", "plum",    "graphite"};

}  // namespace

bool IsHttpUrl(std::string_view text) {
    const std::string lower = unicode::ToLowerAscii(unicode::TrimWhiteSpace(text));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::string IconEntryKey(const EntryProfile& profile) {
    return unicode::ToLowerFull(profile.item_type) + "|" + unicode::ToLowerFull(profile.path) + "|" +
           unicode::ToLowerFull(profile.target_path);
}

std::string NormalizeIconSource(const records::SnapshotIconItem& item) {
    if (item.iconSource == "text" || item.iconSource == "target" || item.iconSource == "custom") return item.iconSource;
    return unicode::TrimWhiteSpace(item.customIconPath).empty() ? "target" : "custom";
}

std::string NormalizeIconColor(const records::SnapshotIconItem& item) {
    for (std::string_view id : kPalette) {
        if (item.iconColor == id) return item.iconColor;
    }
    return "none";
}

bool HasAutomaticTargetIcon(const records::SnapshotIconItem& item) {
    if (NormalizeIconSource(item) != "target") return false;
    if (item.itemType == "special" || item.itemType == "website") return false;
    if (IsShellNamespaceTarget(item.path) || IsShellNamespaceTarget(item.targetPath)) return false;
    return !IsHttpUrl(item.path) && !IsHttpUrl(item.targetPath);
}

Result<fs::path> IconLibraryEntriesDir(const fs::path& dataDir) {
    const fs::path folder = dataDir / kEntriesFolderName;
    std::error_code error;
    (void)fs::symlink_status(folder, error);
    if (!error && fs::exists(fs::symlink_status(folder, error))) return folder;
    error.clear();
    fs::create_directories(folder, error);
    if (error) {
        return Err("Failed to create icon library entry directory " + PathToUtf8(folder) + ": " + ErrorText(error));
    }
    return folder;
}

}  // namespace pinnacove::icons
