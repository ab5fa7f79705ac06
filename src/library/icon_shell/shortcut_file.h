#pragma once
// Shell shortcut (.lnk) files: reading the stored target, a process-wide cache of targets
// keyed by path and file stamp, creating shortcuts and editing their launch options.
// ShortcutLinks is the link object itself (IShellLinkW and IPersistFile on Windows); the
// trimming, defaults and caching around it are portable. All blocking; any thread.
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"

namespace pinnacove::icons {

// What a new shortcut gets: every text already trimmed, absent options not written.
struct ShortcutContent {
    std::string target;
    std::optional<std::string> arguments;
    std::optional<std::string> workingDirectory;
};

class ShortcutLinks {
public:
    virtual ~ShortcutLinks() = default;
    // The stored target (not resolved), or nothing on any failure.
    virtual std::optional<std::string> ReadTarget(const std::string& shortcutPath) = 0;
    virtual Status Create(const std::string& shortcutPath, const ShortcutContent& content) = 0;
    // Writes the options that are present into an existing shortcut; the target and every
    // absent option keep what the file holds.
    virtual Status Update(const std::string& shortcutPath, const std::optional<std::string>& arguments,
                          const std::optional<std::string>& workingDirectory) = 0;
};

// Windows' link object; natively one that reads nothing and cannot write.
ShortcutLinks& SystemShortcutLinks();

// The folder part of a target path ("C:\Tools" of "C:\Tools\app.exe"); nothing without one.
std::optional<std::string> ParentFolderText(std::string_view path);

// Trims the texts; fails with "Shortcut target path is empty" before any shell call; an
// empty working directory becomes the target's folder.
Status CreateShortcutFile(ShortcutLinks& links, const std::string& shortcutPath, const std::string& target,
                          const std::string& arguments, const std::string& workingDirectory);
// Succeeds without opening the file when both options are empty after trimming; an empty
// option never clears what the shortcut holds.
Status UpdateShortcutOptions(ShortcutLinks& links, const std::string& shortcutPath, const std::string& arguments,
                             const std::string& workingDirectory);

// "<last-write milliseconds since 1970>:<length>" of the file (links followed), or the empty
// text when its metadata cannot be read.
std::string ShortcutFileStamp(const std::string& path);

// Targets of shortcut files by lower-cased path and file stamp, so a rewritten shortcut is
// read again and an unchanged one costs one metadata read. Failures are remembered as the
// empty value. Emptied wholesale when a new key arrives at kCapacity entries. The lock is
// held for one look-up or one store, never while a shortcut is read.
class ShortcutTargetCache {
public:
    static constexpr std::size_t kCapacity = 4096;
    using Stamper = std::function<std::string(const std::string& path)>;

    ShortcutTargetCache(ShortcutLinks& links, Stamper stamper = ShortcutFileStamp);

    // Nothing at once (no disk, no cache) for a path that does not end in ".lnk".
    std::optional<std::string> Target(const std::string& path);
    std::size_t Size() const;

private:
    ShortcutLinks& m_links;
    Stamper m_stamper;
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_targets;
};

// The process-wide cache over SystemShortcutLinks().
ShortcutTargetCache& SystemShortcutTargetCache();

}  // namespace pinnacove::icons
