#pragma once
// A strict reader of stored (uncompressed) ZIP archives for the workbook tests: it walks the
// end record, the central directory and every local header, and checks that they agree and
// that each part's CRC (computed by zlib, not by the code under test) matches.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinnacove::new_file::testing {

struct ZipPart {
    std::string name;
    std::string data;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
};

struct ZipReadResult {
    std::vector<ZipPart> parts;
    std::string error;  // empty when the archive is sound
};

inline std::uint32_t ReadLe(std::string_view bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

inline ZipReadResult ReadStoredZip(std::string_view bytes) {
    ZipReadResult result;
    auto fail = [&result](std::string why) {
        result.error = std::move(why);
        return result;
    };
    if (bytes.size() < 22) return fail("too short for an end record");
    const std::size_t end = bytes.size() - 22;  // no archive comment
    if (ReadLe(bytes, end, 4) != 0x06054B50U) return fail("no end record at the end");
    const std::uint32_t count = ReadLe(bytes, end + 10, 2);
    const std::uint32_t directorySize = ReadLe(bytes, end + 12, 4);
    const std::uint32_t directoryOffset = ReadLe(bytes, end + 16, 4);
    if (ReadLe(bytes, end + 8, 2) != count) return fail("entry counts differ");
    if (std::size_t{directoryOffset} + directorySize != end) return fail("directory does not reach the end record");

    std::size_t at = directoryOffset;
    std::size_t expectedLocal = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 46 > end || ReadLe(bytes, at, 4) != 0x02014B50U) return fail("bad directory entry");
        ZipPart part;
        part.method = static_cast<std::uint16_t>(ReadLe(bytes, at + 10, 2));
        part.dosTime = static_cast<std::uint16_t>(ReadLe(bytes, at + 12, 2));
        part.dosDate = static_cast<std::uint16_t>(ReadLe(bytes, at + 14, 2));
        const std::uint32_t crc = ReadLe(bytes, at + 16, 4);
        const std::uint32_t packed = ReadLe(bytes, at + 20, 4);
        const std::uint32_t size = ReadLe(bytes, at + 24, 4);
        const std::uint32_t nameLength = ReadLe(bytes, at + 28, 2);
        const std::uint32_t extra = ReadLe(bytes, at + 30, 2);
        const std::uint32_t comment = ReadLe(bytes, at + 32, 2);
        const std::uint32_t local = ReadLe(bytes, at + 42, 4);
        part.name = std::string(bytes.substr(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
        if (part.method != 0 || packed != size) return fail(part.name + ": not stored");
        if (local != expectedLocal) return fail(part.name + ": local header not where expected");
        if (ReadLe(bytes, local, 4) != 0x04034B50U) return fail(part.name + ": no local header");
        if (ReadLe(bytes, local + 14, 4) != crc || ReadLe(bytes, local + 22, 4) != size)
            return fail(part.name + ": local header disagrees with the directory");
        const std::uint32_t localName = ReadLe(bytes, local + 26, 2);
        const std::uint32_t localExtra = ReadLe(bytes, local + 28, 2);
        if (bytes.substr(local + 30, localName) != part.name) return fail(part.name + ": local name differs");
        const std::size_t data = local + 30 + localName + localExtra;
        if (data + size > directoryOffset) return fail(part.name + ": data runs into the directory");
        part.data = std::string(bytes.substr(data, size));
        const auto actual = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(part.data.data()), static_cast<uInt>(part.data.size())));
        if (actual != crc) return fail(part.name + ": CRC mismatch");
        expectedLocal = data + size;
        result.parts.push_back(std::move(part));
    }
    if (at != end) return fail("directory size disagrees with its entries");
    if (expectedLocal != directoryOffset) return fail("bytes between the last part and the directory");
    return result;
}

}  // namespace pinnacove::new_file::testing
