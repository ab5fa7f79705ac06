#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build parts) and their order:
// numbers compare numerically, a pre-release sorts before its release, pre-release identifiers
// compare one by one (numeric ones numerically and below alphanumeric ones, a longer list above
// its own prefix), and the build part never counts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::updater {

struct Semver {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;
    std::string build;
};

// Strict: no "v" in front, no leading zeros in numbers, no empty identifiers.
Result<Semver> ParseSemver(std::string_view text);

// Negative, zero or positive as `a` is below, equal to or above `b`.
int CompareSemver(const Semver& a, const Semver& b);

}  // namespace pinnacove::updater
