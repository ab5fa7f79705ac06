#pragma once
// A batch of search result icons: blank and repeated paths dropped (full lower-casing, the
// first request winning with its folder flag), at most 128 kept, the size clamped to 16..256,
// and each kept path's icon rendered by the icon function. Blocking; any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/search_records.h"

namespace pinnacove::search {

inline constexpr std::size_t kMaxIconResults = 128;

struct SearchIconResult {
    std::string path;
    std::string iconBase64;  // a PNG data URI, or empty

    bool operator==(const SearchIconResult&) const = default;
};

// (path, folder flag, size) -> data URI or empty text.
using SearchIconFunction = std::function<std::string(const std::string&, bool, std::uint32_t)>;

std::uint32_t ClampIconSize(std::int32_t size);
std::vector<SearchIconResult> SearchResultIcons(const std::vector<records::SearchIconRequest>& requests,
                                                std::int32_t iconSize, const SearchIconFunction& icon);

}  // namespace pinnacove::search
