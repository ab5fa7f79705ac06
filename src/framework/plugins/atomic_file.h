#pragma once
// Whole-file replacement that never leaves a half-written file behind: readers see the old
// contents or the new ones.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace pinnacove::framework {

// Writes `contents` to a temporary file beside `target`, flushes it and renames it over
// `target` (creating the parent folder). On failure `target` is untouched and the
// temporary file is removed.
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view contents);

}  // namespace pinnacove::framework
