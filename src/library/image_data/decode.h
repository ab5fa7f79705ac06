#pragma once
// Decoding the accepted picture formats into an Image. The format comes from the signature;
// PNG, JPEG, GIF (first frame) and BMP go through stb_image, WebP through libwebp, TIFF
// through libtiff, ICO through our own reader. Every decoder is bounded by the limits of
// image.h before it allocates pixels.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"
#include "library/image_data/image.h"

namespace pinnacove::icons::image_data {

Result<Image> DecodeImage(std::span<const std::uint8_t> bytes);

// Checks announced dimensions against the limits; the error names the fault.
Status CheckDimensions(std::int64_t width, std::int64_t height);

// Reads a whole file, refusing one above kMaxEncodedBytes without reading it. The error is
// the system's text of the failure.
Result<std::vector<std::uint8_t>> ReadFileBounded(const std::filesystem::path& path);

}  // namespace pinnacove::icons::image_data
