#include "search/runtime/search_runtime.h"

#include "records/json_reader.h"
#include "search/everything/error_text.h"

namespace pinnacove::search {

using records::SearchProvider;
using records::SearchRuntimeState;
using records::SearchRuntimeStatus;

namespace {

constexpr std::string_view kInitializingMessage =
    "Installed Everything is still starting or building its initial index";

std::string VersionText(const std::optional<std::string>& version) {
    return version ? "Some(" + records::QuotedForMessage(*version) + ")" : "None";
}

}  // namespace

std::string StartupWaitTimedOutText(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    const std::string bound = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return SearchErrorMessage(SearchErrorCode::kEverythingIpcUnavailable,
                              "The search runtime start-up under way did not finish within " + bound);
}

std::string InitializingRuntimeText() {
    return SearchErrorMessage(SearchErrorCode::kEverythingInitializing, kInitializingMessage);
}

std::string DebugQuoted(std::string_view text) {
    return records::QuotedForMessage(text);
}

SearchRuntimeStatus SearchRuntime::Status() const {
    const std::lock_guard guard(m_lock);
    return {m_state.value_or(SearchRuntimeState::kUnknown), m_provider, m_message};
}

std::optional<std::string> SearchRuntime::SdkPath() const {
    const std::lock_guard guard(m_lock);
    return m_sdkPath;
}

void SearchRuntime::SetLocked(SearchRuntimeState state, std::optional<SearchProvider> provider,
                              std::optional<std::string> message) {
    const std::lock_guard guard(m_lock);
    m_state = state;
    m_provider = provider;
    m_message = std::move(message);
}

SearchRuntimeStatus SearchRuntime::MarkInstalled(RuntimeHost& host, bool databaseLoaded) {
    SearchRuntimeStatus status;
    {
        const std::lock_guard guard(m_lock);
        m_state = databaseLoaded ? SearchRuntimeState::kInstalledReady : SearchRuntimeState::kInitializing;
        m_provider = SearchProvider::kInstalled;
        m_message = databaseLoaded ? std::nullopt : std::optional<std::string>(InitializingRuntimeText());
        status = {*m_state, m_provider, m_message};
    }
    // The provider's JSON form: the text "installed" in double quotes.
    host.WriteLayout(kLastProviderKey, "\"installed\"");
    return status;
}

void SearchRuntime::MarkInitializing(std::string message) {
    SetLocked(SearchRuntimeState::kInitializing, SearchProvider::kInstalled, std::move(message));
}
void SearchRuntime::MarkNotInstalled(std::string message) {
    SetLocked(SearchRuntimeState::kNotInstalled, std::nullopt, std::move(message));
}
void SearchRuntime::MarkUnavailable(std::string message) {
    SetLocked(SearchRuntimeState::kUnavailable, std::nullopt, std::move(message));
}

std::optional<SearchRuntimeStatus> SearchRuntime::ReadyStatus() const {
    const std::lock_guard guard(m_lock);
    if (m_state != SearchRuntimeState::kInstalledReady || !m_sdkPath) return std::nullopt;
    return SearchRuntimeStatus{*m_state, m_provider, m_message};
}

Result<SearchRuntimeStatus> SearchRuntime::Start(RuntimeHost& host) {
    EnsureAutoStartDefault(host);
    host.Log("start_search_runtime: enter");
    if (auto ready = ReadyStatus()) {
        host.Log("start_search_runtime: reuse installed_ready state");
        return *ready;
    }

    std::unique_lock flight(m_flightLock);
    if (m_flightRunning) {
        const std::uint64_t seen = m_flightsDone;
        ++m_flightWaiters;
        const bool done = m_flightDone.wait_for(flight, m_startupWaitLimit, [&] { return m_flightsDone != seen; });
        --m_flightWaiters;
        if (!done) {
            std::string text = StartupWaitTimedOutText(m_startupWaitLimit);
            flight.unlock();
            host.Log("start_search_runtime: " + text);
            return Err(std::move(text));
        }
        return *m_lastOutcome;
    }
    m_flightRunning = true;
    flight.unlock();

    // A start-up that ended between the check above and this one may have left the engine ready.
    Result<SearchRuntimeStatus> outcome = Err("");
    if (auto ready = ReadyStatus()) {
        host.Log("start_search_runtime: reuse installed_ready state");
        outcome = *ready;
    } else {
        outcome = RunStartup(host);
    }

    flight.lock();
    m_lastOutcome = outcome;
    m_flightRunning = false;
    ++m_flightsDone;
    flight.unlock();
    m_flightDone.notify_all();
    return outcome;
}

std::size_t SearchRuntime::WaitingCallers() const {
    std::lock_guard flight(m_flightLock);
    return m_flightWaiters;
}

Result<SearchRuntimeStatus> SearchRuntime::Inspect(RuntimeHost& host, const std::string& libraryPath) {
    bool loaded = true;
    auto status = host.QueryStatus(libraryPath);
    if (!status) {
        host.Log("start_search_runtime: inspect_runtime failed after successful probe: " + status.error());
    } else {
        loaded = status->databaseLoaded;
    }
    return MarkInstalled(host, loaded);
}

Result<SearchRuntimeStatus> SearchRuntime::RunStartup(RuntimeHost& host) {
    const auto install = host.FindInstall();
    if (!install) {
        std::string text =
            SearchErrorMessage(SearchErrorCode::kEverythingNotFound, "Installed Everything was not found");
        host.Log("start_search_runtime: not installed: " + text);
        MarkNotInstalled(text);
        return Err(std::move(text));
    }
    host.Log("start_search_runtime: installed exe=" + install->exePath + " version=" + VersionText(install->version));

    auto library = host.PrepareSdk();
    if (!library) {
        std::string text = SearchErrorMessage(SearchErrorCode::kEverythingSdkUnavailable,
                                              "Everything SDK is unavailable: " + library.error());
        host.Log("start_search_runtime: sdk unavailable: " + text);
        MarkUnavailable(text);
        return Err(std::move(text));
    }
    const std::string libraryPath = *library;
    host.Log("start_search_runtime: sdk ready at " + libraryPath);
    {
        // Kept whatever follows: later calls load the library from here.
        const std::lock_guard guard(m_lock);
        m_sdkPath = libraryPath;
    }

    if (host.Probe(libraryPath)) {
        host.Log("start_search_runtime: probe ok");
        return Inspect(host, libraryPath);
    }
    host.Log("start_search_runtime: initial probe failed");

    if (auto started = host.StartInstall(install->exePath); !started) {
        std::string text =
            SearchErrorMessage(SearchErrorCode::kEverythingIpcUnavailable,
                               "Failed to start installed Everything desktop instance: " + started.error());
        host.Log("start_search_runtime: start failed: " + text);
        MarkUnavailable(text);
        return Err(std::move(text));
    }
    host.Log("start_search_runtime: desktop instance start requested");

    const auto began = host.Now();
    while (std::chrono::duration_cast<std::chrono::seconds>(host.Now() - began) < kDesktopStartProbeWindow) {
        if (host.Probe(libraryPath)) {
            host.Log("start_search_runtime: probe ok after desktop start");
            return Inspect(host, libraryPath);
        }
        host.Sleep(kDesktopStartProbePause);
    }

    if (auto status = host.QueryStatus(libraryPath); !status) {
        host.Log("start_search_runtime: inspect_runtime after timeout failed: " + status.error());
    } else if (status->running && !status->databaseLoaded) {
        std::string text = InitializingRuntimeText();
        host.Log("start_search_runtime: initializing: " + text);
        MarkInitializing(text);
        return Err(std::move(text));
    } else {
        host.Log(std::string("start_search_runtime: inspect_runtime after timeout reachable=") +
                 (status->running ? "true" : "false") +
                 " database_loaded=" + (status->databaseLoaded ? "true" : "false"));
    }

    // An empty stored version still names itself: " (version )".
    const std::string suffix = install->version ? " (version " + *install->version + ")" : "";
    std::string text = SearchErrorMessage(
        SearchErrorCode::kEverythingIpcUnavailable,
        "Installed Everything" + suffix + " is running but Pinnacove could not reach its desktop IPC instance");
    host.Log("start_search_runtime: ipc unavailable: " + text);
    MarkUnavailable(text);
    return Err(std::move(text));
}

void SearchRuntime::Shutdown(RuntimeHost& host) {
    host.Log("shutdown_search_runtime: enter");
    host.ShutdownWorker();
    const std::lock_guard guard(m_lock);
    m_state.reset();
    m_provider.reset();
    m_message.reset();
    m_sdkPath.reset();
}

void EnsureAutoStartDefault(RuntimeHost& host) {
    if (host.ReadLayout(kAutoStartRuntimeKey)) return;
    host.WriteLayout(kAutoStartRuntimeKey, "true");
}

SearchRuntime& SystemSearchRuntime() {
    static SearchRuntime runtime;
    return runtime;
}

}  // namespace pinnacove::search
