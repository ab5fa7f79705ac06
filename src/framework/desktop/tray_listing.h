#pragma once
// The tray list for tools that drive the program from outside (the end-to-end tests): when
// the environment variable PINNACOVE_TRAY_LIST names a file, every change of a tray icon's
// tooltip, menu texts or enabled flags, the opening and closing of its menu, and the adding
// and removing of the icon rewrite that file. The file is replaced in one step (written
// beside it, then renamed over it), so a reader sees the old list or the new one.
// Format (one JSON object, UTF-8):
//   {"format":1,"pid":<process id>,"sequence":<n>,"icons":[
//     {"id":"main","tooltip":"Pinnacove","menuOpen":false,
//      "native":{"iconId":1,"callbackMessage":33040,"version4":true},
//      "menu":[{"command":1,"id":"tray-status","text":"...","enabled":false},
//              {"command":2,"separator":true}, ...]}, ...]}
// `sequence` grows by one with every rewrite; icons are sorted by id; `command` is the number
// the item's WM_COMMAND carries; `native` is what the shell's callback messages carry.
// Thread-safe: icons change from any thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/desktop/tray_menu.h"

namespace pinnacove::framework {

inline constexpr char kTrayListVariable[] = "PINNACOVE_TRAY_LIST";

struct TrayListIcon {
    std::string id;
    std::string tooltip;
    std::vector<TrayMenuEntry> menu;
    bool menuOpen = false;
    std::uint32_t iconId = 0;
    std::uint32_t callbackMessage = 0;
    bool version4 = false;
};

std::string FormatTrayList(std::uint64_t sequence, std::uint64_t processId, std::vector<TrayListIcon> icons);

// Owns the listed state of every icon and the file it is written to. Update and Remove take
// one lock around reading the icon and writing the file, so concurrent changes cannot leave
// an older picture in the file than the last one made.
class TrayListFile {
public:
    explicit TrayListFile(std::filesystem::path path) : m_path(std::move(path)) {}
    // The file named by PINNACOVE_TRAY_LIST, or nothing when the variable is unset or empty.
    static std::shared_ptr<TrayListFile> FromEnvironment();

    const std::filesystem::path& Path() const { return m_path; }
    // Takes the icon's current state from `read` (called under this file's lock) and rewrites
    // the file. A failed write is a warning line; the program goes on.
    void Update(const std::function<TrayListIcon()>& read);
    void Remove(std::string_view id);

private:
    void WriteLocked();

    const std::filesystem::path m_path;
    std::mutex m_mutex;
    std::map<std::string, TrayListIcon, std::less<>> m_icons;
    std::uint64_t m_sequence = 0;
};

}  // namespace pinnacove::framework
