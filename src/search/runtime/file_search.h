#pragma once
// The bodies of the three search commands that reach the engine: one page of results, the
// whole result list of a query, and a result's run count. Each first runs the runtime's
// start-up and fails with its text when it fails. Blocking; one blocking-pool thread per call.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/search_records.h"
#include "search/runtime/runtime_host.h"
#include "search/runtime/search_runtime.h"
#include "search/runtime/send_order.h"

namespace pinnacove::search {

inline constexpr std::size_t kMaxKeywordScalars = 256;
inline constexpr std::uint32_t kMaxPageLimit = 200;
inline constexpr std::uint32_t kMaxSnapshotLimit = 100000;

// Trims the keyword and cuts it to 256 Unicode scalar values; a limit of 0 or above 200
// becomes 200.
records::SearchQuery ClampSearchQuery(records::SearchQuery query);
// Trims the keyword (no cut), sets the offset to 0; limit 0 becomes 1, above 100,000 becomes 100,000.
records::SearchQuery ClampSnapshotQuery(records::SearchQuery query);

// The engine's failure as the front end tells it apart: busy texts unchanged, otherwise coded
// by what the engine's status says.
std::string MapSearchFailure(RuntimeHost& host, const std::string& libraryPath, const std::string& error);

// `turn`, when given, is waited for just before the request goes to the worker and passed on
// at the latest when the call ends.
Result<records::SearchFilesResponse> SearchFiles(RuntimeHost& host, SearchRuntime& runtime,
                                                 const records::SearchQuery& query, SendTicket turn = {});
Result<std::vector<records::SearchResultItem>> CompleteSearchSnapshot(RuntimeHost& host, SearchRuntime& runtime,
                                                                      const records::SearchQuery& query,
                                                                      SendTicket turn = {});
Status RecordSearchResultRun(RuntimeHost& host, SearchRuntime& runtime, const std::string& path);

}  // namespace pinnacove::search
