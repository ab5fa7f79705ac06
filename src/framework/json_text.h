#pragma once
// JSON text from outside the process (a page's messages, files a page can fill) read into a
// nlohmann value with a bound on nesting. nlohmann parses without recursing, but copying,
// comparing, writing and destroying a value all recurse once per level, so a message of a
// few hundred kilobytes nested 100,000 levels deep would overflow a thread's stack long
// after it was parsed. Here the depth is counted while the text is read, and nothing
// deeper than the bound ever becomes part of a value.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pinnacove::framework {

// Arrays and objects nest at most this deep, the outermost included; the records' readers
// of JSON text (records/json_reader.h) keep the same bound.
inline constexpr std::size_t kMaxJsonDepth = 127;

// A string whose escapes hold a lone UTF-16 surrogate ("\ud800" with no low half after it, or
// a low half alone), which no Unicode text can hold.
struct LoneSurrogate {
    // Member names and element indexes from the top-level value down to the string; a key
    // that holds one ends its own path.
    std::vector<std::string> path;
    // The reader's wording with the escape's place: "lone leading surrogate in hex escape at
    // line 1 column 40" or "unexpected end of hex escape at line 1 column 41".
    std::string reason;
};

struct JsonText {
    // The value read; an array or object that opens deeper than the bound is left out (with
    // its key, or as an element), the rest of the text is still read. A lone surrogate escape
    // is read as U+FFFD. Null after a syntax error.
    nlohmann::json value;
    bool tooDeep = false;
    // The first lone surrogate within each member (or element) of the top-level value, in
    // text order, so that a reader can tell which member cannot be taken as sent.
    std::vector<LoneSurrogate> loneSurrogates;
    // Empty when the whole text became `value` as it stands; otherwise the first failure in
    // text order: the syntax error, the nesting text below or a lone surrogate's reason.
    std::string error;
};

// "recursion limit exceeded: arrays and objects nest at most <maxDepth> levels deep".
std::string NestingLimitText(std::size_t maxDepth = kMaxJsonDepth);

// Reads one JSON value (RFC 8259; leading and trailing white space allowed). Never throws,
// never recurses; `maxDepth` of 0 counts as 1.
JsonText ReadJsonText(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// The raw text of the scalar member `key` (a string with its quotes, a number or a literal)
// of the object a text opens with, found by scanning its tokens rather than reading it, so
// that it is found in a text that does not read as JSON (cut short, or broken after the
// member). The key is compared as written, escapes and all; the first such member counts.
// Nothing when the text does not open an object, or the member is missing, not a scalar, or
// comes after a place where the scan loses track.
std::optional<std::string_view> FindTopLevelScalar(std::string_view text, std::string_view key);

}  // namespace pinnacove::framework
