#pragma once
// The search runtime: what the last start-up found of the Everything engine (state, provider,
// message and the prepared SDK library's path), the start-up that finds, prepares, starts and
// probes the engine, and the clean-up at exit. One process-wide instance; its lock is held for
// one check, copy or write only, never across a host call. One start-up runs at a time: a
// caller that finds one under way waits for its outcome instead of probing beside it (probes
// of the single IPC worker supersede each other, which would report a reachable engine as
// unreachable and start Everything.exe once per typed letter).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "records/search_records.h"
#include "search/runtime/runtime_host.h"

namespace pinnacove::search {

inline constexpr std::string_view kLastProviderKey = "search.lastProvider";
inline constexpr std::string_view kAutoStartRuntimeKey = "search.autoStartRuntime";
inline constexpr auto kDesktopStartProbeWindow = std::chrono::seconds(5);
inline constexpr auto kDesktopStartProbePause = std::chrono::milliseconds(100);

// The message of a running engine whose index is still loading, after a successful probe.
std::string InitializingRuntimeText();
// The failure of a caller whose wait for the start-up under way ran out.
std::string StartupWaitTimedOutText(std::chrono::milliseconds limit);

// How long a caller waits for the start-up under way before it gives up. Every step of a
// start-up is bounded (each probe 4 s, the 5-second probe window, each message to the engine
// 2 s), which makes some 30 s at the very worst; the waiter's bound lies well past that.
inline constexpr auto kStartupWaitLimit = std::chrono::seconds(60);

class SearchRuntime {
public:
    explicit SearchRuntime(std::chrono::milliseconds startupWaitLimit = kStartupWaitLimit)
        : m_startupWaitLimit(startupWaitLimit) {}

    records::SearchRuntimeStatus Status() const;
    std::optional<std::string> SdkPath() const;

    records::SearchRuntimeStatus MarkInstalled(RuntimeHost& host, bool databaseLoaded);
    void MarkInitializing(std::string message);
    void MarkNotInstalled(std::string message);
    void MarkUnavailable(std::string message);

    // The start-up body: answers the cached status once the engine was found ready with a
    // library path, otherwise runs the whole start-up (or waits for the one under way).
    Result<records::SearchRuntimeStatus> Start(RuntimeHost& host);

    // How many callers of Start wait for the start-up under way (tests sequence on it).
    std::size_t WaitingCallers() const;

    // The exit hook: stops the IPC worker and returns the record to its first-use values.
    void Shutdown(RuntimeHost& host);

private:
    std::optional<records::SearchRuntimeStatus> ReadyStatus() const;
    Result<records::SearchRuntimeStatus> RunStartup(RuntimeHost& host);
    Result<records::SearchRuntimeStatus> Inspect(RuntimeHost& host, const std::string& libraryPath);
    void SetLocked(records::SearchRuntimeState state, std::optional<records::SearchProvider> provider,
                   std::optional<std::string> message);

    mutable std::mutex m_lock;
    std::optional<records::SearchRuntimeState> m_state;
    std::optional<records::SearchProvider> m_provider;
    std::optional<std::string> m_message;
    std::optional<std::string> m_sdkPath;

    // The start-up under way, if any, and the outcome of the last one.
    const std::chrono::milliseconds m_startupWaitLimit;
    mutable std::mutex m_flightLock;
    std::condition_variable m_flightDone;
    bool m_flightRunning = false;
    std::size_t m_flightWaiters = 0;
    std::uint64_t m_flightsDone = 0;
    std::optional<Result<records::SearchRuntimeStatus>> m_lastOutcome;
};

// Writes "true" under "search.autoStartRuntime" when the key has no value or cannot be read.
void EnsureAutoStartDefault(RuntimeHost& host);

SearchRuntime& SystemSearchRuntime();

}  // namespace pinnacove::search
