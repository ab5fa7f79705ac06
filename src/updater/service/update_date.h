#pragma once
// Publication dates of releases: read from RFC 3339 text ("2025-01-31T08:05:09Z",
// "2025-03-01T23:59:59.5+08:00") with the offset kept as written, and written as
// "2025-01-31 8:05:09.0 +00:00:00" (hour without a leading zero, the fraction without trailing
// zeros but at least one digit, the offset as hours, minutes and seconds).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::updater {

struct UpdateDate {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    std::uint32_t nanosecond = 0;
    int offsetSeconds = 0;  // east of UTC positive
    bool operator==(const UpdateDate&) const = default;
};

Result<UpdateDate> ParseRfc3339(std::string_view text);
std::string FormatUpdateDate(const UpdateDate& date);

}  // namespace pinnacove::updater
