#include "base/unicode.h"

#include <algorithm>
#include <array>

namespace pinnacove::unicode {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kWhiteSpace[] = {
#include "unicode/white_space_table.inc"
};

// Length of the UTF-8 sequence that ends at `end` (exclusive), or 0 when the bytes before
// `end` are not one well-formed sequence.
std::size_t SequenceEndingAt(std::string_view text, std::size_t end) {
    for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
        const auto lead = static_cast<unsigned char>(text[end - len]);
        if ((lead & 0xC0) == 0x80) continue;
        std::size_t pos = end - len;
        DecodeUtf8(text, pos);
        return pos == end ? len : 0;
    }
    return 0;
}

}  // namespace

bool IsWhiteSpace(char32_t cp) noexcept {
    return std::any_of(std::begin(kWhiteSpace), std::end(kWhiteSpace),
                       [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        len = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + len > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += len;
    return cp;
}

std::string_view TrimWhiteSpace(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        const char32_t cp = DecodeUtf8(text, next);
        if (cp == 0xFFFD && next == begin + 1 && static_cast<unsigned char>(text[begin]) >= 0x80) break;
        if (!IsWhiteSpace(cp)) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t len = SequenceEndingAt(text, end);
        if (len == 0) break;
        std::size_t pos = end - len;
        if (!IsWhiteSpace(DecodeUtf8(text, pos))) break;
        end -= len;
    }
    return text.substr(begin, end - begin);
}

}  // namespace pinnacove::unicode
