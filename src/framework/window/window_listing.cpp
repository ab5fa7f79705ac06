/*
 * Turns window entries into JSON text and swaps it in for the list file by way of a temporary
 * file. Write numbers and formats the list, fills the temporary file, then renames it; if either
 * file step fails, it tries to delete the temporary file and returns an error. The sequence lives
 * in the WindowListFile object, so a new object starts counting again.
 */
#include "framework/window/window_listing.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/process_id.h"

namespace pinnacove::framework {
namespace {

// Renames `from` over `to`, replacing it in one step.
Status ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
    // Without this flag the move fails once a list already exists, which is the case from the
    // second write on.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return Err(ErrorText(std::error_code(static_cast<int>(GetLastError()), std::system_category())));
    }
#else
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error) return Err(ErrorText(error));
#endif
    return {};
}

}  // namespace

std::string FormatWindowList(std::uint64_t sequence, std::uint64_t processId, std::vector<WindowListEntry> windows) {
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
    nlohmann::json list = nlohmann::json::array();
    for (auto& window : windows) {
        list.push_back({{"label", std::move(window.label)},
                        {"page", std::move(window.page)},
                        {"visible", window.visible},
                        {"minimized", window.minimized},
                        {"focused", window.focused},
                        {"pageConnected", window.pageConnected}});
    }
    const nlohmann::json document = {
        {"format", 1}, {"pid", processId}, {"sequence", sequence}, {"windows", std::move(list)}};
    // Indent -1 keeps the document on one line; the replace handler substitutes U+FFFD for invalid
    // UTF-8, where the default would throw.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<WindowListFile> WindowListFile::FromEnvironment() {
#ifdef _WIN32
    const wchar_t* value = _wgetenv(L"PINNACOVE_WINDOW_LIST");
    if (!value || !*value) return std::nullopt;
    return WindowListFile(std::filesystem::path(value));
#else
    const char* value = std::getenv(kWindowListVariable);
    if (!value || !*value) return std::nullopt;
    return WindowListFile(std::filesystem::path(value));
#endif
}

Status WindowListFile::Write(std::vector<WindowListEntry> windows) {
    // The increment comes first, so the first list carries 1, and a failed write still uses up its
    // number.
    const std::string text = FormatWindowList(++m_sequence, CurrentProcessId(), std::move(windows));
    std::filesystem::path temporary = m_path;
    // Appends to the file name without a separator: `list.json` in process 4120 becomes
    // `list.json.tmp-4120`, in the same directory.
    temporary += ".tmp-" + std::to_string(CurrentProcessId());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing before the test flushes buffered data, so a late write error shows up here along
        // with a failed open.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return Err("Failed to write window list `" + PathToUtf8(temporary) + "`");
        }
    }
    if (auto replaced = ReplaceFile(temporary, m_path); !replaced) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return Err("Failed to replace window list `" + PathToUtf8(m_path) + "`: " + replaced.error());
    }
    return {};
}

}  // namespace pinnacove::framework
