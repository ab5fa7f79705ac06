#pragma once
// What a second start hands to the running instance (its arguments and working folder), as
// the bytes of one WM_COPYDATA message, and the names both starts derive from the app
// identifier. Any local process can send such a message, so reading is strict: exact sizes,
// bounded counts, valid UTF-8 without NUL characters, nothing left over. Portable.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::framework {

struct SecondStart {
    std::vector<std::string> args;  // the second process's command line, program path first
    std::string cwd;
    // Tells a retried hand-over from a new one: a message that timed out may still arrive.
    std::uint64_t token = 0;
    bool operator==(const SecondStart&) const = default;
};

// WM_COPYDATA's dwData for this format ("PCS1").
constexpr std::uint32_t kSecondStartFormat = 0x31534350;
// A Windows command line holds at most 32,767 UTF-16 units; these bounds leave room for the
// longest one and its working folder in UTF-8, and refuse anything bigger.
constexpr std::size_t kMaxSecondStartBytes = 512 * 1024;
constexpr std::size_t kMaxSecondStartArgs = 16 * 1024;

// Little-endian: u64 token, u32 argument count, then the working folder and each argument as
// u32 byte length followed by UTF-8 bytes.
std::vector<std::uint8_t> EncodeSecondStart(const SecondStart& start);
Result<SecondStart> DecodeSecondStart(std::span<const std::uint8_t> bytes);

struct SingleInstanceNames {
    std::string mutexName;    // a per-session kernel name ("Local\...")
    std::string windowClass;  // class of the first instance's hidden window
};

// Both names carry the identifier (reduced to letters, digits, '.', '-' and '_', at most 96
// characters) and the user's SID text, so that two users of one session never meet.
SingleInstanceNames MakeSingleInstanceNames(std::string_view identifier, std::string_view userSid);

}  // namespace pinnacove::framework
