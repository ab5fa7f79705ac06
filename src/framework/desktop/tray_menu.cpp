/*
 * Checks and holds the entries of a tray menu, translates command numbers back to items, and
 * prepares texts for native menus and tooltips. Create is the gate: the lookups rely on the unique
 * ids and the limited count it enforces.
 */
#include "framework/desktop/tray_menu.h"

#include <set>

#include "base/text_encoding.h"

namespace pinnacove::framework {

Result<TrayMenuModel> TrayMenuModel::Create(std::vector<TrayMenuEntry> entries) {
    // Command numbers are 16 bits wide in WM_COMMAND.
    if (entries.size() >= 0xFFFF) return Err("Failed to build the tray menu: it has too many entries");
    // Holds views into the ids in `entries`, which therefore must stay unchanged until the loop is
    // done.
    std::set<std::string_view> seen;
    for (const auto& entry : entries) {
        if (entry.separator) continue;
        if (entry.id.empty()) return Err("Failed to build the tray menu: an item has no id");
        if (!seen.insert(entry.id).second) {
            return Err("Failed to build the tray menu: the item id `" + entry.id + "` is used twice");
        }
    }
    return TrayMenuModel(std::move(entries));
}

const TrayMenuEntry* TrayMenuModel::Find(std::string_view id) const {
    for (const auto& entry : m_entries) {
        if (!entry.separator && entry.id == id) return &entry;
    }
    return nullptr;
}

TrayMenuEntry* TrayMenuModel::FindMutable(std::string_view id) {
    // Dropping const is valid because this method is not const, so the entries are not either.
    return const_cast<TrayMenuEntry*>(Find(id));
}

Status TrayMenuModel::SetText(std::string_view id, std::string text) {
    auto* entry = FindMutable(id);
    if (!entry) return Err("Failed to set the text of tray menu item `" + std::string(id) + "`: no such item");
    entry->text = std::move(text);
    return {};
}

Status TrayMenuModel::SetEnabled(std::string_view id, bool enabled) {
    auto* entry = FindMutable(id);
    if (!entry) return Err("Failed to enable or disable tray menu item `" + std::string(id) + "`: no such item");
    entry->enabled = enabled;
    return {};
}

const TrayMenuEntry* TrayMenuModel::ItemOfCommand(std::uint32_t command) const {
    // With three entries, command 3 is index 2, while 0 and 4 give null.
    if (command == 0 || command > m_entries.size()) return nullptr;
    const auto& entry = m_entries[command - 1];
    return entry.separator ? nullptr : &entry;
}

std::u16string MenuLabel(std::string_view text) {
    std::u16string label;
    for (const char16_t unit : Utf8ToUtf16(text)) {
        label.push_back(unit);
        // "A & B" becomes "A && B".
        if (unit == u'&') label.push_back(u'&');
    }
    return label;
}

std::u16string TooltipText(std::string_view text) {
    std::u16string tip = Utf8ToUtf16(text);
    if (tip.size() <= kMaxTooltipUnits) return tip;
    std::size_t cut = kMaxTooltipUnits;
    // A high surrogate as the last kept unit would lose its partner.
    if (tip[cut - 1] >= 0xD800 && tip[cut - 1] <= 0xDBFF) --cut;
    tip.resize(cut);
    return tip;
}

}  // namespace pinnacove::framework
