#pragma once
// JSON text from outside the process (a page's messages, files a page can fill) read into a
// nlohmann value with a bound on nesting. nlohmann parses without recursing, but copying,
// comparing, writing and destroying a value all recurse once per level, so a message of a
// few hundred kilobytes nested 100,000 levels deep would overflow a thread's stack long
// after it was parsed. Here the depth is counted while the text is read, and nothing
// deeper than the bound ever becomes part of a value.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pinnacove::framework {

// Arrays and objects nest at most this deep, the outermost included; the records' readers
// of JSON text (records/json_reader.h) keep the same bound.
inline constexpr std::size_t kMaxJsonDepth = 127;

struct JsonText {
    // The value read; an array or object that opens deeper than the bound is left out (with
    // its key, or as an element), the rest of the text is still read. Null after a syntax
    // error.
    nlohmann::json value;
    bool tooDeep = false;
    // Empty when the whole text became `value`; otherwise the syntax error, or the nesting
    // text below when that came first.
    std::string error;
};

// "recursion limit exceeded: arrays and objects nest at most <maxDepth> levels deep".
std::string NestingLimitText(std::size_t maxDepth = kMaxJsonDepth);

// Reads one JSON value (RFC 8259; leading and trailing white space allowed). Never throws,
// never recurses; `maxDepth` of 0 counts as 1.
JsonText ReadJsonText(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace pinnacove::framework
