#pragma once
// The real IconPlatform: the icon cache files and previews over the process's shell sources
// and shortcut links (Windows' shell and COM on Windows; natively the portable half only).
// Stateless apart from the process-wide shortcut target cache; any thread.
#include "library/icon_shell/icon_files.h"
#include "library/icon_shell/shortcut_file.h"
#include "library/icons/icon_platform.h"

namespace pinnacove::icons {

class SystemPlatform final : public IconPlatform {
public:
    SystemPlatform(ShellSources& shell, ShortcutLinks& links, ShortcutTargetCache& targets)
        : m_files(shell, links), m_links(links), m_targets(targets) {}

    IconFiles& Files() { return m_files; }

    Result<std::string> RenderEntryIcon(const framework::AppHandle& app, const EntryProfile& profile,
                                        const std::string& key, IconKind kind) override;
    Result<std::string> StoreIconImage(const framework::AppHandle& app, const std::vector<std::uint8_t>& bytes,
                                       const std::string& key, IconKind kind) override;
    Result<std::string> StoreIconDataUri(const framework::AppHandle& app, const std::string& dataUri,
                                         const std::string& key, IconKind kind) override;
    Result<std::string> StoreCustomIconFile(const framework::AppHandle& app, const std::string& customIconPath,
                                            const std::string& key, IconKind kind) override;
    std::string IconImagePath(IconKind kind, const std::string& key) override;
    Result<std::vector<std::uint8_t>> DecodeIconBase64(const std::string& dataUri) override;
    std::optional<std::string> ImageFileDataUri(const std::string& path) override;
    std::string ReadImageDataUri(const std::string& path) override;
    std::optional<std::string> ResolveShortcutTarget(const std::string& shortcutPath) override;
    std::optional<std::string> CachedShortcutTarget(const std::string& path) override;
    Status CreateShortcutFile(const std::string& shortcutPath, const std::string& target, const std::string& arguments,
                              const std::string& workingDirectory) override;
    Status UpdateShortcutOptions(const std::string& shortcutPath, const std::string& arguments,
                                 const std::string& workingDirectory) override;

private:
    IconFiles m_files;
    ShortcutLinks& m_links;
    ShortcutTargetCache& m_targets;
};

// The process-wide platform behind SystemIconPlatform(), with its icon files.
SystemPlatform& SystemPlatformInstance();

}  // namespace pinnacove::icons
