#pragma once
// The fixed regular expressions of website icon discovery, on RE2 (linear time, so a hostile
// 2 MiB page cannot make a scan slow). Each is compiled once per process on first use and then
// shared read-only by every thread; one that failed to compile would stop the process (the
// texts are fixed). White space is the Unicode White_Space class and digits \p{Nd}.
#include <cstddef>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace pinnacove::web_images {

const re2::RE2& CssUrlPattern();
const re2::RE2& IconAssetPattern();
const re2::RE2& InlineSvgPattern();
const re2::RE2& LocationCallPattern();
const re2::RE2& LocationAssignmentPattern();
const re2::RE2& MetaRefreshPattern();
const re2::RE2& LinkHeaderPattern();
const re2::RE2& BrowserconfigImagePattern();

// One match: where the whole match lies in the subject, and its capture groups (empty views
// for groups that took no part).
struct PatternMatch {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<std::string_view> groups;  // groups[0] is group 1
};

// The leftmost match at or after `from`, if any.
bool FindPattern(const re2::RE2& pattern, std::string_view subject, std::size_t from, PatternMatch& match);

// Every match from left to right, each search starting where the previous match ended.
std::vector<PatternMatch> FindAllPatterns(const re2::RE2& pattern, std::string_view subject);

}  // namespace pinnacove::web_images
