#include "library/image_data/base64.h"

#include <array>

namespace pinnacove::icons::image_data {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

std::string Describe(std::string_view what, unsigned char byte, std::size_t offset) {
    return std::string(what) + " " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t n = bytes[i] << 16;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

Result<std::vector<std::uint8_t>> DecodeBase64Strict(std::string_view text) {
    // Padding may only stand in the last one or two places of the text.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::string_view data = text.substr(0, text.size() - padding);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (kDecode[byte] == kInvalid) return Err(Describe("Invalid symbol", byte, i));
    }
    if (text.size() % 4 != 0) return Err("Invalid padding");
    if (data.size() % 4 == 1) return Err("Invalid input length");

    std::vector<std::uint8_t> out;
    out.reserve(data.size() / 4 * 3 + 2);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (const char c : data) {
        accumulator = (accumulator << 6) | kDecode[static_cast<unsigned char>(c)];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFF));
        }
    }
    // The bits left over after the last whole byte must be zero, or two texts would decode
    // to the same bytes.
    if (bits > 0 && (accumulator & ((1u << bits) - 1)) != 0) {
        const std::size_t last = data.size() - 1;
        return Err(Describe("Invalid last symbol", static_cast<unsigned char>(data[last]), last));
    }
    return out;
}

Result<std::vector<std::uint8_t>> DecodeIconBase64(std::string_view dataUri) {
    if (dataUri.empty()) return std::vector<std::uint8_t>{};
    const auto comma = dataUri.find(',');
    if (comma == std::string_view::npos) return Err("Invalid data URI for icon data");
    auto bytes = DecodeBase64Strict(dataUri.substr(comma + 1));
    if (!bytes) return Err("Failed to decode icon base64 data: " + bytes.error());
    return bytes;
}

}  // namespace pinnacove::icons::image_data
