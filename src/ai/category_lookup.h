#pragma once
// Finds the category of an icon's name in the assistant's category knowledge base: an exact
// name wins, else the longest entry name found inside the icon's name. Pure; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/icon_records.h"

namespace pinnacove::icons {

std::optional<std::string> LookupByNameIgnoreCase(std::string_view name,
                                                  const std::vector<records::IconCategoryEntry>& entries);

}  // namespace pinnacove::icons
