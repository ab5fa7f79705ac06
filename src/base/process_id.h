#pragma once
// The running process's identifier, as the system shows it.
#include <cstdint>

namespace pinnacove {

std::uint64_t CurrentProcessId() noexcept;

}  // namespace pinnacove
