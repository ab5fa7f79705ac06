#pragma once
// Standard base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks), both
// ways. Decoding is strict: anything an encoder of this alphabet could not have written is
// refused with a description of the first fault found.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::icons::image_data {

std::string EncodeBase64(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> DecodeBase64Strict(std::string_view text);

// The bytes of an icon data URI: everything after the first comma, decoded strictly (what
// stands before the comma is not read). The empty text gives no bytes; errors: "Invalid data
// URI for icon data" without a comma, "Failed to decode icon base64 data: <cause>".
Result<std::vector<std::uint8_t>> DecodeIconBase64(std::string_view dataUri);

}  // namespace pinnacove::icons::image_data
