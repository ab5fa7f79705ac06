/*
 * Converts the search messages to and from JSON: requests are only read, results and runtime
 * states only written, and the sort order goes both ways. ReadRecord and WriteRecord walk the
 * tables and call the ReadValue or WriteValue overload of each member, so a query's "sort" ends up
 * in ReadEnum with kSortTexts. Members are read straight into the caller's record, so after a
 * failure the fields read before it keep their new values and the record should be dropped.
 */
#include "records/search_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;
using Sort = SearchSort;

// Serves both directions. Rows are looked up by text or by value, not by position, so their order
// need not follow the enumerators. A value without a row would be written as "relevance", the
// first row, which EnumTextOf falls back to.
constexpr std::array kSortTexts = {
    EnumText<Sort>{"relevance", Sort::kRelevance},
    EnumText<Sort>{"name_asc", Sort::kNameAsc},
    EnumText<Sort>{"name_desc", Sort::kNameDesc},
    EnumText<Sort>{"path_asc", Sort::kPathAsc},
    EnumText<Sort>{"path_desc", Sort::kPathDesc},
    EnumText<Sort>{"size_asc", Sort::kSizeAsc},
    EnumText<Sort>{"size_desc", Sort::kSizeDesc},
    EnumText<Sort>{"extension_asc", Sort::kExtensionAsc},
    EnumText<Sort>{"extension_desc", Sort::kExtensionDesc},
    EnumText<Sort>{"type_name_asc", Sort::kTypeNameAsc},
    EnumText<Sort>{"type_name_desc", Sort::kTypeNameDesc},
    EnumText<Sort>{"date_created_asc", Sort::kDateCreatedAsc},
    EnumText<Sort>{"date_created_desc", Sort::kDateCreatedDesc},
    EnumText<Sort>{"date_modified_asc", Sort::kDateModifiedAsc},
    EnumText<Sort>{"date_modified_desc", Sort::kDateModifiedDesc},
    EnumText<Sort>{"attributes_asc", Sort::kAttributesAsc},
    EnumText<Sort>{"attributes_desc", Sort::kAttributesDesc},
    EnumText<Sort>{"file_list_filename_asc", Sort::kFileListFilenameAsc},
    EnumText<Sort>{"file_list_filename_desc", Sort::kFileListFilenameDesc},
    EnumText<Sort>{"run_count_asc", Sort::kRunCountAsc},
    EnumText<Sort>{"run_count_desc", Sort::kRunCountDesc},
    EnumText<Sort>{"date_recently_changed_asc", Sort::kDateRecentlyChangedAsc},
    EnumText<Sort>{"date_recently_changed_desc", Sort::kDateRecentlyChangedDesc},
    EnumText<Sort>{"date_accessed_asc", Sort::kDateAccessedAsc},
    EnumText<Sort>{"date_accessed_desc", Sort::kDateAccessedDesc},
    EnumText<Sort>{"date_run_asc", Sort::kDateRunAsc},
    EnumText<Sort>{"date_run_desc", Sort::kDateRunDesc},
};
// Stops the build when a row is added or dropped. It counts rows and does not compare values, so a
// new enumerator needs its row and this number changed by hand.
static_assert(kSortTexts.size() == 27);

// Only the keyword must be given: {"keyword":"a"} read into a fresh SearchQuery leaves offset 0,
// limit 50 and relevance order. Row order also defines the array form, where ["a", 10] sets the
// keyword and offset 10, so a new row belongs at the end.
constexpr std::array kSearchQueryFields = {
    InField<&SearchQuery::keyword>("keyword", kRequired),
    InField<&SearchQuery::offset>("offset", kDefaulted),
    InField<&SearchQuery::limit>("limit", kDefaulted),
    InField<&SearchQuery::matchPath>("matchPath", kDefaulted),
    InField<&SearchQuery::matchCase>("matchCase", kDefaulted),
    InField<&SearchQuery::regex>("regex", kDefaulted),
    InField<&SearchQuery::wholeWord>("wholeWord", kDefaulted),
    InField<&SearchQuery::sort>("sort", kDefaulted),
};

// The NUL check runs after the path is stored, so a rejected path is still in the record when the
// read fails.
constexpr std::array kSearchIconRequestFields = {
    PathInField<&SearchIconRequest::path>("path", kRequired),
    InField<&SearchIconRequest::isFolder>("isFolder", kDefaulted),
};

// "unknown" comes first, which also makes it the text for a value that matches no row.
constexpr std::array kRuntimeStates = {
    EnumText<SearchRuntimeState>{"unknown", SearchRuntimeState::kUnknown},
    EnumText<SearchRuntimeState>{"installed_ready", SearchRuntimeState::kInstalledReady},
    EnumText<SearchRuntimeState>{"initializing", SearchRuntimeState::kInitializing},
    EnumText<SearchRuntimeState>{"not_installed", SearchRuntimeState::kNotInstalled},
    EnumText<SearchRuntimeState>{"unavailable", SearchRuntimeState::kUnavailable},
};

constexpr std::array kProviders = {EnumText<SearchProvider>{"installed", SearchProvider::kInstalled}};

// Each key is written for each item, so an empty icon or highlight appears as an empty text and
// not as a missing key.
constexpr std::array kSearchResultItemFields = {
    OutField<&SearchResultItem::path>("path"),
    OutField<&SearchResultItem::name>("name"),
    OutField<&SearchResultItem::parent>("parent"),
    OutField<&SearchResultItem::isFile>("isFile"),
    OutField<&SearchResultItem::isFolder>("isFolder"),
    OutField<&SearchResultItem::iconBase64>("iconBase64"),
    OutField<&SearchResultItem::highlightedName>("highlightedName"),
    OutField<&SearchResultItem::highlightedPath>("highlightedPath"),
    OutField<&SearchResultItem::runCount>("runCount"),
};

// "items" keeps its key when the page is empty, since no row asks for Emit::kUnlessEmpty.
constexpr std::array kSearchFilesResponseFields = {
    OutField<&SearchFilesResponse::items>("items"),
    OutField<&SearchFilesResponse::offset>("offset"),
    OutField<&SearchFilesResponse::limit>("limit"),
    OutField<&SearchFilesResponse::totalResults>("totalResults"),
    OutField<&SearchFilesResponse::hasMore>("hasMore"),
    OutField<&SearchFilesResponse::provider>("provider"),
    OutField<&SearchFilesResponse::runtimeState>("runtimeState"),
    OutField<&SearchFilesResponse::tookMs>("tookMs"),
};

// The default Emit::kAlways is what keeps the keys of the two optionals; Emit::kUnlessAbsent would
// drop them.
constexpr std::array kSearchRuntimeStatusFields = {
    OutField<&SearchRuntimeStatus::state>("state"),
    OutField<&SearchRuntimeStatus::provider>("provider"),
    OutField<&SearchRuntimeStatus::message>("message"),
};

}  // namespace

// `out` changes only once the text has matched a row; on failure it keeps its earlier value.
Status ReadValue(JsonReader& reader, SearchSort& out) {
    return ReadEnum(reader, out, kSortTexts);
}
// Missing keys leave their members untouched, so pass a fresh query: a reused one would carry over
// its old limit or flags.
Status ReadValue(JsonReader& reader, SearchQuery& out) {
    return ReadRecord(reader, out, "SearchQuery", kSearchQueryFields);
}
Status ReadValue(JsonReader& reader, SearchIconRequest& out) {
    return ReadRecord(reader, out, "SearchIconRequest", kSearchIconRequestFields);
}
void WriteValue(JsonWriter& writer, SearchSort value) {
    writer.String(EnumTextOf(value, kSortTexts));
}
void WriteValue(JsonWriter& writer, SearchRuntimeState value) {
    writer.String(EnumTextOf(value, kRuntimeStates));
}
void WriteValue(JsonWriter& writer, SearchProvider value) {
    writer.String(EnumTextOf(value, kProviders));
}
void WriteValue(JsonWriter& writer, const SearchResultItem& value) {
    WriteRecord(writer, value, kSearchResultItemFields);
}
void WriteValue(JsonWriter& writer, const SearchFilesResponse& value) {
    WriteRecord(writer, value, kSearchFilesResponseFields);
}
void WriteValue(JsonWriter& writer, const SearchRuntimeStatus& value) {
    WriteRecord(writer, value, kSearchRuntimeStatusFields);
}

}  // namespace pinnacove::records
