#include "search/everything/ipc_system.h"

#include "search/everything/debug_log.h"
#include "search/everything/sdk_library.h"

namespace pinnacove::search {

#ifndef _WIN32
namespace {

// No engine runs here: the worker's start-up fails with the loader's text.
class UnsupportedPlatform : public IpcWorkerPlatform {
public:
    Result<EverythingSdkApi> LoadSdk(const std::string& libraryPath) override { return LoadEverythingSdk(libraryPath); }
    Result<SdkWindow> CreateReplyWindow() override { return Err("CreateWindowExW failed: no window system"); }
    void DestroyReplyWindow(SdkWindow) override {}
    bool PumpMessages() override { return true; }
};

}  // namespace

std::shared_ptr<IpcWorkerPlatform> SystemIpcPlatform() {
    return std::make_shared<UnsupportedPlatform>();
}
#endif

IpcEnvironment SystemIpcEnvironment(const framework::AppHandle& app) {
    IpcEnvironment env;
    env.platform = SystemIpcPlatform();
    // The worker keeps its own copy of the handle, for the debug log only.
    env.log = [app](std::string_view line) { LogSearchDebug(app, line); };
    return env;
}

Status EverythingIpcProbe(const std::string& libraryPath, const framework::AppHandle& app) {
    return EverythingIpcProbe(libraryPath, SystemIpcEnvironment(app));
}

Result<EverythingSearchPage> EverythingIpcSearch(const std::string& libraryPath, const records::SearchQuery& query,
                                                 const framework::AppHandle& app) {
    return EverythingIpcSearch(libraryPath, query, SystemIpcEnvironment(app));
}

Result<EverythingSearchPage> EverythingIpcSnapshot(const std::string& libraryPath, const records::SearchQuery& query,
                                                   const framework::AppHandle& app) {
    return EverythingIpcSnapshot(libraryPath, query, SystemIpcEnvironment(app));
}

void ShutdownEverythingIpcWorker(const framework::AppHandle& app) {
    ShutdownEverythingIpcWorker([&app](std::string_view line) { LogSearchDebug(app, line); });
}

}  // namespace pinnacove::search
