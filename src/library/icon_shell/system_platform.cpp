#include "library/icon_shell/system_platform.h"

#include "library/icon_shell/shell_image.h"
#include "library/image_data/base64.h"

namespace pinnacove::icons {

Result<std::string> SystemPlatform::RenderEntryIcon(const framework::AppHandle& app, const EntryProfile& profile,
                                                    const std::string& key, IconKind kind) {
    return m_files.RenderEntryIcon(app, profile, key, kind);
}
Result<std::string> SystemPlatform::StoreIconImage(const framework::AppHandle& app,
                                                   const std::vector<std::uint8_t>& bytes, const std::string& key,
                                                   IconKind kind) {
    return m_files.StoreIconImage(app, bytes, key, kind);
}
Result<std::string> SystemPlatform::StoreIconDataUri(const framework::AppHandle& app, const std::string& dataUri,
                                                     const std::string& key, IconKind kind) {
    return m_files.StoreIconDataUri(app, dataUri, key, kind);
}
Result<std::string> SystemPlatform::StoreCustomIconFile(const framework::AppHandle& app,
                                                        const std::string& customIconPath, const std::string& key,
                                                        IconKind kind) {
    return m_files.StoreCustomIconFile(app, customIconPath, key, kind);
}
std::string SystemPlatform::IconImagePath(IconKind kind, const std::string& key) {
    return icons::IconImagePath(kind, key);
}
Result<std::vector<std::uint8_t>> SystemPlatform::DecodeIconBase64(const std::string& dataUri) {
    return image_data::DecodeIconBase64(dataUri);
}
std::optional<std::string> SystemPlatform::ImageFileDataUri(const std::string& path) {
    return m_files.ImageFileDataUri(path);
}
std::string SystemPlatform::ReadImageDataUri(const std::string& path) {
    return m_files.ReadImageDataUri(path);
}
std::optional<std::string> SystemPlatform::ResolveShortcutTarget(const std::string& shortcutPath) {
    return m_links.ReadTarget(shortcutPath);
}
std::optional<std::string> SystemPlatform::CachedShortcutTarget(const std::string& path) {
    return m_targets.Target(path);
}
Status SystemPlatform::CreateShortcutFile(const std::string& shortcutPath, const std::string& target,
                                          const std::string& arguments, const std::string& workingDirectory) {
    return icons::CreateShortcutFile(m_links, shortcutPath, target, arguments, workingDirectory);
}
Status SystemPlatform::UpdateShortcutOptions(const std::string& shortcutPath, const std::string& arguments,
                                             const std::string& workingDirectory) {
    return icons::UpdateShortcutOptions(m_links, shortcutPath, arguments, workingDirectory);
}

SystemPlatform& SystemPlatformInstance() {
    static SystemPlatform platform(SystemShellSources(), SystemShortcutLinks(), SystemShortcutTargetCache());
    return platform;
}

IconPlatform& SystemIconPlatform() {
    return SystemPlatformInstance();
}

}  // namespace pinnacove::icons
