#pragma once
// The assistant's knowledge of which category common applications belong to: a built-in
// table the settings page shows, merged with the user's edits from the layout store. Every
// problem with the stored edits falls back to the built-in table; nothing here fails.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"
#include "records/icon_records.h"

namespace pinnacove::ai {

// The 163 built-in rows in table order, whatever the user has edited.
records::BuiltinIconCategories BuiltinIconCategories();

// The built-in rows without the deleted names, then the user's entries (each at the place of
// its last occurrence), at most 300 rows. `storedOverrides` is the stored JSON text, if any.
std::vector<records::IconCategoryEntry> MergeIconCategories(const std::optional<std::string>& storedOverrides);

// The knowledge base as it stands now, read afresh from the layout store.
std::vector<records::IconCategoryEntry> LoadIconCategories(const framework::AppHandle& app);

// The chat agent's view of one listed icon.
struct CategorizedIcon {
    std::string id;
    std::string name;
    std::string targetLeaf;  // last component of the target path; empty when it has none
    std::string itemType;
    std::string path;
    std::optional<std::string> category;

    bool operator==(const CategorizedIcon&) const = default;
};

// The last component of a path ("\" and "/" both separate, a trailing separator is ignored);
// empty when that component is not a name ("..", a drive, nothing).
std::string TargetLeaf(std::string_view path);

// One record per listed icon, in the listing's order, with its category from `knowledge`.
std::vector<CategorizedIcon> CategorizeIcons(const std::vector<records::IconListItem>& listing,
                                             const std::vector<records::IconCategoryEntry>& knowledge);

}  // namespace pinnacove::ai
