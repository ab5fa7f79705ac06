#pragma once
// Reading an ICO file: its directory of frames, the choice of the square frame closest to a
// wanted edge (a tie goes to the larger frame), and decoding a frame to RGBA. Bitmap frames
// are decoded here; PNG frames go to the decoder the caller supplies (the system's codecs on
// Windows), so this file needs no image library. The edge length for a window or tray icon
// follows from the display's scale factor. Portable and stateless.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/window/window_types.h"

namespace pinnacove::window_icon {

struct IcoFrame {
    std::uint32_t width = 0;  // from the directory, 0 read as 256
    std::uint32_t height = 0;
    std::size_t offset = 0;  // of the frame's data in the file
    std::size_t size = 0;
};

// Every directory entry must lie inside the file.
Result<std::vector<IcoFrame>> ReadIcoDirectory(std::string_view file);

// Index of the first square frame closest to `edge`; "logo.ico has no square frames" when
// none is square.
Result<std::size_t> ChooseSquareFrame(const std::vector<IcoFrame>& frames, std::uint32_t edge);

// scale x 32 (rounded half away from zero) within 32..256, 32 for a scale that is not a
// positive finite number.
std::uint32_t WindowIconEdge(double scaleFactor);
// scale x 16 within 16..64, 16 for an unusable scale.
std::uint32_t TrayIconEdge(double scaleFactor);

bool IsPngData(std::string_view data);

// A DIB frame as ICO files carry it: the header, a palette for 1, 4 and 8 bits per pixel,
// the colour rows bottom-up, then the 1-bit transparency mask.
Result<framework::IconImage> DecodeBitmapFrame(std::string_view data);

using PngDecoder = std::function<Result<framework::IconImage>(std::string_view png)>;

// The chosen frame of `file` for `edge`, decoded.
Result<framework::IconImage> LoadIcoFrame(std::string_view file, std::uint32_t edge, const PngDecoder& decodePng);

}  // namespace pinnacove::window_icon
