#pragma once
// Unicode-aware string rules over UTF-8 text, driven by tables generated from the
// Unicode Character Database.
#include <cstdint>
#include <string>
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

// Appends the UTF-8 form of `codePoint` (U+FFFD for surrogates and values past U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Full lower-casing: the multi-character mappings (U+0130 becomes "i" + U+0307), the simple
// ones, and a capital sigma that ends a word becomes the final form U+03C2. Used for keys that
// identify a target, so "ÄPFEL" and "äpfel" meet. Invalid UTF-8 bytes are copied unchanged.
std::string ToLowerFull(std::string_view utf8);

// Folds only the letters A to Z; for fixed words (extensions, section and key names, "shell:").
std::string ToLowerAscii(std::string_view text);
char ToLowerAscii(char c) noexcept;
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) noexcept;
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) noexcept;

}  // namespace pinnacove::unicode
