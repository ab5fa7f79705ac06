#include "library/targets/shell_target.h"

#include "base/path_text.h"
#include "base/unicode.h"

namespace pinnacove::icons {
namespace {

constexpr std::string_view kShellPrefix = "shell:";
constexpr std::string_view kAppsPrefixes[] = {"shell:apps\\", "shell:appsfolder\\"};

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AllHex(std::string_view text) {
    for (char c : text) {
        if (!IsHex(c)) return false;
    }
    return true;
}

// The 32 digits of a GUID in any of the four accepted spellings, or nothing.
std::optional<std::string> GuidDigits(std::string_view guid) {
    constexpr std::string_view kUrn = "urn:uuid:";
    if (guid.size() == 32) return AllHex(guid) ? std::optional<std::string>(std::string(guid)) : std::nullopt;
    if (guid.size() == 38) {
        if (guid.front() != '{' || guid.back() != '}') return std::nullopt;
        guid = guid.substr(1, 36);
    } else if (guid.size() == 45) {
        if (!unicode::StartsWithIgnoreAsciiCase(guid, kUrn)) return std::nullopt;
        guid = guid.substr(kUrn.size());
    } else if (guid.size() != 36) {
        return std::nullopt;
    }
    std::string digits;
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const bool hyphenAt = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenAt) {
            if (guid[i] != '-') return std::nullopt;
        } else if (IsHex(guid[i])) {
            digits.push_back(guid[i]);
        } else {
            return std::nullopt;
        }
    }
    return digits;
}

}  // namespace

std::optional<std::string> ParseShellNamespaceTarget(std::string_view text) {
    std::string_view rest = unicode::TrimWhiteSpace(text);
    while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.remove_suffix(1);
    if (rest.empty()) return std::nullopt;
    if (unicode::StartsWithIgnoreAsciiCase(rest, kShellPrefix)) rest.remove_prefix(kShellPrefix.size());
    if (rest.size() < 4 || rest.substr(0, 3) != "::{" || rest.back() != '}') return std::nullopt;
    const auto digits = GuidDigits(rest.substr(3, rest.size() - 4));
    if (!digits) return std::nullopt;
    const std::string lower = unicode::ToLowerAscii(*digits);
    return "::{" + lower.substr(0, 8) + "-" + lower.substr(8, 4) + "-" + lower.substr(12, 4) + "-" +
           lower.substr(16, 4) + "-" + lower.substr(20) + "}";
}

bool IsShellNamespaceTarget(std::string_view text) {
    return ParseShellNamespaceTarget(text).has_value();
}

bool IsAppsFolderTarget(std::string_view text) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(text);
    for (std::string_view prefix : kAppsPrefixes) {
        if (unicode::StartsWithIgnoreAsciiCase(trimmed, prefix)) return true;
    }
    return false;
}

std::optional<std::string> AppsFolderAppId(std::string_view text) {
    std::string_view rest = unicode::TrimWhiteSpace(text);
    bool matched = false;
    if (rest.substr(0, kAppsFolderNamespace.size()) == kAppsFolderNamespace) {
        rest.remove_prefix(kAppsFolderNamespace.size());
        matched = true;
    } else {
        for (std::string_view prefix : kAppsPrefixes) {
            if (unicode::StartsWithIgnoreAsciiCase(rest, prefix)) {
                rest.remove_prefix(prefix.size());
                matched = true;
                break;
            }
        }
    }
    if (!matched) return std::nullopt;
    while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    rest = unicode::TrimWhiteSpace(rest);
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

std::optional<std::string> ShellTargetProblem(std::string_view path) {
    if (auto nul = PathNulProblem(path)) return nul;
    const std::string_view trimmed = unicode::TrimWhiteSpace(path);
    if (trimmed.empty()) return std::nullopt;
    if (unicode::StartsWithIgnoreAsciiCase(trimmed, kShellPrefix) || trimmed.starts_with("::{")) return std::nullopt;
    if (unicode::StartsWithIgnoreAsciiCase(trimmed, "http://") ||
        unicode::StartsWithIgnoreAsciiCase(trimmed, "https://"))
        return std::nullopt;
    return FileSystemPathProblem(trimmed);
}

}  // namespace pinnacove::icons
