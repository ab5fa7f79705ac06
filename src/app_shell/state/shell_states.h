#pragma once
// The shell's other state objects: the registered launchpad shortcut and the tray's menu
// items and language. Registered once by the builder, never saved.
#include <array>
#include <mutex>
#include <optional>
#include <string>

namespace pinnacove::app_state {

// The normalised text of the shortcut registered with the system now. Its mutex is held
// across a whole shortcut change, so changes never overlap.
class LaunchpadShortcutState {
public:
    std::mutex& ChangeMutex() { return m_mutex; }
    // Only with ChangeMutex held.
    std::optional<std::string>& CurrentShortcut() { return m_current; }

private:
    std::mutex m_mutex;
    std::optional<std::string> m_current;
};

// Ids of the four tray menu items, in order: status line, show or hide, settings, quit.
using TrayMenuItems = std::array<std::string, 4>;

class TrayState {
public:
    std::optional<TrayMenuItems> MenuItems() const {
        std::lock_guard lock(m_itemsMutex);
        return m_items;
    }
    void SetMenuItems(TrayMenuItems items) {
        std::lock_guard lock(m_itemsMutex);
        m_items = std::move(items);
    }
    bool English() const {
        std::lock_guard lock(m_languageMutex);
        return m_english;
    }
    void SetEnglish(bool english) {
        std::lock_guard lock(m_languageMutex);
        m_english = english;
    }

private:
    mutable std::mutex m_itemsMutex;
    std::optional<TrayMenuItems> m_items;
    mutable std::mutex m_languageMutex;
    bool m_english = false;
};

}  // namespace pinnacove::app_state
