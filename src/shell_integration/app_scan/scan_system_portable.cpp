/*
 * Answers the scan's questions with the C++ standard library: folder listings, file tests and
 * environment values are real, while known folders, registry and Store queries yield nothing. File
 * system failures are taken as error codes and become empty or false answers. Each listed entry
 * carries its native path for further listing beside a UTF-8 text for display and comparison, with
 * a flag that tells whether the name survived the conversion exactly.
 */
#include <cstdlib>
#include <system_error>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/unicode.h"
#include "library/icon_shell/shortcut_file.h"
#include "library/targets/entry_kind.h"
#include "shell_integration/app_scan/scan_system.h"

namespace pinnacove::app_scan {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// A high surrogate must be followed at once by a low one, and the pair is then skipped as a unit:
// D83D DE00 passes, while D83D at the end or DE00 alone fails.
bool IsWellFormed(std::wstring_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const wchar_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}
#endif

// A path text with a NUL inside names something else to the system than to us.
bool IsUsablePathText(std::string_view path) {
    return !path.empty() && path.find('\0') == std::string_view::npos;
}

}  // namespace

// DecodeUtf8 moves pos forward through its reference, which is what ends the loop. The reserved
// size is a first guess: U+FFFD takes three bytes and can be longer than the part it replaces.
std::string LossyUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) unicode::AppendUtf8(out, unicode::DecodeUtf8(bytes, pos));
    return out;
}

std::optional<std::vector<DirectoryEntry>> PortableScanSystem::ListDirectory(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // Only a failure to open the folder gives nothing. A failure while stepping through it ends
    // the loop, and the entries read so far are returned.
    if (error) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        DirectoryEntry entry;
        entry.path = it->path();
#ifdef _WIN32
        entry.pathText = WideToUtf8(entry.path.native());
        const std::wstring name = entry.path.filename().native();
        entry.name = WideToUtf8(name);
        entry.nameValid = IsWellFormed(name);
#else
        entry.pathText = LossyUtf8(entry.path.native());
        const std::string name = entry.path.filename().native();
        entry.name = LossyUtf8(name);
        // Checked on the raw name, because the converted one is well-formed in any case and would
        // hide the loss.
        entry.nameValid = icons::IsValidUtf8(name);
#endif
        std::error_code statusError;
        // The link itself has to be looked at first, since fs::status follows links and would
        // never report one.
        const fs::file_status own = it->symlink_status(statusError);
        if (fs::is_symlink(own)) {
            entry.isReparsePoint = true;
            entry.reparseTag = kSymlinkReparseTag;
            // Here the link is followed. A dangling one has no directory behind it, so it is
            // reported like a link to a file.
            entry.isDirectory = fs::is_directory(fs::status(entry.path, statusError));
        } else {
            entry.isDirectory = fs::is_directory(own);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::string> PortableScanSystem::KnownFolderPath(KnownFolder) {
    return std::nullopt;
}

bool PortableScanSystem::IsDirectory(std::string_view path) {
    if (!IsUsablePathText(path)) return false;
    std::error_code error;
    return fs::is_directory(PathFromUtf8(path), error);
}

bool PortableScanSystem::IsFile(std::string_view path) {
    if (!IsUsablePathText(path)) return false;
    std::error_code error;
    const fs::file_status status = fs::status(PathFromUtf8(path), error);
    // Anything that exists and is not a directory counts as a file, devices and sockets included.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

std::optional<std::vector<std::string>> PortableScanSystem::RegistrySubkeys(RegistryRoot, std::string_view) {
    return std::nullopt;
}

std::optional<RegistryValue> PortableScanSystem::RegistryDefaultValue(RegistryRoot, std::string_view) {
    return std::nullopt;
}

std::optional<std::string> PortableScanSystem::Environment(std::string_view name) {
    // The name is copied because getenv needs a terminating NUL, which a string_view does not
    // promise. An unset variable and an ill-formed value both give nothing.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || !icons::IsValidUtf8(value)) return std::nullopt;
    return std::string(value);
}

void PortableScanSystem::EnumerateStoreApps(const std::function<bool(const StoreAppItem&)>&) {}

std::optional<std::string> PortableScanSystem::ShortcutTarget(const std::string& path) {
    return icons::SystemShortcutTargetCache().Target(path);
}

#ifndef _WIN32
ScanSystem& SystemScanSystem() {
    // Created on the first call, which C++ makes thread-safe for a local static. The class has no
    // data members, so the pool threads can share this one object.
    static PortableScanSystem system;
    return system;
}
#endif

}  // namespace pinnacove::app_scan
