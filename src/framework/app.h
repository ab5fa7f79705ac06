#pragma once
// The application: configuration, the main loop, the asynchronous runtime, the loopback
// server with its windows' pages, and the routing of command calls. App owns all of it and
// lives on the main thread; AppHandle is the cheap, copyable way in from any thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "framework/embedded_assets.h"
#include "framework/invoke.h"
#include "framework/main_loop.h"
#include "framework/path_resolver.h"

namespace boost::asio {
class io_context;
class thread_pool;
}  // namespace boost::asio

namespace pinnacove::framework {

struct AppConfig {
    std::string identifier;
    std::string productName;
    std::string version;
};

class AppCore;

class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<AppCore> core) : m_core(std::move(core)) {}

    const AppConfig& Config() const;
    // The user's local application-data folder joined with the identifier; not created.
    Result<std::filesystem::path> LocalDataDirPath() const;
    MainLoop& Main() const;
    boost::asio::io_context& Runtime() const;
    boost::asio::thread_pool& BlockingPool() const;

    // Page address of a window ("http://127.0.0.1:<port>/w/<token>/index.html" plus
    // `query`); opens the window's page channel on first use.
    Result<std::string> PageAddress(const std::string& label, std::string_view query = {}) const;

    void Emit(const std::string& event, const std::string& payloadJson) const;
    void EmitTo(const std::string& label, const std::string& event, const std::string& payloadJson) const;
    // Ends the main loop with `code`; callable from any thread.
    void Exit(int code) const;

private:
    std::shared_ptr<AppCore> m_core;
};

// The program's command handler. Called on the main thread for every call whose name does
// not begin with "plugin:"; answers through `responder` (now or later, from any thread)
// and returns false for a name it does not know.
using CommandDispatcher = std::function<bool(const AppHandle&, InvokeRequest&, Responder&)>;
using SetupHook = std::function<Status(const AppHandle&)>;

class App {
public:
    ~App();
    AppHandle Handle() const;
    // Runs the main loop on the calling thread until Exit; returns the exit code.
    int Run();

private:
    friend class AppBuilder;
    explicit App(std::shared_ptr<AppCore> core) : m_core(std::move(core)) {}
    std::shared_ptr<AppCore> m_core;
};

class AppBuilder {
public:
    AppBuilder& Config(AppConfig config);
    AppBuilder& Paths(std::unique_ptr<PathResolver> paths);
    AppBuilder& Loop(std::unique_ptr<MainLoop> loop);
    AppBuilder& Assets(std::span<const EmbeddedAsset> assets);
    AppBuilder& Dispatcher(CommandDispatcher dispatcher);
    AppBuilder& Setup(SetupHook setup);
    // Worker threads of the asynchronous runtime and of the blocking pool.
    AppBuilder& Threads(unsigned runtimeThreads, unsigned blockingThreads);

    Result<std::unique_ptr<App>> Build();

private:
    AppConfig m_config;
    std::unique_ptr<PathResolver> m_paths;
    std::unique_ptr<MainLoop> m_loop;
    std::span<const EmbeddedAsset> m_assets;
    CommandDispatcher m_dispatcher;
    SetupHook m_setup;
    unsigned m_runtimeThreads = 2;
    unsigned m_blockingThreads = 4;
};

}  // namespace pinnacove::framework
