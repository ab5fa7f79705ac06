/*
 * Delivers an event in two steps: it copies the matching shared pointers under the mutex, then
 * calls the handlers with the mutex released. Removal both erases an entry from the list and marks
 * it, so a dispatch that already holds a copy can still skip it. Shared ownership keeps a
 * handler's storage alive while it runs, even if it removes itself.
 */
#include "framework/window/window_event_hub.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace pinnacove::framework {

WindowEventHub::SubscriptionId WindowEventHub::Add(std::string label, WindowEventHandler handler) {
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and count up, so a stale id passed to Remove does not match a newer
    // subscription.
    const SubscriptionId id = m_nextId++;
    m_entries.push_back(std::make_shared<Entry>(Entry{id, std::move(label), std::move(handler)}));
    return id;
}

void WindowEventHub::Remove(SubscriptionId id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [id](const auto& entry) {
        if (entry->id != id) return false;
        entry->removed = true;
        return true;
    });
}

void WindowEventHub::RemoveLabel(const std::string& label) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&label](const auto& entry) {
        if (entry->label != label) return false;
        entry->removed = true;
        return true;
    });
}

std::size_t WindowEventHub::CountFor(const std::string& label) const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                                  [&label](const auto& entry) { return entry->label == label; }));
}

void WindowEventHub::Dispatch(const WindowEvent& event) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_entries) {
            if (entry->label == event.label) targets.push_back(entry);
        }
    }
    for (const auto& entry : targets) {
        {
            // This lock must end before the handler runs: std::mutex is not recursive, so a
            // handler calling Add or Remove would otherwise deadlock.
            std::lock_guard lock(m_mutex);
            if (entry->removed) continue;
        }
        try {
            entry->handler(event);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Warning: Failed to handle an event of window `%s`: %s\n", event.label.c_str(),
                         e.what());
        } catch (...) {
            std::fprintf(stderr, "Warning: Failed to handle an event of window `%s`: unknown exception\n",
                         event.label.c_str());
        }
    }
}

}  // namespace pinnacove::framework
