/*
 * Supplies the real clock as a callable and turns time points into local calendar fields or text.
 */
#include "framework/plugins/local_time.h"

namespace pinnacove::framework {

WallClock SystemWallClock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::tm ToLocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#ifdef _WIN32
    // The two functions take their arguments in opposite order.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

std::string FormatLocalTime(std::chrono::system_clock::time_point when, const char* format) {
    const std::tm local = ToLocalTime(when);
    char buffer[64];
    // strftime returns 0 when the text does not fit the buffer, which gives an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

}  // namespace pinnacove::framework
