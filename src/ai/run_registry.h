#pragma once
// AiRunRegistry: the assistant requests that are running, by the request id the page chose,
// each with its cancellation token. Runs register on start and unregister when they end
// (through AiRunGuard); `ai_cancel` cancels by id. One lock over the map, held for one
// insertion, lookup or removal and never while waiting for anything; the map is shared, so a
// guard reaches it independently of whoever made the guard. Ids are compared byte for byte.
// Cancelling a token wakes whatever waits on it (an HTTP transfer, a stream reader).
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/cancellation.h"

namespace pinnacove::ai {

using CancellationToken = base::CancellationToken;

namespace detail {
struct RunMap {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<CancellationToken>> runs;
};
}  // namespace detail

class AiRunGuard;

class AiRunRegistry {
public:
    // Cancels the run with that id; an unknown id does nothing. The entry stays until the
    // run ends. True when one was cancelled.
    bool Cancel(const std::string& requestId) {
        std::lock_guard lock(m_map->mutex);
        auto it = m_map->runs.find(requestId);
        if (it == m_map->runs.end()) return false;
        it->second->Cancel();
        return true;
    }
    std::size_t RunningCount() const {
        std::lock_guard lock(m_map->mutex);
        return m_map->runs.size();
    }
    bool IsRegistered(const std::string& requestId) const {
        std::lock_guard lock(m_map->mutex);
        return m_map->runs.contains(requestId);
    }

private:
    friend class AiRunGuard;
    std::shared_ptr<detail::RunMap> m_map = std::make_shared<detail::RunMap>();
};

// A run's registration for its whole life. Construction registers a fresh token under the
// id; an earlier run under the same id is replaced, not cancelled: it keeps running but can
// no longer be reached. Destruction removes whatever entry the id has then, without
// cancelling anything, so every way out of a run (a discarded task included) unregisters it.
class AiRunGuard {
public:
    AiRunGuard(const AiRunRegistry& registry, std::string requestId)
        : m_map(registry.m_map), m_requestId(std::move(requestId)), m_token(std::make_shared<CancellationToken>()) {
        std::lock_guard lock(m_map->mutex);
        m_map->runs.insert_or_assign(m_requestId, m_token);
    }
    ~AiRunGuard() {
        std::shared_ptr<CancellationToken> removed;  // released after the lock
        std::lock_guard lock(m_map->mutex);
        if (auto it = m_map->runs.find(m_requestId); it != m_map->runs.end()) {
            removed = std::move(it->second);
            m_map->runs.erase(it);
        }
    }
    AiRunGuard(const AiRunGuard&) = delete;
    AiRunGuard& operator=(const AiRunGuard&) = delete;

    const std::shared_ptr<CancellationToken>& Token() const { return m_token; }
    const std::string& RequestId() const { return m_requestId; }

private:
    std::shared_ptr<detail::RunMap> m_map;
    std::string m_requestId;
    std::shared_ptr<CancellationToken> m_token;
};

}  // namespace pinnacove::ai
