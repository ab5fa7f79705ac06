#include "base/path_text.h"

#include "base/unicode.h"

namespace pinnacove {
namespace {

// Names that Windows maps to a device in any folder, whatever follows the first dot.
constexpr std::string_view kDeviceNames[] = {
    "con",         "prn",         "aux",         "nul",         "com1",        "com2",        "com3",   "com4",
    "com5",        "com6",        "com7",        "com8",        "com9",        "lpt1",        "lpt2",   "lpt3",
    "lpt4",        "lpt5",        "lpt6",        "lpt7",        "lpt8",        "lpt9",        "conin$", "conout$",
    "com\xC2\xB9", "com\xC2\xB2", "com\xC2\xB3", "lpt\xC2\xB9", "lpt\xC2\xB2", "lpt\xC2\xB3",  // COM¹ ... LPT³
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:\" or "X:/" at the start.
bool StartsWithDriveRoot(std::string_view path) {
    return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]);
}

// The part after "\\server\share", or nothing when `path` (which begins with two separators)
// names no server and share.
std::optional<std::string_view> AfterUncShare(std::string_view path) {
    std::size_t i = 2;
    const auto component = [&]() -> std::string_view {
        const std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i])) ++i;
        return path.substr(start, i - start);
    };
    const std::string_view server = component();
    if (server.empty() || server == "." || server == "?") return std::nullopt;
    if (i >= path.size()) return std::nullopt;
    ++i;
    if (component().empty()) return std::nullopt;
    return path.substr(i);
}

std::optional<std::string> DeviceComponentProblem(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i])) ++i;
        const std::size_t start = i;
        while (i < rest.size() && !IsSeparator(rest[i])) ++i;
        if (auto device = WindowsDeviceNameOf(rest.substr(start, i - start)))
            return "the path names the device `" + std::string(*device) + "`";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> WindowsDeviceNameOf(std::string_view name) {
    std::string_view stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (std::string_view device : kDeviceNames) {
        if (unicode::EqualsIgnoreAsciiCase(stem, device)) return stem;
    }
    return std::nullopt;
}

std::optional<std::string> PathNulProblem(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return std::string("the path contains a NUL character");
    return std::nullopt;
}

std::optional<std::string> FileSystemPathProblem(std::string_view path) {
    if (auto nul = PathNulProblem(path)) return nul;
    std::string_view rest;
    std::string unc;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        IsSeparator(path[3])) {
        // Long-path forms of an ordinary path are fine; anything else there reaches devices.
        const std::string_view inner = path.substr(4);
        if (path[2] == '?' && StartsWithDriveRoot(inner)) {
            rest = inner.substr(3);
        } else if (path[2] == '?' && inner.size() >= 4 && unicode::EqualsIgnoreAsciiCase(inner.substr(0, 3), "UNC") &&
                   IsSeparator(inner[3])) {
            unc = "\\\\" + std::string(inner.substr(4));
            auto after = AfterUncShare(unc);
            if (!after) return std::string("the path is not absolute");
            rest = *after;
        } else {
            return std::string("the path is in a device namespace");
        }
    } else if (StartsWithDriveRoot(path)) {
        rest = path.substr(3);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        auto after = AfterUncShare(path);
        if (!after) return std::string("the path is not absolute");
        rest = *after;
#ifndef _WIN32
    } else if (!path.empty() && path.front() == '/') {
        // The native build's own absolute paths, which its tests use.
        rest = path.substr(1);
#endif
    } else {
        return std::string("the path is not absolute");
    }
    return DeviceComponentProblem(rest);
}

}  // namespace pinnacove
