#pragma once
// WindowEventHub: the event subscriptions of every window, by label. Dispatch runs on the
// main thread and calls the label's handlers in subscription order; Add and Remove may come
// from any thread and from inside a handler. A handler removed while an event is being
// dispatched is not called again; one added meanwhile hears the next event.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/window/window_types.h"

namespace pinnacove::framework {

class WindowEventHub {
public:
    using SubscriptionId = std::uint64_t;

    SubscriptionId Add(std::string label, WindowEventHandler handler);
    void Remove(SubscriptionId id);
    // Drops every subscription of `label` (after its window is destroyed).
    void RemoveLabel(const std::string& label);
    // A handler that throws is reported on the standard error stream; the others still run.
    void Dispatch(const WindowEvent& event);
    std::size_t CountFor(const std::string& label) const;

private:
    struct Entry {
        SubscriptionId id;
        std::string label;
        WindowEventHandler handler;
        bool removed = false;  // guarded by the hub's mutex
    };

    mutable std::mutex m_mutex;
    SubscriptionId m_nextId = 1;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

}  // namespace pinnacove::framework
