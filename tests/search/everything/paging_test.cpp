#include "search/everything/paging.h"

#include <gtest/gtest.h>

#include <limits>

namespace pinnacove::search {
namespace {

using records::SearchQuery;
using records::SearchSort;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

SearchQuery Query(std::uint32_t offset, std::uint32_t limit, std::string keyword = "report") {
    SearchQuery query;
    query.keyword = std::move(keyword);
    query.offset = offset;
    query.limit = limit;
    return query;
}

TEST(EverythingPaging, CoversPageTable) {
    // A first page of 50 out of 120,000 matches, with 50,000 held.
    const EverythingResultSnapshot held = SnapshotOf(Query(0, 50), 50000, 120000);
    struct Case {
        std::uint32_t offset, limit;
        std::optional<LocalRange> expected;
    } cases[] = {
        {0, 50, std::nullopt},               // a first page is never cut
        {50, 50, LocalRange{50, 50}},        // inside the held list
        {49950, 50, LocalRange{49950, 50}},  // ends exactly at the held end
        {49980, 50, std::nullopt},           // reaches beyond the 50,000 held
        {120000, 50, LocalRange{0, 0}},      // at the total: empty page
        {kMax, 50, LocalRange{0, 0}},
        {10, kMax, std::nullopt},  // saturating end, then beyond the held list
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotCoversPage(held, Query(c.offset, c.limit)), c.expected) << c.offset << "+" << c.limit;
    }
    // A list that holds everything serves a huge limit up to the total.
    const EverythingResultSnapshot whole = SnapshotOf(Query(0, 50), 1200, 1200);
    EXPECT_EQ(SnapshotCoversPage(whole, Query(1000, kMax)), (LocalRange{1000, 200}));
    // A list filled at a later offset cannot serve pages before it.
    const EverythingResultSnapshot later = SnapshotOf(Query(60000, 50), 50000, 120000);
    EXPECT_EQ(SnapshotCoversPage(later, Query(100, 50)), std::nullopt);
    EXPECT_EQ(SnapshotCoversPage(later, Query(60050, 50)), (LocalRange{50, 50}));
    // baseOffset + count saturates instead of wrapping below the page's end.
    const EverythingResultSnapshot nearTop = SnapshotOf(Query(kMax - 10, 50), 50, kMax);
    EXPECT_EQ(SnapshotCoversPage(nearTop, Query(kMax - 5, 3)), (LocalRange{5, 3}));
}

TEST(EverythingPaging, KeyIsKeywordFlagsAndSortNotOffsetOrLimit) {
    const EverythingResultSnapshot held = SnapshotOf(Query(0, 50), 50000, 120000);
    SearchQuery other = Query(50, 10);
    EXPECT_TRUE(SnapshotCoversPage(held, other));
    other.keyword = "Report";  // byte for byte
    EXPECT_FALSE(SnapshotCoversPage(held, other));
    other = Query(50, 10);
    other.regex = true;
    EXPECT_FALSE(SnapshotCoversPage(held, other));
    other = Query(50, 10);
    other.sort = SearchSort::kNameAsc;  // same engine code as relevance, still another key
    EXPECT_FALSE(SnapshotCoversPage(held, other));
}

TEST(EverythingPaging, CompleteOnlyWhenEveryMatchIsHeldFromTheStart) {
    EXPECT_EQ(SnapshotIsComplete(SnapshotOf(Query(0, 50), 1200, 1200), Query(0, 100)), (LocalRange{0, 1200}));
    EXPECT_EQ(SnapshotIsComplete(SnapshotOf(Query(0, 50), 50000, 120000), Query(0, 100)), std::nullopt);
    EXPECT_EQ(SnapshotIsComplete(SnapshotOf(Query(50, 50), 1200, 1200), Query(0, 100)), std::nullopt);
    EXPECT_EQ(SnapshotIsComplete(SnapshotOf(Query(0, 50), 1200, 1200), Query(0, 100, "other")), std::nullopt);
}

TEST(EverythingPaging, SortCodesAndMaxResults) {
    EXPECT_EQ(EverythingSortCode(SearchSort::kRelevance), 1u);
    EXPECT_EQ(EverythingSortCode(SearchSort::kNameAsc), 1u);
    EXPECT_EQ(EverythingSortCode(SearchSort::kNameDesc), 2u);
    EXPECT_EQ(EverythingSortCode(SearchSort::kTypeNameDesc), 10u);
    EXPECT_EQ(EverythingSortCode(SearchSort::kDateRunDesc), 26u);
    EXPECT_EQ(SearchMaxResults(50), 50000u);
    EXPECT_EQ(SearchMaxResults(50000), 50000u);
    EXPECT_EQ(SearchMaxResults(50001), 50001u);
    EXPECT_EQ(SearchMaxResults(100000), 100000u);
    EXPECT_EQ(SaturatingAdd(kMax - 1, 5), kMax);
    EXPECT_EQ(SaturatingAdd(2, 3), 5u);
}

TEST(EverythingPaging, NameAndParentOfResultPaths) {
    struct Case {
        const char* path;
        const char* name;
        const char* parent;
    } cases[] = {
        {"C:\\Users\\ann\\report.txt", "report.txt", "C:\\Users\\ann"},
        {"C:\\report.txt", "report.txt", "C:\\"},
        {"C:\\", "", ""},
        {"C:", "", ""},
        {"C:\\Users\\..", "", "C:\\Users"},
        {"report.txt", "report.txt", ""},
        {"D:\\Games\\", "Games", "D:\\"},
    };
    for (const auto& c : cases) {
        const auto parts = SplitResultPath(c.path);
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.parent, c.parent) << c.path;
    }
}

}  // namespace
}  // namespace pinnacove::search
