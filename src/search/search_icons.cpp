#include "search/search_icons.h"

#include <unordered_set>

#include "base/unicode.h"
#include "library/targets/shell_target.h"

namespace pinnacove::icons {

std::vector<SearchIconRequestPath> DedupeTrimmedPaths(const std::vector<SearchIconRequestPath>& requests) {
    std::vector<SearchIconRequestPath> kept;
    std::unordered_set<std::string> seen;
    for (const auto& request : requests) {
        std::string trimmed(unicode::TrimWhiteSpace(request.path));
        if (trimmed.empty()) continue;
        if (!seen.insert(unicode::ToLowerFull(trimmed)).second) continue;
        kept.push_back({std::move(trimmed), request.isFolder});
    }
    return kept;
}

std::string SearchIcons::KeyHash::Flatten(const std::tuple<IconPlanKind, std::string, std::uint32_t>& key) {
    return std::to_string(static_cast<int>(std::get<0>(key))) + "|" + std::to_string(std::get<2>(key)) + "|" +
           std::get<1>(key);
}
std::string SearchIcons::KeyHash::Flatten(const std::tuple<IconPlanKind, std::string>& key) {
    return std::to_string(static_cast<int>(std::get<0>(key))) + "|" + std::get<1>(key);
}
std::string SearchIcons::KeyHash::Flatten(const std::tuple<std::int32_t, ImageListSize>& key) {
    return std::to_string(std::get<0>(key)) + "|" + std::to_string(static_cast<int>(std::get<1>(key)));
}

std::string SearchIcons::SearchIconImage(const std::string& path, bool isFolder, std::uint32_t size) {
    const ImageListSize list = ImageListForSize(size);
    IconPlan plan = PlanIcon(path, isFolder);
    // The shell always gets the caller's path; the plan's key only names the cache entry.
    if (plan.kind == IconPlanKind::kShellItem || plan.kind == IconPlanKind::kThumbnail) {
        const ShellImageKey key{plan.kind, plan.key, size};
        {
            std::lock_guard lock(m_shellImageLock);
            if (auto cached = m_shellImages.Get(key)) return std::move(*cached);
        }
        std::optional<std::string> image;
        if (plan.kind == IconPlanKind::kShellItem) {
            image = m_shell.ShellItemImage(path, size, ShellImageFlags::kIcon);
            if (!image && !AppsFolderAppId(path)) image = FileSystemIcon(m_shell, path, false, size);
        } else {
            image = m_shell.ShellItemImage(path, size, ShellImageFlags::kCachedThumbnail);
        }
        if (image) {
            std::lock_guard lock(m_shellImageLock);
            m_shellImages.Put(key, *image);
            return std::move(*image);
        }
        if (plan.kind == IconPlanKind::kShellItem) return {};
        // No cached thumbnail: the picture shows its file type's shared icon.
        plan = IconPlan{IconPlanKind::kTypeIcon, LowerExtension(path)};
    }
    return SystemImageListIcon(plan, path, isFolder, list).value_or(std::string());
}

std::optional<std::string> SearchIcons::SystemImageListIcon(const IconPlan& plan, const std::string& path,
                                                            bool isFolder, ImageListSize list) {
    const SystemIndexKey indexKey{plan.kind, plan.key};
    std::optional<std::int32_t> index;
    {
        std::lock_guard lock(m_systemIndexLock);
        index = m_systemIndexes.Get(indexKey);
    }
    if (!index) {
        if (plan.kind == IconPlanKind::kTypeIcon) {
            // A made-up name with normal attributes: the shell reads no file.
            index = m_shell.SystemIconIndexOfName(plan.key.empty() ? "file" : "file." + plan.key);
        } else {
            index = m_shell.SystemIconIndexOfPath(path, isFolder);
        }
        if (!index) return std::nullopt;
        std::lock_guard lock(m_systemIndexLock);
        m_systemIndexes.Put(indexKey, *index);
    }
    const ImageListKey pictureKey{*index, list};
    {
        std::lock_guard lock(m_imageListLock);
        if (auto cached = m_imageListIcons.Get(pictureKey)) return cached;
    }
    auto picture = m_shell.ImageListIcon(*index, list);
    if (picture) {
        std::lock_guard lock(m_imageListLock);
        m_imageListIcons.Put(pictureKey, *picture);
    }
    return picture;
}

std::size_t SearchIcons::ShellImageEntries() {
    std::lock_guard lock(m_shellImageLock);
    return m_shellImages.Size();
}
std::size_t SearchIcons::SystemIndexEntries() {
    std::lock_guard lock(m_systemIndexLock);
    return m_systemIndexes.Size();
}
std::size_t SearchIcons::ImageListEntries() {
    std::lock_guard lock(m_imageListLock);
    return m_imageListIcons.Size();
}

SearchIcons& SystemSearchIcons() {
    static SearchIcons icons(SystemShellSources());
    return icons;
}

}  // namespace pinnacove::icons
