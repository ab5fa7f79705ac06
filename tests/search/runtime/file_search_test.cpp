// The search command bodies against a scripted host: the keyword and limit rules, the empty
// page, hasMore and tookMs, the mapping of search failures, snapshots and run counts.
#include "search/runtime/file_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_host.h"

namespace pinnacove::search {
namespace {

using records::SearchQuery;
using records::SearchResultItem;
using records::SearchRuntimeState;
using ::testing::Contains;
using testing::FakeHost;

SearchQuery Query(std::string keyword, std::uint32_t offset = 0, std::uint32_t limit = 50) {
    SearchQuery query;
    query.keyword = std::move(keyword);
    query.offset = offset;
    query.limit = limit;
    return query;
}

EverythingSearchPage PageOf(std::size_t items, std::uint32_t total) {
    EverythingSearchPage page;
    page.items.resize(items);
    page.total = total;
    return page;
}

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(SearchQueryLimits, KeywordAndLimitRules) {
    struct Case {
        SearchQuery in;
        std::string keyword;
        std::uint32_t offset;
        std::uint32_t limit;
    };
    const Case cases[] = {
        {Query("  report \t", 7, 0), "report", 7, 200},
        {Query("a", 0, 500), "a", 0, 200},
        {Query("a", 0, 1), "a", 0, 1},
        {Query("a", 0, 200), "a", 0, 200},
        {Query(std::string(300, 'x')), std::string(256, 'x'), 0, 50},
        // 256 characters of three bytes each stay whole; the 257th goes.
        {Query(Repeat("\xE6\x96\x87", 257)), Repeat("\xE6\x96\x87", 256), 0, 50},
        {Query(Repeat("\xF0\x9F\x98\x80", 256)), Repeat("\xF0\x9F\x98\x80", 256), 0, 50},
    };
    for (const Case& c : cases) {
        const SearchQuery out = ClampSearchQuery(c.in);
        EXPECT_EQ(out.keyword, c.keyword);
        EXPECT_EQ(out.offset, c.offset);
        EXPECT_EQ(out.limit, c.limit);
    }
}

TEST(SearchQueryLimits, SnapshotRules) {
    struct Case {
        std::uint32_t limit;
        std::uint32_t expected;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{100000, 100000}, Case{250000, 100000}}) {
        const SearchQuery out = ClampSnapshotQuery(Query(" " + std::string(300, 'k') + " ", 990, c.limit));
        EXPECT_EQ(out.limit, c.expected);
        EXPECT_EQ(out.offset, 0u);
        EXPECT_EQ(out.keyword, std::string(300, 'k'));
    }
}

TEST(SearchFiles, AnswersThePageWithClampedLimitAndTheStartupState) {
    FakeHost host;
    host.search = [](const SearchQuery&) { return PageOf(50, 51); };
    SearchRuntime runtime;
    auto page = SearchFiles(host, runtime, Query(" notes ", 0, 0));
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->items.size(), 50u);
    EXPECT_EQ(page->limit, 200u);
    EXPECT_EQ(page->totalResults, 51u);
    EXPECT_TRUE(page->hasMore);
    EXPECT_EQ(page->runtimeState, SearchRuntimeState::kInstalledReady);
    // The fake's search costs 7 ms of its clock; the start-up before it is not timed.
    EXPECT_EQ(page->tookMs, 7u);
    ASSERT_EQ(host.Searches().size(), 1u);
    EXPECT_EQ(host.Searches()[0].keyword, "notes");
    EXPECT_EQ(host.Searches()[0].limit, 200u);
    const auto lines = host.Lines();
    EXPECT_THAT(lines, Contains("search_files: enter keyword=\" notes \" offset=0 limit=0"));
    EXPECT_THAT(lines, Contains("search_files: runtime provider=Installed"));
    EXPECT_THAT(lines, Contains("search_files: using dll C:/data/everything-sdk/Everything64.dll"));
    EXPECT_THAT(lines, Contains("search_files: ipc search done items=50 total_results=51 took_ms=7 has_more=true"));
}

TEST(SearchFiles, HasMoreAddsOffsetAndCountWithoutWrapping) {
    struct Case {
        std::uint32_t offset;
        std::size_t items;
        std::uint32_t total;
        bool hasMore;
    };
    for (const Case c : {Case{190, 10, 200, false}, Case{0, 50, 51, true}, Case{4294967290u, 10, 4294967295u, false},
                         Case{4294967200u, 10, 4294967295u, true}}) {
        FakeHost host;
        host.search = [&](const SearchQuery&) { return PageOf(c.items, c.total); };
        SearchRuntime runtime;
        auto page = SearchFiles(host, runtime, Query("x", c.offset, 10));
        ASSERT_TRUE(page) << page.error();
        EXPECT_EQ(page->hasMore, c.hasMore) << c.offset;
        EXPECT_EQ(page->offset, c.offset);
    }
}

TEST(SearchFiles, BlankKeywordStillStartsTheRuntimeThenAnswersTheEmptyPage) {
    FakeHost host;
    SearchRuntime runtime;
    auto page = SearchFiles(host, runtime, Query(" \t ", 5, 20));
    ASSERT_TRUE(page) << page.error();
    EXPECT_TRUE(page->items.empty());
    EXPECT_EQ(page->offset, 5u);
    EXPECT_EQ(page->limit, 20u);
    EXPECT_EQ(page->totalResults, 0u);
    EXPECT_FALSE(page->hasMore);
    EXPECT_EQ(page->tookMs, 0u);
    EXPECT_EQ(host.CountCalls("Probe"), 1);
    EXPECT_EQ(host.CountCalls("Search"), 0);
    EXPECT_EQ(host.Lines().back(), "search_files: empty keyword, return empty page");

    FakeHost missing;
    missing.install.reset();
    SearchRuntime fresh;
    auto failed = SearchFiles(missing, fresh, Query("  "));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "EverythingNotFound: Installed Everything was not found");
}

TEST(SearchFiles, FailuresAreMappedByTheEngineStatus) {
    struct Case {
        const char* searchError;
        Result<EverythingStatus> status;
        std::string expected;
        int statusQueries;
    };
    const Case cases[] = {
        {"EverythingBusy: Previous Everything IPC request was superseded by a newer search",
         EverythingStatus{true, false},
         "EverythingBusy: Previous Everything IPC request was superseded by a newer search", 0},
        {"Everything query timed out while waiting for reply", EverythingStatus{true, false},
         "EverythingInitializing: Everything is still starting or building its index, please try again shortly", 1},
        {"Everything query timed out while waiting for reply", EverythingStatus{true, true},
         "EverythingIpcUnavailable: Everything query failed: Everything query timed out while waiting for reply", 1},
        {"Everything IPC worker stopped", EverythingStatus{false, false},
         "EverythingIpcUnavailable: Everything query failed: Everything IPC worker stopped", 1},
        {"Everything IPC worker stopped", Err("Failed to load Everything DLL x: gone"),
         "EverythingIpcUnavailable: Everything query failed: Everything IPC worker stopped", 1},
    };
    for (const Case& c : cases) {
        FakeHost host;
        SearchRuntime runtime;
        ASSERT_TRUE(runtime.Start(host));
        host.status = c.status;
        host.search = [&](const SearchQuery&) -> Result<EverythingSearchPage> { return Err(c.searchError); };
        auto page = SearchFiles(host, runtime, Query("x"));
        ASSERT_FALSE(page);
        EXPECT_EQ(page.error(), c.expected);
        // One status query belongs to the start-up above.
        EXPECT_EQ(host.CountCalls("QueryStatus"), 1 + c.statusQueries) << c.expected;
    }
}

TEST(CompleteSearchSnapshot, SendsOffsetZeroAndPassesErrorsUnmapped) {
    FakeHost host;
    host.snapshot = [](const SearchQuery& q) { return PageOf(q.limit == 1 ? 1 : 3, 3); };
    SearchRuntime runtime;
    auto items = CompleteSearchSnapshot(host, runtime, Query(" k ", 70, 0));
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(items->size(), 1u);
    EXPECT_EQ(host.Searches().back().offset, 0u);
    EXPECT_EQ(host.Searches().back().limit, 1u);
    EXPECT_EQ(host.Searches().back().keyword, "k");

    for (const char* error : {"SearchSnapshotUnavailable: the current SDK result snapshot is incomplete",
                              "EverythingBusy: Previous Everything IPC request was superseded by a newer search",
                              "Everything result snapshot extraction timed out"}) {
        host.snapshot = [&](const SearchQuery&) -> Result<EverythingSearchPage> { return Err(error); };
        auto failed = CompleteSearchSnapshot(host, runtime, Query("k"));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), error);
    }
}

TEST(RecordSearchResultRun, BlankPathDoesNothingAndFailuresAreCoded) {
    FakeHost host;
    SearchRuntime runtime;
    EXPECT_TRUE(RecordSearchResultRun(host, runtime, "  \t"));
    EXPECT_TRUE(host.Calls().empty());

    EXPECT_TRUE(RecordSearchResultRun(host, runtime, " C:/a.txt "));
    EXPECT_EQ(host.CountCalls("IncrementRunCount:C:/a.txt"), 1);

    host.runCount = Err("Failed to load symbol Everything_IncRunCountFromFileNameW: gone");
    auto failed = RecordSearchResultRun(host, runtime, "C:/a.txt");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(),
              "EverythingIpcUnavailable: Failed to update Everything run count: Failed to load symbol "
              "Everything_IncRunCountFromFileNameW: gone");
}

}  // namespace
}  // namespace pinnacove::search
