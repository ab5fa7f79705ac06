#include "search/everything/paging.h"

#include <limits>

namespace pinnacove::search {

std::uint32_t SaturatingAdd(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - a;
    return b > room ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

std::uint32_t EverythingSortCode(records::SearchSort sort) {
    const auto position = static_cast<std::uint32_t>(sort);
    return position == 0 ? 1 : position;
}

std::uint32_t SearchMaxResults(std::uint32_t limit) {
    return limit > kMinimumSearchMax ? limit : kMinimumSearchMax;
}

EverythingResultSnapshot SnapshotOf(const records::SearchQuery& query, std::uint32_t count, std::uint32_t total) {
    return EverythingResultSnapshot{
        .keyword = query.keyword,
        .matchPath = query.matchPath,
        .matchCase = query.matchCase,
        .regex = query.regex,
        .wholeWord = query.wholeWord,
        .sort = query.sort,
        .baseOffset = query.offset,
        .count = count,
        .total = total,
    };
}

bool SameSnapshotKey(const EverythingResultSnapshot& s, const records::SearchQuery& q) {
    return s.keyword == q.keyword && s.matchPath == q.matchPath && s.matchCase == q.matchCase && s.regex == q.regex &&
           s.wholeWord == q.wholeWord && s.sort == q.sort;
}

std::optional<LocalRange> SnapshotCoversPage(const EverythingResultSnapshot& s, const records::SearchQuery& q) {
    if (q.offset == 0) return std::nullopt;
    if (!SameSnapshotKey(s, q)) return std::nullopt;
    if (q.offset >= s.total) return LocalRange{0, 0};
    if (q.offset < s.baseOffset) return std::nullopt;
    const std::uint32_t wanted = SaturatingAdd(q.offset, q.limit);
    const std::uint32_t end = wanted < s.total ? wanted : s.total;
    if (end > SaturatingAdd(s.baseOffset, s.count)) return std::nullopt;
    return LocalRange{q.offset - s.baseOffset, end - q.offset};
}

std::optional<LocalRange> SnapshotIsComplete(const EverythingResultSnapshot& s, const records::SearchQuery& q) {
    if (s.baseOffset != 0 || !SameSnapshotKey(s, q)) return std::nullopt;
    if (s.count >= s.total) return LocalRange{0, s.count};
    return std::nullopt;
}

PathParts SplitResultPath(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
    const auto cut = trimmed.find_last_of("\\/");
    PathParts parts;
    if (cut == std::string::npos) {
        // "C:" is a drive root; a bare name has no parent.
        const bool driveRoot = trimmed.size() == 2 && trimmed[1] == ':';
        if (!driveRoot && trimmed != "..") parts.name = trimmed;
        return parts;
    }
    std::string name = trimmed.substr(cut + 1);
    std::string parent = trimmed.substr(0, cut);
    if (parent.size() == 2 && parent[1] == ':') parent.push_back('\\');
    if (parent.empty()) parent = trimmed.substr(0, cut + 1);
    if (name != "..") parts.name = std::move(name);
    parts.parent = std::move(parent);
    return parts;
}

}  // namespace pinnacove::search
