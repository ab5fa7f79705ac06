#pragma once
// The icon cache ("icons/<kind>/<key>.img" under the local data folder) and the pictures the
// icon dialog previews. Stored files hold the accepted bytes unchanged (the extension says
// nothing of the format; readers go by the signature); shell icons and fitted pictures are
// stored as PNG. Every call reads the screen DPI afresh; the data URIs of stored pictures are
// kept while their files are unchanged (picture_uri_cache.h). Blocking; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/app.h"
#include "library/icon_shell/picture_uri_cache.h"
#include "library/icons/icon_platform.h"

namespace pinnacove::icons {

class ShellSources;
class ShortcutLinks;

// "icons/<library|desktop|customapp>/<key>.img"
std::string IconImagePath(IconKind kind, const std::string& key);

// The base edge (72, or 512 for "special") scaled by dpi / 96, never below the base.
std::uint32_t EntryIconSize(const std::string& itemType, std::uint32_t dpi);

class IconFiles {
public:
    IconFiles(ShellSources& shell, ShortcutLinks& links) : m_shell(shell), m_links(links) {}

    Result<std::string> RenderEntryIcon(const framework::AppHandle& app, const EntryProfile& profile,
                                        const std::string& key, IconKind kind);
    Result<std::string> StoreIconImage(const framework::AppHandle& app, std::span<const std::uint8_t> bytes,
                                       const std::string& key, IconKind kind);
    Result<std::string> StoreIconDataUri(const framework::AppHandle& app, const std::string& dataUri,
                                         const std::string& key, IconKind kind);
    Result<std::string> StoreCustomIconFile(const framework::AppHandle& app, const std::string& customIconPath,
                                            const std::string& key, IconKind kind);

    // Of a file that reads and decodes: its bytes as an image data URI; else nothing.
    std::optional<std::string> ImageFileDataUri(const std::string& path);
    // Of any file with an accepted signature, without decoding; else the empty text. Kept
    // between calls while the file's size and write time stay the same.
    std::string ReadImageDataUri(const std::string& path);
    // The picture fitted into size x size (Lanczos, aspect kept, not padded) as a PNG.
    std::optional<std::string> ImageFilePngDataUri(const std::string& path, std::uint32_t size);

    // The picture a path would get as an icon; the empty text when none can be made.
    std::string GetDragPreviewIcon(const std::string& path, std::uint32_t size);
    Result<std::string> GetCustomIconSource(const std::string& path);

private:
    // Writes bytes already known to be a picture under the key's file.
    Result<std::string> WriteIconImage(const framework::AppHandle& app, std::span<const std::uint8_t> bytes,
                                       const std::string& key, IconKind kind);

    ShellSources& m_shell;
    ShortcutLinks& m_links;
    PictureUriCache m_pictureUris;
};

}  // namespace pinnacove::icons
