#pragma once
// Records of the search commands: the query and icon requests the page sends, and the
// result pages and runtime states the back end answers with. All keys are camelCase.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records {

// The 27 result orders. The numeric value (0 to 26) is what the search runtime maps onto
// the engine's sort orders, so the order of the enumerators is fixed.
enum class SearchSort : std::uint8_t {
    kRelevance,
    kNameAsc,
    kNameDesc,
    kPathAsc,
    kPathDesc,
    kSizeAsc,
    kSizeDesc,
    kExtensionAsc,
    kExtensionDesc,
    kTypeNameAsc,
    kTypeNameDesc,
    kDateCreatedAsc,
    kDateCreatedDesc,
    kDateModifiedAsc,
    kDateModifiedDesc,
    kAttributesAsc,
    kAttributesDesc,
    kFileListFilenameAsc,
    kFileListFilenameDesc,
    kRunCountAsc,
    kRunCountDesc,
    kDateRecentlyChangedAsc,
    kDateRecentlyChangedDesc,
    kDateAccessedAsc,
    kDateAccessedDesc,
    kDateRunAsc,
    kDateRunDesc,
};

struct SearchQuery {
    std::string keyword;
    std::uint32_t offset = 0;
    std::uint32_t limit = 50;
    bool matchPath = false;
    bool matchCase = false;
    bool regex = false;
    bool wholeWord = false;
    SearchSort sort = SearchSort::kRelevance;

    bool operator==(const SearchQuery&) const = default;
};

struct SearchIconRequest {
    std::string path;
    bool isFolder = false;

    bool operator==(const SearchIconRequest&) const = default;
};

Status ReadValue(JsonReader& reader, SearchSort& out);
Status ReadValue(JsonReader& reader, SearchQuery& out);
Status ReadValue(JsonReader& reader, SearchIconRequest& out);
void WriteValue(JsonWriter& writer, SearchSort value);

enum class SearchRuntimeState : std::uint8_t { kUnknown, kInstalledReady, kInitializing, kNotInstalled, kUnavailable };

// The installed desktop instance of the engine; the only provider there is.
enum class SearchProvider : std::uint8_t { kInstalled };

struct SearchResultItem {
    std::string path;
    std::string name;
    std::string parent;
    bool isFile = false;
    bool isFolder = false;
    std::string iconBase64;
    std::string highlightedName;
    std::string highlightedPath;
    std::uint32_t runCount = 0;

    bool operator==(const SearchResultItem&) const = default;
};

struct SearchFilesResponse {
    std::vector<SearchResultItem> items;
    std::uint32_t offset = 0;
    std::uint32_t limit = 0;
    std::uint32_t totalResults = 0;
    bool hasMore = false;
    SearchProvider provider = SearchProvider::kInstalled;
    SearchRuntimeState runtimeState = SearchRuntimeState::kUnknown;
    std::uint64_t tookMs = 0;

    bool operator==(const SearchFilesResponse&) const = default;
};

// "provider" and "message" are written as null when absent, never left out.
struct SearchRuntimeStatus {
    SearchRuntimeState state = SearchRuntimeState::kUnknown;
    std::optional<SearchProvider> provider;
    std::optional<std::string> message;

    bool operator==(const SearchRuntimeStatus&) const = default;
};

void WriteValue(JsonWriter& writer, SearchRuntimeState value);
void WriteValue(JsonWriter& writer, SearchProvider value);
void WriteValue(JsonWriter& writer, const SearchResultItem& value);
void WriteValue(JsonWriter& writer, const SearchFilesResponse& value);
void WriteValue(JsonWriter& writer, const SearchRuntimeStatus& value);

}  // namespace pinnacove::records
