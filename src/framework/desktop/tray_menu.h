#pragma once
// The tray icon's menu as plain data: items with an id, a text and an enabled flag, and
// separators; the numbers the native menu uses for the items; and the text rules of the
// notification area (tooltip length, '&' in labels). Portable; the owner guards it with its
// own lock (TrayIcon does).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::framework {

struct TrayMenuEntry {
    bool separator = false;
    std::string id;
    std::string text;
    bool enabled = true;

    static TrayMenuEntry Item(std::string id, std::string text, bool enabled = true) {
        return {false, std::move(id), std::move(text), enabled};
    }
    static TrayMenuEntry Separator() { return {true, {}, {}, true}; }
    bool operator==(const TrayMenuEntry&) const = default;
};

// Owns the entries of one tray menu, in order, and finds them by id or by command number.
// Plain data without a lock or a thread of its own: TrayIcon holds it under its mutex and
// builds the native menu from a copy.
class TrayMenuModel {
public:
    // Item ids must be non-empty and unique; separators carry none.
    static Result<TrayMenuModel> Create(std::vector<TrayMenuEntry> entries);
    TrayMenuModel() = default;

    const std::vector<TrayMenuEntry>& Entries() const { return m_entries; }
    const TrayMenuEntry* Find(std::string_view id) const;
    Status SetText(std::string_view id, std::string text);
    Status SetEnabled(std::string_view id, bool enabled);

    // Native menu command number of the entry at `index` (1-based, as 0 means "no choice").
    static std::uint16_t CommandOf(std::size_t index) { return static_cast<std::uint16_t>(index + 1); }
    // The item a command number names; none for separators and unknown numbers.
    const TrayMenuEntry* ItemOfCommand(std::uint32_t command) const;

private:
    explicit TrayMenuModel(std::vector<TrayMenuEntry> entries) : m_entries(std::move(entries)) {}
    TrayMenuEntry* FindMutable(std::string_view id);

    std::vector<TrayMenuEntry> m_entries;
};

// Native menus take '&' as the mark of a keyboard accelerator; item texts have none, so each
// '&' is doubled to show as itself.
std::u16string MenuLabel(std::string_view text);

// The notification area keeps at most 127 UTF-16 units of tooltip; longer texts are cut
// there, never inside a surrogate pair.
constexpr std::size_t kMaxTooltipUnits = 127;
std::u16string TooltipText(std::string_view text);

}  // namespace pinnacove::framework
