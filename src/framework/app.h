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
#include <vector>

#include "base/result.h"
#include "framework/embedded_assets.h"
#include "framework/invoke.h"
#include "framework/main_loop.h"
#include "framework/path_resolver.h"
#include "framework/plugin.h"
#include "framework/state.h"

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
class WeakAppHandle;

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

    // Revokes the window's page token and closes its connections (the window is gone).
    void ClosePage(const std::string& label) const;

    void Emit(const std::string& event, const std::string& payloadJson) const;
    void EmitTo(const std::string& label, const std::string& event, const std::string& payloadJson) const;
    // Back-end listener for an event that pages emit; called on the main thread with the
    // payload as JSON text. Returns an id for Unlisten.
    std::uint64_t Listen(const std::string& event, std::function<void(const std::string& payloadJson)> handler) const;
    void Unlisten(std::uint64_t id) const;

    // Ends the application with `code`, from any thread: the run callback and the plug-ins
    // see the exit request and the exit event on the main thread, then clean-up runs and
    // Run returns the code.
    void Exit(int code) const;

    // Routes a call exactly as a page's call is routed (main thread, permission check for
    // plug-in commands, then the plug-in or the dispatcher); callable from any thread.
    void Route(InvokeRequest request, Responder responder) const;

    const StateRegistry& States() const;
    template <class T>
    T& State() const {
        return States().Get<T>();
    }

    // A handle that does not keep the application alive, for callables that state objects
    // hold (a strong handle there would be a cycle that outlives the application).
    WeakAppHandle Weak() const;

private:
    std::shared_ptr<AppCore> m_core;
};

class WeakAppHandle {
public:
    WeakAppHandle() = default;
    // Nothing once the application is gone.
    std::optional<AppHandle> Lock() const {
        auto core = m_core.lock();
        if (!core) return std::nullopt;
        return AppHandle(std::move(core));
    }

private:
    friend class AppHandle;
    explicit WeakAppHandle(std::weak_ptr<AppCore> core) : m_core(std::move(core)) {}
    std::weak_ptr<AppCore> m_core;
};

// The program's command handler. Called on the main thread for every call whose name does
// not begin with "plugin:"; answers through `responder` (now or later, from any thread)
// and returns false for a name it does not know.
using CommandDispatcher = std::function<bool(const AppHandle&, InvokeRequest&, Responder&)>;
using SetupHook = std::function<Status(const AppHandle&)>;
using RunCallback = std::function<void(const AppHandle&, const RunEvent&)>;
// Decides whether the window `label` may call the plug-in command `command` (the full
// "plugin:<name>|<command>" text).
using CommandAuthorizer = std::function<bool(const std::string& label, const std::string& command)>;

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
    AppBuilder& OnRun(RunCallback callback);
    AppBuilder& Authorizer(CommandAuthorizer authorizer);
    // Plug-ins are initialised and see events in the order they are added.
    AppBuilder& AddPlugin(std::unique_ptr<Plugin> plugin);
    template <class T>
    AppBuilder& Manage(std::shared_ptr<T> state) {
        m_states->Manage<T>(std::move(state));
        return *this;
    }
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
    RunCallback m_runCallback;
    CommandAuthorizer m_authorizer;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    std::shared_ptr<StateRegistry> m_states = std::make_shared<StateRegistry>();
    unsigned m_runtimeThreads = 2;
    unsigned m_blockingThreads = 4;
};

}  // namespace pinnacove::framework
