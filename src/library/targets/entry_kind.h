#pragma once
// What a file-system path is as an icon entry, and the small path-text tests that decision
// and the rest of the icon code share (UTF-8 validity, extensions). One definition serves the
// library (validation, creation, import) and the shell half (custom icons, previews). Pure
// functions over the file system's metadata; any thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pinnacove::icons {

// The description of an entry's target: what classifying a file-system path gives, or what
// validation builds for website and special targets.
struct EntryProfile {
    std::string name;
    std::string path;
    std::string target_path;
    std::string item_type;  // "shortcut", "folder", "executable", "file", "website" or "special"
};

// False when some byte sequence of `text` is not UTF-8.
bool IsValidUtf8(std::string_view text);

// The extension of the last path component (none for "x", ".x" or one that is not valid
// UTF-8) compared with `extension` with A-Z folded.
bool HasExtensionIgnoreCase(std::string_view path, std::string_view extension);

// The text after the last dot of the last path component, A-Z folded; empty when that
// component has no dot other than a leading one.
std::string LowerExtension(std::string_view path);

// True when the extension names a picture (png, jpg, jpeg, gif, bmp, ico, tif, tiff, webp).
bool HasImageExtension(std::string_view path);

// Gives the resolved target of a .lnk file, or nothing when it cannot be read.
using ShortcutTargetReader = std::function<std::optional<std::string>(const std::string&)>;

// The kind and target of an existing path, in this order: a .lnk (its resolved target), a
// .url (its address), a folder, a .exe, any other file (the last three target the path).
struct EntryKindAndTarget {
    std::string item_type;
    std::string target_path;
};
EntryKindAndTarget KindOfExistingPath(const std::string& path, bool isDirectory,
                                      const ShortcutTargetReader& readShortcutTarget);

// Nothing when the path does not exist, is a dot name or "desktop.ini". The extension tests
// come before the folder test, so a folder named "x.lnk" is a shortcut. Shortcut targets come
// from `readShortcutTarget`; Internet shortcuts give the address they hold.
std::optional<EntryProfile> ClassifyEntryKind(const std::string& path, const ShortcutTargetReader& readShortcutTarget);

}  // namespace pinnacove::icons
