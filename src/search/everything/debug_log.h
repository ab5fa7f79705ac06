#pragma once
// The search subsystem's trace: each line goes to standard error as "[search-debug] <msg>" and
// is appended to "search-debug.log" in the local data folder as "[<unix ms>] <msg>". The file is
// rotated at 512 KiB into .1, .2 and .3 before an append. Nothing here ever fails to the caller:
// a line the file cannot take is lost from the file only. Any thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "framework/app.h"

namespace pinnacove::search {

inline constexpr std::uintmax_t kSearchDebugLogRotateBytes = 0x80000;

// Writes one line (the message carries no line end).
void LogSearchDebug(const framework::AppHandle& app, std::string_view message);

// The parts behind LogSearchDebug, for tests: where the folder comes from, what time it is and
// where the standard-error line goes.
struct SearchDebugSink {
    std::function<Result<std::filesystem::path>()> folder;
    std::function<std::int64_t()> unixMillis;  // whole ms since 1970; 0 before it
    std::function<void(std::string_view line)> standardError;
};
void LogSearchDebugTo(const SearchDebugSink& sink, std::string_view message);

// Rotation of "search-debug.log" in `folder` when it has reached the size limit.
void RotateSearchDebugLog(const std::filesystem::path& folder);

// Whole milliseconds since 1 January 1970 UTC by the system clock; 0 for an earlier clock.
std::int64_t SystemUnixMillis();

}  // namespace pinnacove::search
