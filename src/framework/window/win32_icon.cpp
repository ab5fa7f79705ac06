#include "framework/window/win32_icon.h"

#include <cstring>
#include <string>
#include <system_error>

#include "base/paths.h"
#include "base/win32/handles.h"
#include "framework/window/icon_image.h"

namespace pinnacove::framework {
namespace {

std::string LastErrorText() {
    return ErrorText(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

Result<OwnedIcon> CreateIconFromImage(const IconImage& image) {
    if (auto accepted = CheckWindowIconImage(image); !accepted)
        return Err("Failed to create window icon: " + accepted.error());
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;

    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = static_cast<LONG>(image.width);
    header.bV5Height = -static_cast<LONG>(image.height);  // top-down rows, as the image has them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    win32::UniqueScreenDc screen(GetDC(nullptr));
    win32::UniqueGdiObject color(CreateDIBSection(screen.Get(), reinterpret_cast<const BITMAPINFO*>(&header),
                                                  DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits) return Err("Failed to create window icon: " + LastErrorText());
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* in = &image.rgba[i * 4];
        out[i * 4 + 0] = in[2];
        out[i * 4 + 1] = in[1];
        out[i * 4 + 2] = in[0];
        out[i * 4 + 3] = in[3];
    }
    // The mask is ignored for 32-bit colour with alpha, but CreateIconIndirect wants one.
    win32::UniqueGdiObject mask(
        CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr));
    if (!mask) return Err("Failed to create window icon: " + LastErrorText());

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = static_cast<HBITMAP>(color.Get());
    info.hbmMask = static_cast<HBITMAP>(mask.Get());
    HICON icon = CreateIconIndirect(&info);  // copies both bitmaps; ours are freed on return
    if (!icon) return Err("Failed to create window icon: " + LastErrorText());
    return OwnedIcon(icon);
}

}  // namespace pinnacove::framework
