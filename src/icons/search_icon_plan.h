#pragma once
// Sorts a path into the way its icon is fetched and the key it is cached by. Pure text
// functions; safe on any thread. The plan never alters the path the icon is taken from.
#include <string>
#include <string_view>

namespace pinnacove::icons {

enum class IconPlanKind { kShellItem, kThumbnail, kTypeIcon, kPathIcon };

struct IconPlan {
    IconPlanKind kind = IconPlanKind::kTypeIcon;
    std::string key;

    bool operator==(const IconPlan&) const = default;
};

// The text after the last dot of the last path component, A-Z folded; empty when that
// component has no dot other than a leading one.
std::string LowerExtension(std::string_view path);

IconPlan PlanIcon(std::string_view path, bool isFolder);

}  // namespace pinnacove::icons
