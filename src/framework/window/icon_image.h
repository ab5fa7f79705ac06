#pragma once
// What a window accepts as its icon picture, checked before the window is built so that a
// refused picture is told apart from a window that could not be created.
#include "base/result.h"
#include "framework/window/window_types.h"

namespace pinnacove::framework {

inline constexpr std::uint32_t kMaxWindowIconEdge = 1024;

// Success for 1..1024 pixels on each edge with exactly four bytes per pixel; otherwise the
// cause ("the image is 0 x 16 pixels", "12 bytes for 4 pixels").
Status CheckWindowIconImage(const IconImage& image);

}  // namespace pinnacove::framework
