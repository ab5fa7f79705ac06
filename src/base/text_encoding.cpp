#include "base/text_encoding.h"

#include <cstdint>
#include <cwchar>

#include "base/unicode.h"

namespace pinnacove {
namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <class Char>
std::string FromUtf16(std::basic_string_view<Char> in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = static_cast<char16_t>(in[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size()) {
            const char32_t low = static_cast<char16_t>(in[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

template <class String>
String ToUtf16(std::string_view in) {
    String out;
    out.reserve(in.size());
    std::size_t pos = 0;
    while (pos < in.size()) {
        const char32_t cp = unicode::DecodeUtf8(in, pos);
        if (cp >= 0x10000) {
            out += static_cast<typename String::value_type>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<typename String::value_type>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<typename String::value_type>(cp);
        }
    }
    return out;
}

}  // namespace

#if WCHAR_MAX <= 0xFFFF
// Windows: wchar_t holds UTF-16.
std::string WideToUtf8(std::wstring_view wide) {
    return FromUtf16(wide);
}
std::wstring Utf8ToWide(std::string_view utf8) {
    return ToUtf16<std::wstring>(utf8);
}
#else
// Elsewhere wchar_t holds whole code points.
std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    for (wchar_t c : wide) {
        const auto cp = static_cast<char32_t>(c);
        AppendUtf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp);
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view utf8) {
    std::wstring out;
    std::size_t pos = 0;
    while (pos < utf8.size()) out += static_cast<wchar_t>(unicode::DecodeUtf8(utf8, pos));
    return out;
}
#endif

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return ToUtf16<std::u16string>(utf8);
}
std::string Utf16ToUtf8(std::u16string_view utf16) {
    return FromUtf16(utf16);
}

std::string ValidUtf8(std::string text) {
    std::string out;  // begun at the first bad byte; until then `text` stands as it is
    std::size_t copied = 0;
    bool repaired = false;
    for (std::size_t pos = 0; pos < text.size();) {
        // ASCII runs are the common case (JSON of base64 pictures): skip them without decoding.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        if (unicode::DecodeUtf8(text, pos) != 0xFFFD || pos != start + 1) continue;
        if (!repaired) out.reserve(text.size() + 2);
        repaired = true;
        out.append(text, copied, start - copied);
        out += "\xEF\xBF\xBD";
        copied = pos;
    }
    if (!repaired) return text;
    out.append(text, copied);
    return out;
}

bool IsValidUtf16(std::wstring_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(units[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units.size()) return false;
            const auto next = static_cast<std::uint32_t>(units[i + 1]);
            if (next < 0xDC00 || next > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace pinnacove
