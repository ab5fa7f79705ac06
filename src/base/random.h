#pragma once
// Randomness from the operating system's generator (getrandom / BCryptGenRandom).
#include <cstddef>
#include <string>

#include "base/result.h"

namespace pinnacove {

Status FillRandom(void* buffer, std::size_t size);
// Lower-case hex text of `byteCount` random bytes.
Result<std::string> RandomHex(std::size_t byteCount);

}  // namespace pinnacove
