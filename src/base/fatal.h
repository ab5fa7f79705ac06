#pragma once
// Stopping the process on a programming error: the message goes to the standard error stream
// first. For broken invariants only, never for outside input. Unlike assert, these checks stay
// in release builds.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pinnacove {

[[noreturn]] inline void FatalError(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// FatalIf(condition, "message"): stops when `condition` holds.
inline void FatalIf(bool condition, const char* message) {
    if (condition) FatalError(message);
}

}  // namespace pinnacove
