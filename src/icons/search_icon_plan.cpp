#include "icons/search_icon_plan.h"

#include <algorithm>
#include <array>

#include "base/unicode.h"
#include "icons/entry_kind.h"
#include "icons/shell_target.h"

namespace pinnacove::icons {
namespace {

constexpr std::array<std::string_view, 8> kThumbnailExtensions = {"png", "jpg",  "jpeg", "gif",
                                                                  "bmp", "tif",  "tiff", "webp"};
// Files that carry an icon of their own rather than their type's shared one.
constexpr std::array<std::string_view, 18> kOwnIconExtensions = {
    "exe", "com", "scr",      "pif",       "dll",        "ocx",       "cpl",        "msc", "lnk",
    "url", "ico", "cur",      "ani",       "msstyles",   "appref-ms", "search-ms", "library-ms",
    "settingcontent-ms"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string LowerExtension(std::string_view path) {
    // Both separators count: paths reach here in Windows and in forward-slash spellings.
    // Trailing separators do not start a new component ("C:\\dir\\a.txt\\" names "a.txt").
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    const std::string_view extension = name.substr(dot + 1);
    if (!IsValidUtf8(extension)) return {};
    return unicode::ToLowerAscii(extension);
}

IconPlan PlanIcon(std::string_view path, bool isFolder) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(path);
    if (auto parsed = ParseShellNamespaceTarget(trimmed)) {
        return {IconPlanKind::kShellItem, unicode::ToLowerFull(*parsed)};
    }
    if (auto appId = AppsFolderAppId(trimmed)) {
        return {IconPlanKind::kShellItem,
                unicode::ToLowerFull(std::string(kAppsFolderNamespace) + "\\" + *appId)};
    }
    if (isFolder) return {IconPlanKind::kPathIcon, unicode::ToLowerFull(trimmed)};
    std::string extension = LowerExtension(trimmed);
    if (Contains(kThumbnailExtensions, extension)) return {IconPlanKind::kThumbnail, unicode::ToLowerFull(trimmed)};
    if (Contains(kOwnIconExtensions, extension)) return {IconPlanKind::kPathIcon, unicode::ToLowerFull(trimmed)};
    return {IconPlanKind::kTypeIcon, std::move(extension)};
}

}  // namespace pinnacove::icons
