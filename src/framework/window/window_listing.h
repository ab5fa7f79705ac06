#pragma once
// The window list for tools that drive the program from outside (scripts/run, the end-to-end
// tests): when the environment variable PINNACOVE_WINDOW_LIST names a file, the window
// manager rewrites that file after every change of a window's existence, visibility,
// minimised state or page. The file is replaced in one step (written beside it, then renamed
// over it), so a reader sees either the old list or the new one, never a half-written file.
// Format (one JSON object, UTF-8):
//   {"format":1,"pid":<process id>,"sequence":<n>,"windows":[
//     {"label":"main","page":"http://127.0.0.1:<port>/w/<token>/index.html","visible":true,
//      "minimized":false,"focused":false,"pageConnected":true}, ...]}
// `sequence` grows by one with every rewrite; windows are sorted by label. The page address
// carries the window's token, which lets its holder call commands as that window: the file
// is only written when asked for. Main thread only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pinnacove::framework {

inline constexpr char kWindowListVariable[] = "PINNACOVE_WINDOW_LIST";

struct WindowListEntry {
    std::string label;
    std::string page;
    bool visible = false;
    bool minimized = false;
    bool focused = false;
    bool pageConnected = false;
};

std::string FormatWindowList(std::uint64_t sequence, std::uint64_t processId, std::vector<WindowListEntry> windows);

class WindowListFile {
public:
    explicit WindowListFile(std::filesystem::path path) : m_path(std::move(path)) {}
    // The file named by PINNACOVE_WINDOW_LIST, or nothing when the variable is unset or empty.
    static std::optional<WindowListFile> FromEnvironment();

    const std::filesystem::path& Path() const { return m_path; }
    Status Write(std::vector<WindowListEntry> windows);

private:
    std::filesystem::path m_path;
    std::uint64_t m_sequence = 0;
};

}  // namespace pinnacove::framework
