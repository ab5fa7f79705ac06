#include "search/search_icon_plan.h"

#include <algorithm>
#include <array>

#include "base/unicode.h"
#include "library/targets/entry_kind.h"
#include "library/targets/shell_target.h"

namespace pinnacove::icons {
namespace {

constexpr std::array<std::string_view, 8> kThumbnailExtensions = {"png", "jpg", "jpeg", "gif",
                                                                  "bmp", "tif", "tiff", "webp"};
// Files that carry an icon of their own rather than their type's shared one.
constexpr std::array<std::string_view, 18> kOwnIconExtensions = {
    "exe", "com", "scr", "pif", "dll",      "ocx",       "cpl",       "msc",        "lnk",
    "url", "ico", "cur", "ani", "msstyles", "appref-ms", "search-ms", "library-ms", "settingcontent-ms"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

IconPlan PlanIcon(std::string_view path, bool isFolder) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(path);
    if (auto parsed = ParseShellNamespaceTarget(trimmed)) {
        return {IconPlanKind::kShellItem, unicode::ToLowerFull(*parsed)};
    }
    if (auto appId = AppsFolderAppId(trimmed)) {
        return {IconPlanKind::kShellItem, unicode::ToLowerFull(std::string(kAppsFolderNamespace) + "\\" + *appId)};
    }
    if (isFolder) return {IconPlanKind::kPathIcon, unicode::ToLowerFull(trimmed)};
    std::string extension = LowerExtension(trimmed);
    if (Contains(kThumbnailExtensions, extension)) return {IconPlanKind::kThumbnail, unicode::ToLowerFull(trimmed)};
    if (Contains(kOwnIconExtensions, extension)) return {IconPlanKind::kPathIcon, unicode::ToLowerFull(trimmed)};
    return {IconPlanKind::kTypeIcon, std::move(extension)};
}

}  // namespace pinnacove::icons
