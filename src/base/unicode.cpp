#include "base/unicode.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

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

namespace pinnacove::unicode {
namespace {

struct SimpleMapping {
    char32_t from;
    char32_t to;
};

constexpr SimpleMapping kLowerSimple[] = {
#include "unicode/lower_simple_table.inc"
};

struct SpecialMapping {
    char32_t from;
    char32_t to[3];
};

constexpr SpecialMapping kLowerSpecial[] = {
#include "unicode/lower_special_table.inc"
};

constexpr Range kCased[] = {
#include "unicode/cased_table.inc"
};

constexpr Range kCaseIgnorable[] = {
#include "unicode/case_ignorable_table.inc"
};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t cp) {
    // The tables are in code point order, as the Unicode data files list them.
    const auto it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                     [](char32_t value, const Range& r) { return value < r.first; });
    return it != std::begin(ranges) && cp <= std::prev(it)->last;
}

char32_t SimpleLower(char32_t cp) {
    const auto it = std::lower_bound(std::begin(kLowerSimple), std::end(kLowerSimple), cp,
                                     [](const SimpleMapping& m, char32_t value) { return m.from < value; });
    return it != std::end(kLowerSimple) && it->from == cp ? it->to : cp;
}

struct Decoded {
    char32_t cp;
    std::size_t begin;
    std::size_t end;
    bool valid;
};

std::vector<Decoded> DecodeAll(std::string_view text) {
    std::vector<Decoded> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t begin = pos;
        const char32_t cp = DecodeUtf8(text, pos);
        const bool valid = !(cp == 0xFFFD && pos == begin + 1 && static_cast<unsigned char>(text[begin]) >= 0x80);
        out.push_back({cp, begin, pos, valid});
    }
    return out;
}

// A capital sigma takes the final form when a cased letter comes before it and none after
// it, case-ignorable characters (apostrophes, combining marks) skipped on both sides.
bool IsFinalSigma(const std::vector<Decoded>& chars, std::size_t index) {
    bool casedBefore = false;
    for (std::size_t i = index; i-- > 0;) {
        if (chars[i].valid && InRanges(kCaseIgnorable, chars[i].cp)) continue;
        casedBefore = chars[i].valid && InRanges(kCased, chars[i].cp);
        break;
    }
    if (!casedBefore) return false;
    for (std::size_t i = index + 1; i < chars.size(); ++i) {
        if (chars[i].valid && InRanges(kCaseIgnorable, chars[i].cp)) continue;
        return !(chars[i].valid && InRanges(kCased, chars[i].cp));
    }
    return true;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string ToLowerFull(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // ASCII-only text is the common case (paths, names) and needs no table look-ups.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return ToLowerAscii(text);
    }
    const std::vector<Decoded> chars = DecodeAll(text);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const Decoded& c = chars[i];
        if (!c.valid) {
            out.append(text.substr(c.begin, c.end - c.begin));
            continue;
        }
        if (c.cp == 0x03A3) {
            AppendUtf8(out, IsFinalSigma(chars, i) ? 0x03C2 : 0x03C3);
            continue;
        }
        const auto special = std::find_if(std::begin(kLowerSpecial), std::end(kLowerSpecial),
                                          [&](const SpecialMapping& m) { return m.from == c.cp; });
        if (special != std::end(kLowerSpecial)) {
            for (char32_t part : special->to) {
                if (part != 0) AppendUtf8(out, part);
            }
            continue;
        }
        AppendUtf8(out, SimpleLower(c.cp));
    }
    return out;
}

char ToLowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
    }
    return true;
}

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace pinnacove::unicode
