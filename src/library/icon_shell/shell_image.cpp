#include "library/icon_shell/shell_image.h"

#include <functional>
#include <initializer_list>
#include <vector>

#include "base/unicode.h"
#include "library/icons/image_list_batch.h"
#include "library/image_data/image_format.h"
#include "library/targets/entry_kind.h"
#include "library/targets/shell_target.h"
#include "library/targets/url_shortcut.h"

namespace pinnacove::icons {

namespace {

std::string Trimmed(std::string_view text) {
    return std::string(unicode::TrimWhiteSpace(text));
}

}  // namespace

std::optional<std::string> FileSystemIcon(ShellSources& shell, const std::string& path, bool isFolder,
                                          std::uint32_t size) {
    const auto index = shell.SystemIconIndexOfPath(path, isFolder);
    if (!index) return std::nullopt;
    const ImageListSize list = ImageListForSize(size);
    if (ImageListBatch* batch = ImageListBatch::Active()) {
        return batch->Picture(static_cast<int>(list), *index, [&] { return shell.ImageListIcon(*index, list); });
    }
    return shell.ImageListIcon(*index, list);
}

std::optional<std::string> ShellItemIcon(ShellSources& shell, const std::string& pathOrName, std::uint32_t size) {
    if (auto image = shell.ShellItemImage(pathOrName, size, ShellImageFlags::kIcon)) return image;
    // An Applications-folder item has no file behind it to ask the image list about.
    if (AppsFolderAppId(pathOrName)) return std::nullopt;
    return FileSystemIcon(shell, pathOrName, false, size);
}

std::optional<IconLocation> UrlShortcutIconLocation(const std::string& path) {
    if (!HasExtensionIgnoreCase(path, "url")) return std::nullopt;
    const auto shortcut = ReadInternetShortcut(path);
    if (!shortcut) return std::nullopt;
    auto file = Trimmed(shortcut->icon_file);
    if (file.empty()) return std::nullopt;
    return IconLocation{std::move(file), shortcut->icon_index};
}

std::string ExtractEntryIcon(ShellSources& shell, const std::string& entryPath, const std::string& target,
                             const std::string& itemType, std::uint32_t size) {
    auto first = [](std::initializer_list<std::function<std::optional<std::string>()>> sources) -> std::string {
        for (const auto& source : sources) {
            if (auto image = source()) return std::move(*image);
        }
        return {};
    };
    if (itemType == "file" || itemType == "folder") {
        return first({[&] { return ShellItemIcon(shell, entryPath, size); }});
    }
    if (itemType == "special") {
        return first({[&] { return ShellItemIcon(shell, target, size); },
                      [&] { return ShellItemIcon(shell, entryPath, size); }});
    }
    if (itemType == "executable") {
        return first({[&] { return shell.ExtractIconFile(entryPath, 0, size); },
                      [&] { return ShellItemIcon(shell, entryPath, size); }});
    }
    if (itemType != "shortcut") return {};

    // 1. Where the shortcut says its icon is: the link's own location, else an Internet
    //    shortcut's icon file (of the entry, then of the target).
    std::optional<IconLocation> location = shell.ShortcutIconLocation(entryPath);
    if (!location) location = UrlShortcutIconLocation(entryPath);
    if (!location) location = UrlShortcutIconLocation(target);

    // 2. Icon resources: the location, then the target itself, each file tried once.
    std::vector<IconLocation> candidates;
    if (location) candidates.push_back(*location);
    const std::string trimmedTarget = Trimmed(target);
    if (!trimmedTarget.empty()) {
        bool seen = false;
        for (const auto& candidate : candidates) {
            if (candidate.index == 0 && unicode::EqualsIgnoreAsciiCase(candidate.file, trimmedTarget)) seen = true;
        }
        if (!seen) candidates.push_back({trimmedTarget, 0});
    }
    for (const auto& candidate : candidates) {
        if (auto image = shell.ExtractIconFile(candidate.file, candidate.index, size)) return std::move(*image);
    }

    // 3. Shell images of the entry, then of a different target.
    std::vector<std::string> names{entryPath};
    if (!trimmedTarget.empty() && !unicode::EqualsIgnoreAsciiCase(trimmedTarget, entryPath))
        names.push_back(trimmedTarget);
    for (const auto& name : names) {
        if (auto image = ShellItemIcon(shell, name, size)) return std::move(*image);
    }
    return {};
}

}  // namespace pinnacove::icons
