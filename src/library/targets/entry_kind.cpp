#include "library/targets/entry_kind.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "base/unicode.h"
#include "library/targets/url_shortcut.h"

namespace pinnacove::icons {
namespace fs = std::filesystem;
namespace {

// The last component of a path text; trailing separators do not start a new one, so
// "C:\\Tools\\" names "Tools". Both separators count: paths arrive in either spelling.
std::string_view LastComponent(std::string_view path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const auto separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t begin = pos;
        const char32_t cp = unicode::DecodeUtf8(text, pos);
        if (cp == 0xFFFD && pos == begin + 1 && static_cast<unsigned char>(text[begin]) >= 0x80) return false;
    }
    return true;
}

std::string LowerExtension(std::string_view path) {
    // Both separators count: paths reach here in Windows and in forward-slash spellings.
    // Trailing separators do not start a new component ("C:\\dir\\a.txt\\" names "a.txt").
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    const std::string_view extension = name.substr(dot + 1);
    if (!IsValidUtf8(extension)) return {};
    return unicode::ToLowerAscii(extension);
}

bool HasExtensionIgnoreCase(std::string_view path, std::string_view extension) {
    const std::string found = LowerExtension(path);
    return !found.empty() && unicode::EqualsIgnoreAsciiCase(found, extension);
}

bool HasImageExtension(std::string_view path) {
    static constexpr std::array<std::string_view, 9> kExtensions = {"png", "jpg", "jpeg", "gif", "bmp",
                                                                    "ico", "tif", "tiff", "webp"};
    const std::string found = LowerExtension(path);
    for (const std::string_view candidate : kExtensions) {
        if (found == candidate) return true;
    }
    return false;
}

EntryKindAndTarget KindOfExistingPath(const std::string& path, bool isDirectory,
                                      const ShortcutTargetReader& readShortcutTarget) {
    if (HasExtensionIgnoreCase(path, "lnk")) {
        return {"shortcut", readShortcutTarget ? readShortcutTarget(path).value_or("") : ""};
    }
    if (HasExtensionIgnoreCase(path, "url")) {
        const auto shortcut = ReadInternetShortcut(path);
        return {"shortcut", shortcut ? shortcut->url : ""};
    }
    if (isDirectory) return {"folder", path};
    if (HasExtensionIgnoreCase(path, "exe")) return {"executable", path};
    return {"file", path};
}

std::optional<EntryProfile> ClassifyEntryKind(const std::string& path, const ShortcutTargetReader& readShortcutTarget) {
    std::error_code error;
    const fs::file_status status = fs::status(PathFromUtf8(path), error);
    if (error || !fs::exists(status)) return std::nullopt;
    const std::string_view fileName = LastComponent(path);
    if (IsValidUtf8(fileName) &&
        (fileName.starts_with(".") || unicode::EqualsIgnoreAsciiCase(fileName, "desktop.ini"))) {
        return std::nullopt;
    }
    EntryProfile profile;
    const auto dot = fileName.rfind('.');
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    profile.name = IsValidUtf8(stem) && !stem.empty() ? std::string(stem) : "Unknown";
    profile.path = path;
    auto kind = KindOfExistingPath(path, fs::is_directory(status), readShortcutTarget);
    profile.item_type = std::move(kind.item_type);
    profile.target_path = std::move(kind.target_path);
    return profile;
}

}  // namespace pinnacove::icons
