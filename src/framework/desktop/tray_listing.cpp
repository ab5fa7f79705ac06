/*
 * Keeps the last known state of each tray icon and writes the whole set to a JSON file whenever
 * one is updated or removed. Update and Remove change the map under m_mutex and then call
 * WriteLocked, which numbers the new list, has FormatTrayList turn it into text and replaces the
 * file.
 */
#include "framework/desktop/tray_listing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/atomic_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/process_id.h"

namespace pinnacove::framework {
namespace {

// Members keep the order of the format comment, which reads better in a failure report than
// alphabetical order.
using Json = nlohmann::ordered_json;

// Separators are written too and use up a number, so `command` matches what the native menu uses.
Json MenuJson(const std::vector<TrayMenuEntry>& menu) {
    Json entries = Json::array();
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const auto& entry = menu[i];
        Json item;
        item["command"] = TrayMenuModel::CommandOf(i);
        if (entry.separator) {
            item["separator"] = true;
        } else {
            item["id"] = entry.id;
            item["text"] = entry.text;
            item["enabled"] = entry.enabled;
        }
        entries.push_back(std::move(item));
    }
    return entries;
}

}  // namespace

std::string FormatTrayList(std::uint64_t sequence, std::uint64_t processId, std::vector<TrayListIcon> icons) {
    // Compares bytes, so "Zeta" comes before "alpha"; callers may pass the icons in any order.
    std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    Json list = Json::array();
    for (const auto& icon : icons) {
        Json native;
        native["iconId"] = icon.iconId;
        native["callbackMessage"] = icon.callbackMessage;
        native["version4"] = icon.version4;
        Json entry;
        entry["id"] = icon.id;
        entry["tooltip"] = icon.tooltip;
        entry["menuOpen"] = icon.menuOpen;
        entry["native"] = std::move(native);
        entry["menu"] = MenuJson(icon.menu);
        list.push_back(std::move(entry));
    }
    Json document;
    document["format"] = 1;
    document["pid"] = processId;
    document["sequence"] = sequence;
    document["icons"] = std::move(list);
    // Compact, on one line. With `replace`, invalid UTF-8 in a tooltip or text becomes U+FFFD; the
    // default handler would throw.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::shared_ptr<TrayListFile> TrayListFile::FromEnvironment() {
#ifdef _WIN32
    // Read as wide text, so a path outside the ANSI code page survives.
    const wchar_t* value = _wgetenv(L"PINNACOVE_TRAY_LIST");
#else
    const char* value = std::getenv(kTrayListVariable);
#endif
    if (!value || !*value) return nullptr;
    return std::make_shared<TrayListFile>(std::filesystem::path(value));
}

void TrayListFile::Update(const std::function<TrayListIcon()>& read) {
    std::lock_guard lock(m_mutex);
    // `read` may take the icon's lock while this one is held, so no caller may come here holding
    // the icon's lock.
    TrayListIcon icon = read();
    std::string id = icon.id;
    m_icons.insert_or_assign(std::move(id), std::move(icon));
    WriteLocked();
}

void TrayListFile::Remove(std::string_view id) {
    std::lock_guard lock(m_mutex);
    const auto it = m_icons.find(id);
    // An unknown id leaves the file and the sequence number as they are.
    if (it == m_icons.end()) return;
    m_icons.erase(it);
    WriteLocked();
}

// Requires m_mutex to be held. The sequence number grows even when the write fails, so a reader
// may see a gap.
void TrayListFile::WriteLocked() {
    std::vector<TrayListIcon> icons;
    icons.reserve(m_icons.size());
    for (const auto& [id, icon] : m_icons) icons.push_back(icon);
    const std::string text = FormatTrayList(++m_sequence, CurrentProcessId(), std::move(icons));
    if (auto written = WriteFileAtomically(m_path, text); !written) {
        std::fprintf(stderr, "Warning: Failed to write tray list: %s\n", written.error().c_str());
    }
}

}  // namespace pinnacove::framework
