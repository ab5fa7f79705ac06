#include "library/targets/url_shortcut.h"

#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/unicode.h"
#include "library/targets/entry_kind.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pinnacove::icons {
namespace {

std::string LossyUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) unicode::AppendUtf8(out, unicode::DecodeUtf8(bytes, pos));
    return out;
}

// Pairs of bytes after a two-byte mark; an odd last byte is dropped.
std::string Utf16Text(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return Utf16ToUtf8(units);
}

std::optional<std::string> AnsiText(std::string_view bytes) {
#ifdef _WIN32
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    const int written = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                            wide.data(), length);
    if (written <= 0) return std::nullopt;
    wide.resize(static_cast<std::size_t>(written));
    return WideToUtf8(wide);
#else
    (void)bytes;  // no code page outside Windows: fall through to the lossy UTF-8 reading
    return std::nullopt;
#endif
}

// Optional sign, then one or more digits and nothing else, within 32 bits; else 0.
std::int32_t ParseIconIndex(std::string_view value) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) negative = value[pos++] == '-';
    if (pos == value.size()) return 0;
    std::int64_t magnitude = 0;
    for (; pos < value.size(); ++pos) {
        const char c = value[pos];
        if (c < '0' || c > '9') return 0;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > std::int64_t{1} << 31) return 0;
    }
    const std::int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(result);
}

}  // namespace

std::string DecodeShortcutText(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) return Utf16Text(bytes, false);
        if (b0 == 0xFE && b1 == 0xFF) return Utf16Text(bytes, true);
    }
    if (IsValidUtf8(bytes)) return std::string(bytes);
    if (auto ansi = AnsiText(bytes)) return std::move(*ansi);
    return LossyUtf8(bytes);
}

std::optional<UrlShortcut> ParseInternetShortcut(std::string_view bytes) {
    const std::string text = DecodeShortcutText(bytes);
    UrlShortcut result;
    bool found = false;
    std::string section;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r' && !last) line.remove_suffix(1);
        line = unicode::TrimWhiteSpace(line);
        if (!line.empty() && line.front() != ';') {
            if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
                section = unicode::ToLowerAscii(unicode::TrimWhiteSpace(line.substr(1, line.size() - 2)));
            } else if (section.empty() || section == "internetshortcut") {
                const std::size_t eq = line.find('=');
                if (eq != std::string_view::npos) {
                    const std::string key = unicode::ToLowerAscii(unicode::TrimWhiteSpace(line.substr(0, eq)));
                    std::string_view value = unicode::TrimWhiteSpace(line.substr(eq + 1));
                    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                        value = unicode::TrimWhiteSpace(value.substr(1, value.size() - 2));
                    }
                    if (key == "url") {
                        result.url = std::string(value);
                        found = true;
                    } else if (key == "iconfile") {
                        result.icon_file = std::string(value);
                        found = true;
                    } else if (key == "iconindex") {
                        result.icon_index = ParseIconIndex(value);
                        found = true;
                    }
                }
            }
        }
        if (last) break;
    }
    if (!found) return std::nullopt;
    return result;
}

std::optional<UrlShortcut> ReadInternetShortcut(const std::string& path) {
    const std::filesystem::path filePath = PathFromUtf8(path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(filePath, error);
    if (error || size > kMaxInternetShortcutBytes) return std::nullopt;
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ParseInternetShortcut(bytes);
}

}  // namespace pinnacove::icons
