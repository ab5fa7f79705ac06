#include "search/runtime/result_icons.h"

#include "search/search_icons.h"

namespace pinnacove::search {

std::uint32_t ClampIconSize(std::int32_t size) {
    if (size <= 16) return 16;
    if (size > 256) return 256;
    return static_cast<std::uint32_t>(size);
}

std::vector<SearchIconResult> SearchResultIcons(const std::vector<records::SearchIconRequest>& requests,
                                                std::int32_t iconSize, const SearchIconFunction& icon) {
    const std::uint32_t size = ClampIconSize(iconSize);
    std::vector<icons::SearchIconRequestPath> asked;
    asked.reserve(requests.size());
    for (const auto& request : requests) asked.push_back({request.path, request.isFolder});
    auto kept = icons::DedupeTrimmedPaths(asked);
    if (kept.size() > kMaxIconResults) kept.resize(kMaxIconResults);

    std::vector<SearchIconResult> results;
    results.reserve(kept.size());
    for (auto& request : kept) {
        std::string image = icon(request.path, request.isFolder, size);
        results.push_back({std::move(request.path), std::move(image)});
    }
    return results;
}

}  // namespace pinnacove::search
