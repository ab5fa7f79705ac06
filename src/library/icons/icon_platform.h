#pragma once
// The seam between the icon library (records, lists, entries, commands) and what it needs of
// the icon cache files, the Windows shell and shortcut files. The library only ever talks to
// an IconPlatform; CreateIconPlatform() gives the real one (on Windows backed by the shell
// and COM; natively the portable half is real and the shell half finds nothing), tests use
// small fakes. Every call is blocking and may run on any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/app.h"
#include "library/targets/entry_kind.h"

namespace pinnacove::icons {

// The library file an icon belongs to; the number is the snapshot kind, the name its folder in
// the icon cache ("icons/<kind name>/<key>.img").
enum class IconKind : std::uint8_t { kLibrary = 0, kDesktop = 1, kCustomApp = 2 };

class IconPlatform {
public:
    virtual ~IconPlatform() = default;

    // Icon cache files. Results are the relative path ("icons/library/<key>.img") or an error.
    // RenderEntryIcon gives the empty text when no picture could be made (no file is touched).
    virtual Result<std::string> RenderEntryIcon(const framework::AppHandle& app, const EntryProfile& profile,
                                                const std::string& key, IconKind kind) = 0;
    virtual Result<std::string> StoreIconImage(const framework::AppHandle& app, const std::vector<std::uint8_t>& bytes,
                                               const std::string& key, IconKind kind) = 0;
    virtual Result<std::string> StoreIconDataUri(const framework::AppHandle& app, const std::string& dataUri,
                                                 const std::string& key, IconKind kind) = 0;
    virtual Result<std::string> StoreCustomIconFile(const framework::AppHandle& app, const std::string& customIconPath,
                                                    const std::string& key, IconKind kind) = 0;
    virtual std::string IconImagePath(IconKind kind, const std::string& key) = 0;
    virtual Result<std::vector<std::uint8_t>> DecodeIconBase64(const std::string& dataUri) = 0;

    // Image data URIs of files: of a file that decodes, or nothing; of any accepted picture
    // file, or the empty text.
    virtual std::optional<std::string> ImageFileDataUri(const std::string& path) = 0;
    virtual std::string ReadImageDataUri(const std::string& path) = 0;

    // Shortcut (.lnk) files.
    virtual std::optional<std::string> ResolveShortcutTarget(const std::string& shortcutPath) = 0;
    virtual std::optional<std::string> CachedShortcutTarget(const std::string& path) = 0;
    virtual Status CreateShortcutFile(const std::string& shortcutPath, const std::string& target,
                                      const std::string& arguments, const std::string& workingDirectory) = 0;
    virtual Status UpdateShortcutOptions(const std::string& shortcutPath, const std::string& arguments,
                                         const std::string& workingDirectory) = 0;
};

// The process-wide real platform (created on first use, never destroyed before exit).
IconPlatform& SystemIconPlatform();

}  // namespace pinnacove::icons
