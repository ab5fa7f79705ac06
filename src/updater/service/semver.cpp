/*
 * Parses version texts into their parts and orders two versions by semantic versioning precedence.
 * Parsing cuts from the right end inwards: build metadata first, then the pre-release, and what
 * remains must be three numbers. Comparing relies on what parsing has checked, above all that
 * numeric pre-release parts have no leading zeros. Build metadata is checked and kept but has no
 * part in the order.
 */
#include "updater/service/semver.h"

#include <charconv>

namespace pinnacove::updater {
namespace {

bool IsDigits(std::string_view text) {
    // Empty text is no number, so the empty part in 1..3 is refused.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool IsIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

Result<std::uint64_t> Number(std::string_view text, std::string_view what) {
    if (!IsDigits(text)) return Err("the " + std::string(what) + " version is not a number");
    // A single 0 is allowed, 01 is not.
    if (text.size() > 1 && text.front() == '0') return Err("the " + std::string(what) + " version has a leading zero");
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports a value beyond 64 bits, such as 18446744073709551616, instead of wrapping
    // it.
    if (error != std::errc() || end != text.data() + text.size())
        return Err("the " + std::string(what) + " version is too large");
    return value;
}

// Empty parts are kept, and even an empty text gives one part: a..b becomes a, an empty part and
// b. This is how the callers notice stray separators.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Only the sign of the result counts. For numbers, 9 comes before 10 by length, and 10 before 11
// by text, so numbers of any length compare without overflow.
int CompareIdentifiers(const std::string& a, const std::string& b) {
    const bool aNumeric = IsDigits(a), bNumeric = IsDigits(b);
    if (aNumeric && bNumeric) {
        // Without leading zeros, the longer number is the larger one.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
    // A numeric identifier ranks below one with letters or hyphens.
    if (aNumeric != bNumeric) return aNumeric ? -1 : 1;
    return a.compare(b);
}

}  // namespace

Result<Semver> ParseSemver(std::string_view text) {
    const std::string quoted = "`" + std::string(text) + "`";
    Semver version;
    std::string_view core = text;
    // The plus is looked for before the dash because build metadata may hold dashes: 1.0.0+a-b has
    // no pre-release.
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        const std::string_view build = core.substr(plus + 1);
        for (std::string_view part : Split(build, '.')) {
            if (!IsIdentifier(part)) return Err("invalid version " + quoted + ": malformed build metadata");
        }
        version.build = std::string(build);
        core = core.substr(0, plus);
    }
    // Only the first dash separates; 1.2.3-rc-1 has the single pre-release part rc-1.
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        for (std::string_view part : Split(core.substr(dash + 1), '.')) {
            if (!IsIdentifier(part)) return Err("invalid version " + quoted + ": malformed pre-release");
            if (IsDigits(part) && part.size() > 1 && part.front() == '0')
                return Err("invalid version " + quoted + ": pre-release number with a leading zero");
            version.preRelease.emplace_back(part);
        }
        core = core.substr(0, dash);
    }
    const auto numbers = Split(core, '.');
    if (numbers.size() != 3) return Err("invalid version " + quoted + ": expected major.minor.patch");
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    const char* names[] = {"major", "minor", "patch"};
    for (int i = 0; i < 3; ++i) {
        auto number = Number(numbers[i], names[i]);
        if (!number) return Err("invalid version " + quoted + ": " + number.error());
        *fields[i] = *number;
    }
    return version;
}

int CompareSemver(const Semver& a, const Semver& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A pre-release comes before its release: 1.0.0-rc.1 is lower than 1.0.0.
    if (a.preRelease.empty() || b.preRelease.empty()) {
        if (a.preRelease.empty() == b.preRelease.empty()) return 0;
        return a.preRelease.empty() ? 1 : -1;
    }
    const std::size_t common = std::min(a.preRelease.size(), b.preRelease.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int order = CompareIdentifiers(a.preRelease[i], b.preRelease[i]); order != 0)
            return order < 0 ? -1 : 1;
    }
    // When all shared parts are equal, the shorter list is lower: alpha comes before alpha.1.
    if (a.preRelease.size() == b.preRelease.size()) return 0;
    return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

}  // namespace pinnacove::updater
