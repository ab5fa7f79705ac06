#pragma once
// PendingUpdate: the update that the last check of this process found, kept for the install
// command. One lock over one optional slot, held only to replace or take the slot (moves that
// cannot fail, so no holder ever leaves it half-changed). Registered as the first
// application-wide state object, empty at every start.
#include <mutex>
#include <optional>
#include <utility>

#include "updater/service/updater_service.h"

namespace pinnacove::updater {

class PendingUpdate {
public:
    void Set(std::optional<Update> update) {
        std::lock_guard lock(m_mutex);
        m_update = std::move(update);
    }
    // Takes the update out, leaving the slot empty (an install consumes it).
    std::optional<Update> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_update, std::nullopt);
    }
    bool Holds() const {
        std::lock_guard lock(m_mutex);
        return m_update.has_value();
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Update> m_update;
};

}  // namespace pinnacove::updater
