/*
 * Prepares shortcut texts before they reach the link object, and remembers targets read from it.
 * Creating and updating both trim their input and turn empty options into absent ones, so the link
 * object never has to tell blank from missing. Target lookups combine the path with a file stamp,
 * and go to the link object only when that pair is not in the cache.
 */
#include "library/icon_shell/shortcut_file.h"

#include <chrono>
#include <filesystem>

#include "base/paths.h"
#include "base/unicode.h"
#include "library/image_data/image_format.h"
#include "library/targets/entry_kind.h"

namespace pinnacove::icons {

namespace {

std::string Trimmed(std::string_view text) {
    return std::string(unicode::TrimWhiteSpace(text));
}

}  // namespace

std::optional<std::string> ParentFolderText(std::string_view path) {
    const auto separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos) return std::nullopt;
    // A file directly under a root keeps the root's separator: "C:\" and "\".
    const bool underDriveRoot = separator == 2 && path.size() > 1 && path[1] == ':';
    // "C:\app.exe" has its separator at 2 and keeps 3 characters, "C:\"; "C:\Tools\app.exe" is cut
    // at 8, giving "C:\Tools".
    const std::size_t length = (separator == 0 || underDriveRoot) ? separator + 1 : separator;
    if (length == path.size()) return std::nullopt;  // the path is itself a root
    return std::string(path.substr(0, length));
}

Status CreateShortcutFile(ShortcutLinks& links, const std::string& shortcutPath, const std::string& target,
                          const std::string& arguments, const std::string& workingDirectory) {
    ShortcutContent content;
    content.target = Trimmed(target);
    if (content.target.empty()) return Err("Shortcut target path is empty");
    if (auto trimmed = Trimmed(arguments); !trimmed.empty()) content.arguments = std::move(trimmed);
    auto folder = Trimmed(workingDirectory);
    if (folder.empty()) {
        // A bare name such as "app.exe" has no folder part, so the working directory then stays
        // absent.
        if (auto parent = ParentFolderText(content.target)) folder = std::move(*parent);
    }
    if (!folder.empty()) content.workingDirectory = std::move(folder);
    return links.Create(shortcutPath, content);
}

Status UpdateShortcutOptions(ShortcutLinks& links, const std::string& shortcutPath, const std::string& arguments,
                             const std::string& workingDirectory) {
    std::optional<std::string> newArguments, newFolder;
    if (auto trimmed = Trimmed(arguments); !trimmed.empty()) newArguments = std::move(trimmed);
    if (auto trimmed = Trimmed(workingDirectory); !trimmed.empty()) newFolder = std::move(trimmed);
    if (!newArguments && !newFolder) return {};
    return links.Update(shortcutPath, newArguments, newFolder);
}

std::string ShortcutFileStamp(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = PathFromUtf8(path);
    const auto length = fs::file_size(file, ec);
    if (ec) return {};
    const auto written = fs::last_write_time(file, ec);
    if (ec) return {};
    // The file clock's epoch depends on the library, so the time is converted to the system clock
    // before counting from 1970.
    const auto since1970 = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    // Times before 1970 are clamped to 0, so the stamp never starts with a minus sign.
    const long long millis = since1970.count() < 0 ? 0 : since1970.count();
    return std::to_string(millis) + ":" + std::to_string(length);
}

ShortcutTargetCache::ShortcutTargetCache(ShortcutLinks& links, Stamper stamper)
    : m_links(links), m_stamper(std::move(stamper)) {}

std::optional<std::string> ShortcutTargetCache::Target(const std::string& path) {
    if (!HasExtensionIgnoreCase(path, "lnk")) return std::nullopt;
    // "|" cannot occur in a Windows file name, so path and stamp stay distinct. A changed time or
    // length gives a new key; the old entry remains until the map is cleared.
    const std::string key = unicode::ToLowerFull(path) + "|" + m_stamper(path);
    {
        std::lock_guard lock(m_lock);
        if (const auto found = m_targets.find(key); found != m_targets.end()) {
            if (found->second.empty()) return std::nullopt;
            return found->second;
        }
    }
    // Read without the lock, so two threads may read the same shortcut at once; the later store
    // simply overwrites the earlier.
    auto target = m_links.ReadTarget(path);
    {
        std::lock_guard lock(m_lock);
        // The key is checked again because another thread may have stored it meanwhile;
        // overwriting adds no entry and needs no clearing.
        if (m_targets.size() >= kCapacity && !m_targets.contains(key)) m_targets.clear();
        m_targets[key] = target.value_or(std::string());
    }
    return target;
}

std::size_t ShortcutTargetCache::Size() const {
    std::lock_guard lock(m_lock);
    return m_targets.size();
}

ShortcutTargetCache& SystemShortcutTargetCache() {
    // The links object is constructed during this initialisation, so it is destroyed after the
    // cache that refers to it.
    static ShortcutTargetCache cache(SystemShortcutLinks());
    return cache;
}

}  // namespace pinnacove::icons
