// Search queries and icon requests from the page, and the pages and states written back.
#include "records/search_records.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;
using testing::ValueError;

// Checks the search types in two directions: queries and icon requests are read from JSON values
// that are already parsed, while result pages and runtime states are written to compact text.
// Because no text is parsed, the read errors carry no line or column. A query may be an object or
// an array in field order, with defaults for what is left out. Sort names are checked both ways,
// since each must read to its number and write back to the same text.
SearchQuery Query(std::string keyword) {
    SearchQuery query;
    query.keyword = std::move(keyword);
    return query;
}

TEST(SearchQueryReading, DefaultsAndForms) {
    const SearchQuery defaults = Query("abc");
    // The comparisons below would hold for whatever limit the struct starts with, so the number
    // itself is pinned here.
    EXPECT_EQ(defaults.limit, 50u);
    // nlohmann::json makes an object of a brace list only when each element is a pair that starts
    // with a string. The doubled braces here therefore give an object, and the single ones on the
    // next line an array.
    EXPECT_EQ(testing::MustReadValue<SearchQuery>({{"keyword", "abc"}}), defaults);
    EXPECT_EQ(testing::MustReadValue<SearchQuery>({"abc"}), defaults);

    // An array may stop early: two elements set the keyword and the offset, and the remaining six
    // positions keep their defaults.
    SearchQuery paged = defaults;
    paged.offset = 10;
    EXPECT_EQ(testing::MustReadValue<SearchQuery>({"abc", 10}), paged);

    // This array fills all eight positions, with the sort last. The object form after it must give
    // the same query, which ties each key to its member.
    SearchQuery full{"k", 5, 20, true, true, true, true, SearchSort::kSizeDesc};
    EXPECT_EQ(testing::MustReadValue<SearchQuery>({"k", 5, 20, true, true, true, true, "size_desc"}), full);
    EXPECT_EQ(testing::MustReadValue<SearchQuery>({{"keyword", "k"},
                                                   {"offset", 5},
                                                   {"limit", 20},
                                                   {"matchPath", true},
                                                   {"matchCase", true},
                                                   {"regex", true},
                                                   {"wholeWord", true},
                                                   {"sort", "size_desc"}}),
              full);
}

// The reader lists the names in the order of their numbers, the same order as `texts` in
// EverySortTextHasItsNumber. A new sort has to go into both lists at the same place.
const std::string kAllSorts =
    "one of `relevance`, `name_asc`, `name_desc`, `path_asc`, `path_desc`, `size_asc`, `size_desc`, "
    "`extension_asc`, `extension_desc`, `type_name_asc`, `type_name_desc`, `date_created_asc`, `date_created_desc`, "
    "`date_modified_asc`, `date_modified_desc`, `attributes_asc`, `attributes_desc`, `file_list_filename_asc`, "
    "`file_list_filename_desc`, `run_count_asc`, `run_count_desc`, `date_recently_changed_asc`, "
    "`date_recently_changed_desc`, `date_accessed_asc`, `date_accessed_desc`, `date_run_asc`, `date_run_desc`";

// Too many elements and too few give different messages: nine for eight positions asks for fewer
// elements, while an empty array names the struct and its size. A sort is either a string or a map
// with one key whose value is null, so a number, an empty map, two keys or a value of 1 each fail
// in their own way.
TEST(SearchQueryReading, Failures) {
    const struct {
        json value;
        std::string error;
    } cases[] = {
        {{"abc", 0, 50, false, false, false, false, "size_desc", "x"},
         "invalid length 9, expected fewer elements in array"},
        {json::array(), "invalid length 0, expected struct SearchQuery with 8 elements"},
        {{{"keyword", "abc"}, {"limit", -1}}, "invalid value: integer `-1`, expected u32"},
        {{{"offset", 0}}, "missing field `keyword`"},
        {{{"keyword", "a"}, {"regex", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
        {{{"keyword", "a"}, {"sort", 3}}, "invalid type: integer `3`, expected string or map"},
        {{{"keyword", "a"}, {"sort", {{"name_asc", 1}}}}, "invalid type: integer `1`, expected unit"},
        {{{"keyword", "a"}, {"sort", json::object()}}, "invalid value: map, expected map with a single key"},
        {{{"keyword", "a"}, {"sort", {{"name_asc", nullptr}, {"path_asc", nullptr}}}},
         "invalid value: map, expected map with a single key"},
        // The size is judged before the key: an unknown first key is not what fails here.
        {{{"keyword", "a"}, {"sort", {{"Name_asc", nullptr}, {"name_asc", nullptr}}}},
         "invalid value: map, expected map with a single key"},
        {{{"keyword", "a"}, {"sort", {{"Name_asc", nullptr}}}}, "unknown variant `Name_asc`, expected " + kAllSorts},
        {{{"keyword", "a"}, {"sort", "NAME_ASC"}}, "unknown variant `NAME_ASC`, expected " + kAllSorts},
    };
    // ValueError returns "<read>" for a value that reads, so a case that is wrongly accepted fails
    // here too.
    for (const auto& c : cases) EXPECT_EQ(ValueError<SearchQuery>(c.value), c.error) << c.value.dump();
}

// The place of a name in this list is the number its enumerator must have, from 0 for `relevance`
// to 26 for `date_run_desc`.
TEST(SearchQueryReading, EverySortTextHasItsNumber) {
    const char* texts[] = {"relevance",
                           "name_asc",
                           "name_desc",
                           "path_asc",
                           "path_desc",
                           "size_asc",
                           "size_desc",
                           "extension_asc",
                           "extension_desc",
                           "type_name_asc",
                           "type_name_desc",
                           "date_created_asc",
                           "date_created_desc",
                           "date_modified_asc",
                           "date_modified_desc",
                           "attributes_asc",
                           "attributes_desc",
                           "file_list_filename_asc",
                           "file_list_filename_desc",
                           "run_count_asc",
                           "run_count_desc",
                           "date_recently_changed_asc",
                           "date_recently_changed_desc",
                           "date_accessed_asc",
                           "date_accessed_desc",
                           "date_run_asc",
                           "date_run_desc"};
    // The bound is the length of `texts` and has to grow with it, or added names go untested.
    for (int number = 0; number < 27; ++number) {
        const auto query = testing::MustReadValue<SearchQuery>({{"keyword", ""}, {"sort", texts[number]}});
        // Inserting or moving an enumerator shifts the numbers after it and fails here.
        // `size_desc`, for example, has to stay 6.
        EXPECT_EQ(static_cast<int>(query.sort), number) << texts[number];
        // The same name as the only key of a map, with null as its value, must give the same sort
        // as the plain string.
        const auto mapped =
            testing::MustReadValue<SearchQuery>({{"keyword", ""}, {"sort", {{texts[number], nullptr}}}});
        EXPECT_EQ(mapped.sort, query.sort);
        std::string quoted = "\"";
        quoted.append(texts[number]).append("\"");
        EXPECT_EQ(ToCompactJson(query.sort), quoted);
    }
}

TEST(SearchIconRequestReading, Forms) {
    using Requests = std::vector<SearchIconRequest>;
    // json::array makes sure the outer braces become a list. Its second element looks like a key
    // and a value, but is meant as a request in array form. The first request leaves out
    // `isFolder` and gets false.
    EXPECT_EQ(testing::MustReadValue<Requests>(json::array({{{"path", "C:\\a"}}, {"C:\\b", true}})),
              (Requests{{"C:\\a", false}, {"C:\\b", true}}));
    // An empty array is reported by its length and the struct's two positions, while an object is
    // told the name of the field it lacks.
    EXPECT_EQ(ValueError<SearchIconRequest>(json::array()),
              "invalid length 0, expected struct SearchIconRequest with 2 elements");
    EXPECT_EQ(ValueError<SearchIconRequest>({{"isFolder", true}}), "missing field `path`");
}

TEST(SearchResults, Written) {
    // The angle brackets in the highlighted name pass through unescaped, while each backslash in
    // the paths is doubled as JSON requires.
    SearchResultItem item{"C:\\d\\a.txt", "a.txt", "C:\\d", true, false, "", "<a>.txt", "", 3};
    const std::string itemText =
        R"({"path":"C:\\d\\a.txt","name":"a.txt","parent":"C:\\d","isFile":true,"isFolder":false,"iconBase64":"",)"
        R"("highlightedName":"<a>.txt","highlightedPath":"","runCount":3})";
    EXPECT_EQ(ToCompactJson(item), itemText);

    // The numbers describe a page with more to come: offset 0 plus three items stops short of the
    // total of 10, so `hasMore` is true.
    SearchFilesResponse page{
        {item, item, item}, 0, 3, 10, true, SearchProvider::kInstalled, SearchRuntimeState::kInstalledReady, 12};
    EXPECT_EQ(ToCompactJson(page), "{\"items\":[" + itemText + "," + itemText + "," + itemText +
                                       R"(],"offset":0,"limit":3,"totalResults":10,"hasMore":true,)"
                                       R"("provider":"installed","runtimeState":"installed_ready","tookMs":12})");
    // Here the offset has reached the total of 9, so there are no items and no further page. The
    // empty list is still written as [].
    SearchFilesResponse last{{}, 9, 50, 9, false, SearchProvider::kInstalled, SearchRuntimeState::kInitializing, 0};
    EXPECT_EQ(ToCompactJson(last),
              R"({"items":[],"offset":9,"limit":50,"totalResults":9,"hasMore":false,"provider":"installed",)"
              R"("runtimeState":"initializing","tookMs":0})");
}

// A missing provider or message is written as null and its key is kept, unlike the folder size of
// a memory group, whose key is dropped. The first case also pins `unknown` as the state of a fresh
// status.
TEST(SearchResults, RuntimeStatusWritesNullsForAbsentMembers) {
    const struct {
        SearchRuntimeStatus status;
        const char* text;
    } cases[] = {
        {{}, R"({"state":"unknown","provider":null,"message":null})"},
        {{SearchRuntimeState::kNotInstalled, std::nullopt, "未找到"},
         R"({"state":"not_installed","provider":null,"message":"未找到"})"},
        {{SearchRuntimeState::kUnavailable, SearchProvider::kInstalled, std::nullopt},
         R"({"state":"unavailable","provider":"installed","message":null})"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToCompactJson(c.status), c.text);
}

}  // namespace
}  // namespace pinnacove::records
