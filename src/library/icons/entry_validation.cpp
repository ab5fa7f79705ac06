#include "library/icons/entry_validation.h"

#include <array>
#include <system_error>

#include "base/path_text.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "library/icons/entry_rules.h"
#include "library/icons/website_address.h"
#include "library/targets/entry_kind.h"
#include "library/targets/shell_target.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;
namespace {

std::string Trimmed(std::string_view text) {
    return std::string(unicode::TrimWhiteSpace(text));
}

constexpr std::array<std::string_view, 9> kEntryColors = {"emerald", "cyan",  "lime",  "pink",    "plum",
                                                          "ocean",   "amber", "coral", "graphite"};

// Links followed; a path that cannot be examined counts as missing.
bool IsExistingFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(PathFromUtf8(path), error) && !error;
}

bool IsExistingFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(PathFromUtf8(path), error) && !error;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    (void)fs::symlink_status(path, error);
    return !error && fs::exists(fs::symlink_status(path, error));
}

}  // namespace

Result<ValidatedIconEntry> ValidateIconEntry(IconPlatform& platform, const records::CreateIconEntryInput& input,
                                             bool editing) {
    ValidatedIconEntry entry;
    entry.display_name = Trimmed(input.displayName);
    if (entry.display_name.empty()) return Err("Display name is required");
    const std::string target = Trimmed(input.targetPath);
    if (target.empty()) return Err("Target path is required");

    entry.is_website = IsHttpUrl(target);
    entry.is_special = !entry.is_website && (IsShellNamespaceTarget(target) || IsAppsFolderTarget(target));
    if (entry.is_website) {
        auto address = NormalizeWebsiteUrl(target);
        if (!address) return std::move(address).takeError();
        entry.target = std::move(address).value().text;
    } else if (entry.is_special) {
        entry.target = target;
    } else {
        entry.target = target;
        entry.launch_arguments = Trimmed(input.launchArguments);
        entry.working_directory = Trimmed(input.workingDirectory);
    }

    entry.custom_icon_path = Trimmed(input.customIconPath);
    entry.generated_icon = Trimmed(input.generatedIconBase64);
    const std::string source = Trimmed(input.iconSource);
    if (source == "custom" && !entry.custom_icon_path.empty()) {
        entry.icon_source = "custom";
    } else if (source == "text") {
        entry.icon_source = "text";
    } else {
        entry.icon_source = "target";
    }

    // A path that is relative, names a device or holds a NUL is not the path the checks below
    // would look at: the system call would see another.
    if (!entry.working_directory.empty() &&
        (FileSystemPathProblem(entry.working_directory) || !IsExistingFolder(entry.working_directory))) {
        return Err("Working directory does not exist or is not a folder");
    }
    if (!entry.custom_icon_path.empty() &&
        (FileSystemPathProblem(entry.custom_icon_path) || !IsExistingFile(entry.custom_icon_path))) {
        // The edit dialog sends the picture the entry already shows; an old custom path that has
        // since gone away must not block saving the entry.
        const bool keptPicture = editing && entry.icon_source == "custom" && !entry.generated_icon.empty();
        if (!keptPicture) return Err("Custom icon path does not exist or is not a file");
    }

    if (entry.is_website) {
        entry.profile = {entry.display_name, entry.target, entry.target, "website"};
    } else if (entry.is_special) {
        entry.profile = {entry.display_name, entry.target, entry.target, "special"};
    } else {
        auto profile = FileSystemPathProblem(entry.target) ? std::nullopt : ClassifyEntryKind(platform, entry.target);
        if (!profile) return Err("Target path does not exist or is not supported");
        entry.profile = std::move(*profile);
    }

    entry.website_icon = Trimmed(input.websiteIconBase64);
    const std::string color = Trimmed(input.iconColor);
    entry.icon_color = "none";
    for (std::string_view id : kEntryColors) {
        if (color == id) entry.icon_color = color;
    }
    entry.icon_text = entry.icon_source == "text" ? Trimmed(input.iconText) : "";
    entry.origin = Trimmed(input.origin) == "new" ? "new" : "import";
    return entry;
}

std::string DuplicateKey(std::string_view targetPath, std::string_view path) {
    const std::string_view target = unicode::TrimWhiteSpace(targetPath);
    return unicode::ToLowerFull(target.empty() ? unicode::TrimWhiteSpace(path) : target);
}

bool FindDuplicateIcon(const std::vector<records::SnapshotIconItem>& items, const std::string* skippedId,
                       const ValidatedIconEntry& entry) {
    const std::string key = DuplicateKey(entry.profile.target_path, entry.profile.path);
    // An item made from an Internet shortcut is stored with the .url file as its target, while
    // the file's own key is the address it holds: both name the same entry. A shell shortcut's
    // item keeps the resolved target, so its own key is enough.
    const std::string storedKey = HasExtensionIgnoreCase(unicode::TrimWhiteSpace(entry.profile.path), "lnk")
                                      ? key
                                      : DuplicateKey(entry.profile.path, entry.profile.path);
    for (const records::SnapshotIconItem& item : items) {
        if (skippedId && item.id == *skippedId) continue;
        const std::string itemKey = DuplicateKey(item.targetPath, item.path);
        if (itemKey != key && itemKey != storedKey) continue;
        if (unicode::TrimWhiteSpace(item.launchArguments) != entry.launch_arguments) continue;
        if (!unicode::EqualsIgnoreAsciiCase(unicode::TrimWhiteSpace(item.workingDirectory), entry.working_directory)) {
            continue;
        }
        return true;
    }
    return false;
}

void CollectDuplicateKeys(std::set<std::string>& keys, const std::vector<records::SnapshotIconItem>& items) {
    for (const records::SnapshotIconItem& item : items) keys.insert(DuplicateKey(item.targetPath, item.path));
}

Result<fs::path> SanitizeFileName(const fs::path& folder, std::string_view sourcePath) {
    std::string_view source = sourcePath;
    while (!source.empty() && (source.back() == '\\' || source.back() == '/')) source.remove_suffix(1);
    const std::size_t slash = source.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? source : source.substr(slash + 1);
    // "C:" alone (a drive root) is no file name.
    if (name.size() == 2 && name[1] == ':') name = {};
    if (name == "." || name == "..") name = {};
    std::string stem;
    if (!name.empty() && IsValidUtf8(name)) {
        const std::size_t dot = name.rfind('.');
        const std::string_view candidate = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
        if (!unicode::TrimWhiteSpace(candidate).empty()) stem = std::string(candidate);
    }
    if (stem.empty()) stem = "Imported";
    // A NUL would end the name the system sees, so that every numbered name below would name
    // the same file.
    for (char& c : stem) {
        if (c == ':' || c == '/' || c == '\\' || c == '?' || c == '*' || c == '\0') c = '_';
    }
    fs::path candidate = folder / PathFromUtf8(stem + ".lnk");
    for (std::uint64_t n = 1; Exists(candidate); ++n) {
        // Every test is a look at the disk, on the calling (often the main) thread.
        if (n > kMaxNumberedEntryNames)
            return Err("Failed to find a free entry file name for `" + stem + "` in " + PathToUtf8(folder) +
                       ": the numbers up to " + std::to_string(kMaxNumberedEntryNames) + " are taken");
        candidate = folder / PathFromUtf8(stem + " (" + std::to_string(n) + ").lnk");
    }
    return candidate;
}

Result<fs::path> CreateManagedEntryFile(IconPlatform& platform, FileLayer& files, const fs::path& entriesDir,
                                        const ValidatedIconEntry& entry) {
    auto named = SanitizeFileName(entriesDir, entry.target);
    if (!named) return std::move(named).takeError();
    const fs::path file = std::move(named).value();
    const std::string fileText = PathToUtf8(file);
    if (HasExtensionIgnoreCase(entry.target, "lnk")) {
        if (auto copied = files.CopyTo(PathFromUtf8(entry.target), file); !copied) {
            return Err("Failed to copy shortcut " + entry.target + " to " + fileText + ": " + copied.error());
        }
        if (auto edited = platform.UpdateShortcutOptions(fileText, entry.launch_arguments, entry.working_directory);
            !edited) {
            (void)files.RemoveFile(file);
            return std::move(edited).takeError();
        }
        return file;
    }
    if (auto created =
            platform.CreateShortcutFile(fileText, entry.target, entry.launch_arguments, entry.working_directory);
        !created) {
        // Whatever a failed shell write left behind is not an entry file of ours any more.
        std::error_code ignored;
        if (fs::exists(file, ignored)) (void)files.RemoveFile(file);
        return std::move(created).takeError();
    }
    return file;
}

void ApplyEntryFields(const ValidatedIconEntry& entry, records::SnapshotIconItem& item) {
    item.name = entry.display_name;
    item.launchArguments = entry.launch_arguments;
    item.workingDirectory = entry.working_directory;
    item.customIconPath = entry.custom_icon_path;
    item.iconSource = entry.icon_source;
    item.iconColor = entry.icon_color;
    item.iconText = entry.icon_text;
}

}  // namespace pinnacove::icons
