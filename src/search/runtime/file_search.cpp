#include "search/runtime/file_search.h"

#include "base/unicode.h"
#include "records/json_reader.h"
#include "search/everything/error_text.h"

namespace pinnacove::search {

using records::SearchQuery;

namespace {

// The first `count` scalar values of well-formed UTF-8 (the JSON reader gives no other).
std::string FirstScalars(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) (void)unicode::DecodeUtf8(text, pos);
    return std::string(text.substr(0, pos));
}

Result<std::string> CopySdkPath(const SearchRuntime& runtime) {
    auto path = runtime.SdkPath();
    if (!path) return Err("Everything DLL path is not initialized");
    return std::move(*path);
}

std::string TrueFalse(bool value) {
    return value ? "true" : "false";
}

}  // namespace

SearchQuery ClampSearchQuery(SearchQuery query) {
    query.keyword = FirstScalars(unicode::TrimWhiteSpace(query.keyword), kMaxKeywordScalars);
    if (query.limit == 0 || query.limit > kMaxPageLimit) query.limit = kMaxPageLimit;
    return query;
}

SearchQuery ClampSnapshotQuery(SearchQuery query) {
    query.keyword = std::string(unicode::TrimWhiteSpace(query.keyword));
    query.offset = 0;
    if (query.limit == 0) query.limit = 1;
    if (query.limit > kMaxSnapshotLimit) query.limit = kMaxSnapshotLimit;
    return query;
}

std::string MapSearchFailure(RuntimeHost& host, const std::string& libraryPath, const std::string& error) {
    if (error.starts_with("EverythingBusy")) return error;
    const auto status = host.QueryStatus(libraryPath);
    if (status && status->running && !status->databaseLoaded) {
        return SearchErrorMessage(SearchErrorCode::kEverythingInitializing,
                                  "Everything is still starting or building its index, please try again shortly");
    }
    return SearchErrorMessage(SearchErrorCode::kEverythingIpcUnavailable, "Everything query failed: " + error);
}

Result<records::SearchFilesResponse> SearchFiles(RuntimeHost& host, SearchRuntime& runtime, const SearchQuery& asked,
                                                 SendTicket turn) {
    host.Log("search_files: enter keyword=" + records::QuotedForMessage(asked.keyword) +
             " offset=" + std::to_string(asked.offset) + " limit=" + std::to_string(asked.limit));
    const SearchQuery query = ClampSearchQuery(asked);

    auto started = runtime.Start(host);
    if (!started) return std::move(started).takeError();
    const records::SearchRuntimeState state = started->state;
    host.Log("search_files: runtime provider=Installed");

    records::SearchFilesResponse response;
    response.offset = query.offset;
    response.limit = query.limit;
    response.runtimeState = state;
    if (query.keyword.empty()) {
        host.Log("search_files: empty keyword, return empty page");
        return response;
    }

    auto library = CopySdkPath(runtime);
    if (!library) return std::move(library).takeError();
    turn.WaitTurn(kSendTurnLimit);
    host.Log("search_files: using dll " + *library);
    const auto began = host.Now();
    host.Log("search_files: ipc search begin");
    // The next caller may send once this request is in the worker's queue, not before: the
    // worker takes requests in queue order, and the last one queued is the one answered.
    auto page = host.Search(*library, query, [&turn] { turn.Pass(); });
    if (!page) return Err(MapSearchFailure(host, *library, page.error()));

    response.tookMs =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(host.Now() - began).count());
    const auto count = static_cast<std::uint32_t>(page->items.size());
    response.hasMore = SaturatingAdd(query.offset, count) < page->total;
    response.totalResults = page->total;
    host.Log("search_files: ipc search done items=" + std::to_string(count) +
             " total_results=" + std::to_string(page->total) + " took_ms=" + std::to_string(response.tookMs) +
             " has_more=" + TrueFalse(response.hasMore));
    response.items = std::move(page->items);
    return response;
}

Result<std::vector<records::SearchResultItem>> CompleteSearchSnapshot(RuntimeHost& host, SearchRuntime& runtime,
                                                                      const SearchQuery& asked, SendTicket turn) {
    const SearchQuery query = ClampSnapshotQuery(asked);
    auto started = runtime.Start(host);
    if (!started) return std::move(started).takeError();
    auto library = CopySdkPath(runtime);
    if (!library) return std::move(library).takeError();
    turn.WaitTurn(kSendTurnLimit);
    auto page = host.Snapshot(*library, query, [&turn] { turn.Pass(); });
    if (!page) return std::move(page).takeError();
    return std::move(page->items);
}

Status RecordSearchResultRun(RuntimeHost& host, SearchRuntime& runtime, const std::string& path) {
    const std::string trimmed(unicode::TrimWhiteSpace(path));
    if (trimmed.empty()) return {};
    auto started = runtime.Start(host);
    if (!started) return std::move(started).takeError();
    auto library = CopySdkPath(runtime);
    if (!library) return std::move(library).takeError();
    if (auto counted = host.IncrementRunCount(*library, trimmed); !counted) {
        return Err(SearchErrorMessage(SearchErrorCode::kEverythingIpcUnavailable,
                                      "Failed to update Everything run count: " + counted.error()));
    }
    return {};
}

}  // namespace pinnacove::search
