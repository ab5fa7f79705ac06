#include "search/runtime/system_host.h"

#include <thread>

#include "base/paths.h"
#include "library/layout_db/layout_db.h"
#include "search/everything/debug_log.h"
#include "search/everything/ipc_system.h"

namespace pinnacove::search {
namespace {

class SystemRuntimeHost : public RuntimeHost {
public:
    explicit SystemRuntimeHost(framework::AppHandle app) : m_app(std::move(app)) {}

    void Log(std::string_view line) override { LogSearchDebug(m_app, line); }
    std::optional<std::string> ReadLayout(std::string_view key) override {
        auto stored = layout_db::GetLayoutPayload(m_app, key);
        if (!stored) return std::nullopt;
        return std::move(*stored);
    }
    void WriteLayout(std::string_view key, std::string_view value) override {
        (void)layout_db::SetLayoutPayload(m_app, key, value);
    }

    std::optional<EverythingInstall> FindInstall() override { return FindInstalledEverything(SystemInstallSystem()); }
    Status StartInstall(const std::string& exePath) override {
        return StartInstalledEverything(SystemInstallSystem(), exePath);
    }
    Result<std::string> PrepareSdk() override {
        auto path = PrepareEverythingSdk(m_app);
        if (!path) return std::move(path).takeError();
        return PathToUtf8(*path);
    }
    Result<EverythingStatus> QueryStatus(const std::string& libraryPath) override {
        return QueryEverythingStatus(libraryPath, m_app);
    }
    Result<std::uint32_t> IncrementRunCount(const std::string& libraryPath, const std::string& filePath) override {
        return IncrementEverythingRunCount(libraryPath, filePath);
    }

    Status Probe(const std::string& libraryPath) override { return EverythingIpcProbe(libraryPath, m_app); }
    Result<EverythingSearchPage> Search(const std::string& libraryPath, const records::SearchQuery& query,
                                        const std::function<void()>& queued) override {
        return EverythingIpcSearch(libraryPath, query, QueuedEnvironment(queued));
    }
    Result<EverythingSearchPage> Snapshot(const std::string& libraryPath, const records::SearchQuery& query,
                                          const std::function<void()>& queued) override {
        return EverythingIpcSnapshot(libraryPath, query, QueuedEnvironment(queued));
    }
    void ShutdownWorker() override { ShutdownEverythingIpcWorker(m_app); }

    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

private:
    // A worker started by this call keeps a copy of the environment but never calls the hook;
    // only the caller's side does, before it waits.
    IpcEnvironment QueuedEnvironment(const std::function<void()>& queued) const {
        IpcEnvironment env = SystemIpcEnvironment(m_app);
        env.requestQueued = queued;
        return env;
    }

    framework::AppHandle m_app;
};

}  // namespace

std::unique_ptr<RuntimeHost> CreateSystemRuntimeHost(const framework::AppHandle& app) {
    return std::make_unique<SystemRuntimeHost>(app);
}

}  // namespace pinnacove::search
