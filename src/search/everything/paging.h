#pragma once
// What the worker keeps of answered searches, and the arithmetic that decides whether a page
// can be cut from the result list the SDK already holds. Pure functions; no SDK calls.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/search_records.h"

namespace pinnacove::search {

// Every search asks for file name, path, run count and the highlighted name and path.
inline constexpr std::uint32_t kSearchRequestFlags = 0x6403;
// A search always loads at least this many results, so later pages come from the same list.
inline constexpr std::uint32_t kMinimumSearchMax = 50000;
// First pages with more items than this are not kept.
inline constexpr std::size_t kCachedFirstPageMaxItems = 200;

struct EverythingSearchPage {
    std::vector<records::SearchResultItem> items;
    std::uint32_t total = 0;

    bool operator==(const EverythingSearchPage&) const = default;
};

// The result list the SDK holds after the last answered search.
struct EverythingResultSnapshot {
    std::string keyword;
    bool matchPath = false;
    bool matchCase = false;
    bool regex = false;
    bool wholeWord = false;
    records::SearchSort sort = records::SearchSort::kRelevance;
    std::uint32_t baseOffset = 0;
    std::uint32_t count = 0;
    std::uint32_t total = 0;
};

struct CachedFirstPage {
    records::SearchQuery query;
    std::vector<records::SearchResultItem> items;
    std::uint32_t total = 0;
};

struct LocalRange {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;

    bool operator==(const LocalRange&) const = default;
};

std::uint32_t SaturatingAdd(std::uint32_t a, std::uint32_t b);

// The engine's sort code: relevance shares code 1 with name ascending.
std::uint32_t EverythingSortCode(records::SearchSort sort);

// SetMax of a search: the limit, but never below kMinimumSearchMax.
std::uint32_t SearchMaxResults(std::uint32_t limit);

EverythingResultSnapshot SnapshotOf(const records::SearchQuery& query, std::uint32_t count, std::uint32_t total);
bool SameSnapshotKey(const EverythingResultSnapshot& snapshot, const records::SearchQuery& query);

// The local range of the SDK's list that serves the query's page, or none.
std::optional<LocalRange> SnapshotCoversPage(const EverythingResultSnapshot& snapshot,
                                             const records::SearchQuery& query);
// The whole list when it holds every match of the query, or none.
std::optional<LocalRange> SnapshotIsComplete(const EverythingResultSnapshot& snapshot,
                                             const records::SearchQuery& query);

// The last component of a result's path and the rest, as the result list shows them: a drive
// root and a path ending in ".." have no name; a path with no parent has an empty parent.
struct PathParts {
    std::string name;
    std::string parent;
};
PathParts SplitResultPath(const std::string& path);

}  // namespace pinnacove::search
