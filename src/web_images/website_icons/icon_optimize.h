#pragma once
// Sharpening an icon picture for the grid: the picture of a data URI fitted into 512 x 512
// (Lanczos3, enlarged or reduced, proportions kept) and unsharp-masked, harder for small or
// flat pictures, as an 8-bit RGBA PNG data URI. CPU-bound; callers run it on the blocking pool.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::web_images {

inline constexpr std::int32_t kOptimizedIconEdge = 512;

// Errors: those of DecodeIconBase64 unchanged, "Failed to decode icon for optimization:
// <cause>" (empty bytes too), "Failed to encode optimized icon: <cause>".
Result<std::string> OptimizeIconImage(std::string_view dataUri);

}  // namespace pinnacove::web_images
