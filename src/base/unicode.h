#pragma once
// Unicode-aware string rules over UTF-8 text, driven by tables generated from the
// Unicode Character Database.
#include <cstdint>
#include <string_view>

namespace pinnacove::unicode {

bool IsWhiteSpace(char32_t codePoint) noexcept;

// Strips every leading and trailing character with the White_Space property (not only
// blanks and tabs: no-break space, ideographic space, line separators...). Invalid UTF-8
// bytes are never white space, so they stay.
std::string_view TrimWhiteSpace(std::string_view utf8) noexcept;

// Decodes one code point at `text[pos]`; advances `pos`. Malformed input yields U+FFFD and
// advances by one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) noexcept;

}  // namespace pinnacove::unicode
