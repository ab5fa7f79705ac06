#pragma once
// AiRunRegistry: the assistant requests that are running, by the request id the page chose,
// each with its cancellation token. Runs register on start and unregister when they end
// (through AiRunGuard); `ai_cancel` cancels by id. One lock over the map, held for one
// lookup or change; tokens are shared so a run keeps its token after unregistering.
// Ids are compared byte for byte. Cancelling a token wakes whatever waits on it (an HTTP
// transfer, a stream reader).
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/cancellation.h"

namespace pinnacove::ai {

using CancellationToken = base::CancellationToken;

class AiRunRegistry {
public:
    // Registers a fresh token under the id. An earlier run under the same id is replaced,
    // not cancelled: it keeps running but can no longer be reached through the registry.
    std::shared_ptr<CancellationToken> Register(const std::string& requestId) {
        auto token = std::make_shared<CancellationToken>();
        std::lock_guard lock(m_mutex);
        m_runs.insert_or_assign(requestId, token);
        return token;
    }
    // Removes whatever entry the id has when a run ends; nothing is cancelled.
    void Unregister(const std::string& requestId) {
        std::lock_guard lock(m_mutex);
        m_runs.erase(requestId);
    }
    // Cancels the run with that id; an unknown id does nothing. True when one was cancelled.
    bool Cancel(const std::string& requestId) {
        std::lock_guard lock(m_mutex);
        auto it = m_runs.find(requestId);
        if (it == m_runs.end()) return false;
        it->second->Cancel();
        return true;
    }
    std::size_t RunningCount() const {
        std::lock_guard lock(m_mutex);
        return m_runs.size();
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<CancellationToken>> m_runs;
};

// A run's registration for its whole life: registers on construction, unregisters on
// destruction, so every way out of a run removes it.
class AiRunGuard {
public:
    AiRunGuard(AiRunRegistry& registry, std::string requestId)
        : m_registry(registry), m_requestId(std::move(requestId)), m_token(m_registry.Register(m_requestId)) {}
    ~AiRunGuard() { m_registry.Unregister(m_requestId); }
    AiRunGuard(const AiRunGuard&) = delete;
    AiRunGuard& operator=(const AiRunGuard&) = delete;

    const std::shared_ptr<CancellationToken>& Token() const { return m_token; }

private:
    AiRunRegistry& m_registry;
    std::string m_requestId;
    std::shared_ptr<CancellationToken> m_token;
};

}  // namespace pinnacove::ai
