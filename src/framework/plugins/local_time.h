#pragma once
// Wall-clock helpers shared by the log and store plug-ins: an injectable clock and the
// conversion to local calendar time that works the same with glibc and the Windows CRT.
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

namespace pinnacove::framework {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The real clock; used wherever no clock is injected.
WallClock SystemWallClock();

// Local calendar time of `when` (seconds precision). The C library's conversion is not
// thread-safe in its plain form, so this goes through localtime_r / localtime_s.
std::tm ToLocalTime(std::chrono::system_clock::time_point when);

// strftime of `format` for the local time of `when`; formats are fixed and short.
std::string FormatLocalTime(std::chrono::system_clock::time_point when, const char* format);

}  // namespace pinnacove::framework
