#pragma once
// Window icons on Windows: making an icon from RGBA pixels.
#include <windows.h>

#include "base/result.h"
#include "framework/window/window_types.h"

namespace pinnacove::framework {

// A 32-bit icon with alpha from `image`; "Failed to create window icon: <cause>" on failure.
Result<OwnedIcon> CreateIconFromImage(const IconImage& image);

}  // namespace pinnacove::framework
