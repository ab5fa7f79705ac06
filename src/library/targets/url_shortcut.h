#pragma once
// Reader of Internet Shortcut (".url") files: the address, icon file and icon index. Reads one
// file and keeps no state; callers run it on the blocking pool or the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pinnacove::icons {

struct UrlShortcut {
    std::string url;
    std::string icon_file;
    std::int32_t icon_index = 0;

    bool operator==(const UrlShortcut&) const = default;
};

// Real shortcut files are a few hundred bytes; anything past this is not one and is not read.
inline constexpr std::uintmax_t kMaxInternetShortcutBytes = 1u << 20;

// Nothing when the file cannot be read, is too large, or sets none of the three keys.
std::optional<UrlShortcut> ReadInternetShortcut(const std::string& path);

// The parsing half, over the file's bytes.
std::optional<UrlShortcut> ParseInternetShortcut(std::string_view bytes);

// Bytes to text: UTF-16 when marked, UTF-8 when valid, else the ANSI code page (on Windows),
// else UTF-8 with U+FFFD for each bad sequence.
std::string DecodeShortcutText(std::string_view bytes);

}  // namespace pinnacove::icons
