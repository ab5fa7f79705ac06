#pragma once
// Decoding the accepted picture formats into an Image. The format comes from the signature;
// PNG, JPEG, GIF (first frame) and BMP go through stb_image, WebP through libwebp (the first
// frame of an animation through its demuxer), TIFF through libtiff, ICO through our own
// reader. Every decoder is bounded by the limits of image.h, or tighter ones the caller gives,
// before it allocates pixels.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"
#include "library/image_data/image.h"

namespace pinnacove::icons::image_data {

// The bound on what a header may announce. Pictures from the open web take a tighter one than
// the shell's files.
struct DecodeLimits {
    std::uint64_t maxPixels = kMaxPixels;
};

Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// Checks announced dimensions against the limits; the error names the fault.
Status CheckDimensions(std::int64_t width, std::int64_t height, const DecodeLimits& limits = {});

// Reads a whole file, refusing one above kMaxEncodedBytes without reading it. The error is
// the system's text of the failure.
Result<std::vector<std::uint8_t>> ReadFileBounded(const std::filesystem::path& path);

}  // namespace pinnacove::icons::image_data
