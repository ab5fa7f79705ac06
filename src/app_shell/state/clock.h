#pragma once
// The monotonic clock that timing rules read, injectable so tests never sleep.
#include <chrono>
#include <functional>

namespace pinnacove::app_state {

using MonotonicInstant = std::chrono::steady_clock::time_point;
using MonotonicClock = std::function<MonotonicInstant()>;

inline MonotonicClock SystemMonotonicClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace pinnacove::app_state
