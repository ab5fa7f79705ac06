/*
 * Decides what a file-system path is as an entry and settles the icon fields of stored items.
 * ClassifyEntryKind reads the disk and asks the platform for shortcut targets, and IconEntryKey
 * turns its profile into a comparable string. The Normalize functions map stored text to known
 * values, and HasAutomaticTargetIcon builds on them to tell whether a picture comes from the
 * target.
 */
#include "icons/entry_rules.h"

#include <array>
#include <system_error>

#include "base/paths.h"
#include "base/unicode.h"
#include "icons/search_icon_plan.h"
#include "icons/shell_target.h"
#include "icons/url_shortcut.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;
namespace {

bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t begin = pos;
        const char32_t cp = unicode::DecodeUtf8(text, pos);
        // A replacement character that used up a single byte of 0x80 or more marks a malformed
        // byte. A real U+FFFD in the text takes three bytes and passes.
        if (cp == 0xFFFD && pos == begin + 1 && static_cast<unsigned char>(text[begin]) >= 0x80) return false;
    }
    return true;
}

constexpr std::array<std::string_view, 10> kPalette = {"none",  "ocean", "cyan", "emerald", "lime",
                                                       "amber", "coral", "pink", "plum",    "graphite"};

}  // namespace

bool IsHttpUrl(std::string_view text) {
    const std::string lower = unicode::ToLowerAscii(unicode::TrimWhiteSpace(text));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Pass the extension without its dot. A path with no extension matches nothing, not even an empty
// `extension`.
bool HasExtensionIgnoreCase(std::string_view path, std::string_view extension) {
    const std::string found = LowerExtension(path);
    return !found.empty() && unicode::EqualsIgnoreAsciiCase(found, extension);
}

std::optional<EntryProfile> ClassifyEntryKind(IconPlatform& platform, const std::string& path) {
    const fs::path fsPath = PathFromUtf8(path);
    std::error_code error;
    const fs::file_status status = fs::status(fsPath, error);
    if (error || !fs::exists(status)) return std::nullopt;
    const std::string fileName = PathToUtf8(fsPath.filename());
    if (IsValidUtf8(fileName) && (fileName.rfind('.', 0) == 0 || unicode::EqualsIgnoreAsciiCase(fileName, "desktop.ini"))) {
        return std::nullopt;
    }
    EntryProfile profile;
    const std::string stem = PathToUtf8(fsPath.stem());
    profile.name = IsValidUtf8(stem) ? stem : "Unknown";
    profile.path = path;
    // The order decides mixed cases: a folder named "tools.exe" is a folder because the directory
    // test precedes the "exe" test.
    if (HasExtensionIgnoreCase(path, "lnk")) {
        profile.item_type = "shortcut";
        // A shortcut that cannot be resolved is still an entry, with an empty target.
        profile.target_path = platform.ResolveShortcutTarget(path).value_or("");
    } else if (HasExtensionIgnoreCase(path, "url")) {
        profile.item_type = "shortcut";
        const auto shortcut = ReadInternetShortcut(path);
        profile.target_path = shortcut ? shortcut->url : "";
    } else if (fs::is_directory(status)) {
        profile.item_type = "folder";
        profile.target_path = profile.path;
    } else if (HasExtensionIgnoreCase(path, "exe")) {
        profile.item_type = "executable";
        profile.target_path = profile.path;
    } else {
        profile.item_type = "file";
        profile.target_path = profile.path;
    }
    return profile;
}

// Lower-casing makes spellings that differ in case share a key, such as
// "shortcut|c:\a.lnk|c:\b.exe".
std::string IconEntryKey(const EntryProfile& profile) {
    return unicode::ToLowerFull(profile.item_type) + "|" + unicode::ToLowerFull(profile.path) + "|" +
           unicode::ToLowerFull(profile.target_path);
}

std::string NormalizeIconSource(const records::SnapshotIconItem& item) {
    if (item.iconSource == "text" || item.iconSource == "target" || item.iconSource == "custom") return item.iconSource;
    // A custom path of nothing but white space counts as none.
    return unicode::TrimWhiteSpace(item.customIconPath).empty() ? "target" : "custom";
}

// The match is exact, so "Ocean" becomes "none".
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
    // symlink_status does not follow links, so a link already in this place is returned as it is.
    if (!error && fs::exists(fs::symlink_status(folder, error))) return folder;
    error.clear();
    fs::create_directories(folder, error);
    if (error) {
        return Err("Failed to create icon library entry directory " + PathToUtf8(folder) + ": " + ErrorText(error));
    }
    return folder;
}

}  // namespace pinnacove::icons
