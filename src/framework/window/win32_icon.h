#pragma once
// Window icons on Windows: taking an HICON over into an OwnedIcon (destroyed with
// DestroyIcon), and making an icon from RGBA pixels.
#include <windows.h>

#include "base/result.h"
#include "framework/window/window_types.h"

namespace pinnacove::framework {

// Takes `icon` over: the owner destroys it. Not for shared icons (LoadIcon, LR_SHARED).
OwnedIcon AdoptIcon(HICON icon);
inline HICON IconHandle(const OwnedIcon& icon) {
    return static_cast<HICON>(icon.Get());
}

// A 32-bit icon with alpha from `image`; "Failed to create window icon: <cause>" on failure.
Result<OwnedIcon> CreateIconFromImage(const IconImage& image);

}  // namespace pinnacove::framework
