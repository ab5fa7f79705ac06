#pragma once
// Icons from the Windows shell as PNG data URIs. ShellSources holds the primitive shell calls
// (one system call or COM conversation each, every handle released inside); the free
// functions below hold the policy that combines them, so that policy is the same on Windows
// and in native tests with a fake. Nothing here reports an error: each gives a picture or
// nothing. All blocking; safe on any thread (each thread enters its own COM apartment).
#include <cstdint>
#include <optional>
#include <string>

#include "library/icon_shell/shell_image_pixels.h"

namespace pinnacove::icons {

// The two flag sets of shell item image requests: icons (scaled up if need be), and
// pictures taken only from the shell's thumbnail cache, never generated.
enum class ShellImageFlags : std::uint8_t { kIcon, kCachedThumbnail };

struct IconLocation {
    std::string file;
    std::int32_t index = 0;

    bool operator==(const IconLocation&) const = default;
};

class ShellSources {
public:
    virtual ~ShellSources() = default;

    // IShellItemImageFactory::GetImage of a path or parsing name (Applications-folder
    // targets through the known folder); nothing when the bitmap has no visible pixel.
    virtual std::optional<std::string> ShellItemImage(const std::string& pathOrName, std::uint32_t size,
                                                      ShellImageFlags flags) = 0;
    // The system image list index of the real item, else of its name and attributes.
    virtual std::optional<std::int32_t> SystemIconIndexOfPath(const std::string& path, bool isFolder) = 0;
    // The index the shell gives a made-up file name with normal attributes (no disk access).
    virtual std::optional<std::int32_t> SystemIconIndexOfName(const std::string& name) = 0;
    virtual std::optional<std::string> ImageListIcon(std::int32_t index, ImageListSize list) = 0;
    // SHDefExtractIconW of an icon resource in a file, at the larger of size and 1.
    virtual std::optional<std::string> ExtractIconFile(const std::string& iconFile, std::int32_t index,
                                                       std::uint32_t size) = 0;
    // The icon location stored in a shell link (.lnk) file, decoded and trimmed.
    virtual std::optional<IconLocation> ShortcutIconLocation(const std::string& shortcutPath) = 0;
    // The screen's horizontal logical DPI.
    virtual std::uint32_t ScreenDpi() = 0;
};

// The process's real shell: Windows' on Windows; natively one that finds nothing.
ShellSources& SystemShellSources();

// The path's system icon from the image list the size chooses (delivered at that list's
// own edge, not scaled).
std::optional<std::string> FileSystemIcon(ShellSources& shell, const std::string& path, bool isFolder,
                                          std::uint32_t size);
// A shell item's icon, else (except for Applications-folder items) its system icon.
std::optional<std::string> ShellItemIcon(ShellSources& shell, const std::string& pathOrName, std::uint32_t size);
// The icon file and index named in an Internet shortcut (.url) file.
std::optional<IconLocation> UrlShortcutIconLocation(const std::string& path);
// The icon of one launcher entry by its item type; the empty text when no source serves.
std::string ExtractEntryIcon(ShellSources& shell, const std::string& entryPath, const std::string& target,
                             const std::string& itemType, std::uint32_t size);

}  // namespace pinnacove::icons
