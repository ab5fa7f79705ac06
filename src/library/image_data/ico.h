#pragma once
// Reading Windows icon (.ico) files: the directory, then the best image in it (the largest,
// then the deepest), whether stored as PNG or as a device-independent bitmap with its AND
// mask. Every offset and size is checked against the data before it is used.
#include <cstdint>
#include <span>

#include "base/result.h"
#include "library/image_data/decode.h"
#include "library/image_data/image.h"

namespace pinnacove::icons::image_data {

Result<Image> DecodeIco(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace pinnacove::icons::image_data
