#pragma once
// PendingUpdate: the update that the last check found, kept for the install command. One
// lock over one optional slot; every access takes the lock for that one read or write.
// Registered as the first application-wide state object, empty at every start.
#include <mutex>
#include <optional>
#include <string>

namespace pinnacove::updater {

// What an install needs of a found update.
struct AvailableUpdate {
    std::string version;
    std::string currentVersion;
    std::string date;
    std::string body;
    std::string downloadUrl;
    std::string signature;
};

class PendingUpdate {
public:
    std::optional<AvailableUpdate> Get() const {
        std::lock_guard lock(m_mutex);
        return m_update;
    }
    void Set(std::optional<AvailableUpdate> update) {
        std::lock_guard lock(m_mutex);
        m_update = std::move(update);
    }
    // Takes the update out, leaving the slot empty (an install consumes it).
    std::optional<AvailableUpdate> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_update, std::nullopt);
    }

private:
    mutable std::mutex m_mutex;
    std::optional<AvailableUpdate> m_update;
};

}  // namespace pinnacove::updater
