#pragma once
// Sorts a path into the way its icon is fetched and the key it is cached by. Pure text
// functions; safe on any thread. The plan never alters the path the icon is taken from.
#include <string>
#include <string_view>

#include "library/targets/entry_kind.h"

namespace pinnacove::icons {

enum class IconPlanKind { kShellItem, kThumbnail, kTypeIcon, kPathIcon };

struct IconPlan {
    IconPlanKind kind = IconPlanKind::kTypeIcon;
    std::string key;

    bool operator==(const IconPlan&) const = default;
};

IconPlan PlanIcon(std::string_view path, bool isFolder);

}  // namespace pinnacove::icons
