/*
 * Assembles and runs the application around one shared AppCore. Build starts the page server and
 * the runtime threads and then initializes the plug-ins; Run drives the main loop until Exit makes
 * it quit, and then shuts down. An invoke from a page enters through a server handler, is posted
 * to the main loop and ends at the dispatcher or at a plug-in. AppHandle is a thin view of the
 * core, and listeners and window addresses each have their own mutex.
 */
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include "framework/app.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "framework/asset_table.h"
#include "framework/loopback_server.h"
#include "framework/plugins/plugin_args.h"

namespace pinnacove::framework {

namespace asio = boost::asio;

// Must be owned by a shared_ptr: Route, Dispatch and Broadcast call shared_from_this, which throws
// without an owner. Tasks posted to the loop hold a strong reference, so the core outlives them.
class AppCore : public std::enable_shared_from_this<AppCore> {
public:
    AppConfig config;
    std::unique_ptr<PathResolver> paths;
    std::unique_ptr<MainLoop> loop;
    CommandDispatcher dispatcher;
    SetupHook setup;
    RunCallback runCallback;
    CommandAuthorizer authorizer;
    std::vector<std::unique_ptr<Plugin>> plugins;
    std::shared_ptr<StateRegistry> states;
    std::mutex listenersMutex;
    std::uint64_t nextListenerId = 1;
    // Keyed by event name, with several handlers allowed per name. The number in the pair is the
    // id that Unlisten matches.
    std::multimap<std::string, std::pair<std::uint64_t, std::function<void(const std::string&)>>> listeners;
    std::atomic<bool> exitRequested{false};
    std::atomic<bool> stopping{false};  // set once Shutdown begins
    asio::io_context runtime;
    // Keeps run() from returning while the runtime has nothing queued.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> runtimeWork;
    std::vector<std::thread> runtimeThreads;
    std::unique_ptr<asio::thread_pool> blockingPool;
    std::shared_ptr<LoopbackServer> server;
    std::mutex windowsMutex;
    std::map<std::string, std::string> windowBases;  // label -> page address prefix

    void Route(InvokeRequest request, Responder responder) {
        // Commands are dispatched one at a time on the main thread.
        auto call = std::make_shared<std::pair<InvokeRequest, Responder>>(std::move(request), std::move(responder));
        loop->Post([self = shared_from_this(), call] {
            auto& [req, res] = *call;
            self->Dispatch(req, res);
        });
    }

    void Dispatch(InvokeRequest& req, Responder& res) {
        const AppHandle handle(shared_from_this());
        constexpr std::string_view kPluginPrefix = "plugin:";
        if (req.command.rfind(kPluginPrefix, 0) != 0) {
            if (dispatcher && dispatcher(handle, req, res)) return;
            return res.Reject("Command " + req.command + " not found");
        }
        // "plugin:<name>|<command>"
        const std::string_view rest = std::string_view(req.command).substr(kPluginPrefix.size());
        // "plugin:store|get" leaves "store|get", so the bar is at 5, the plug-in is "store" and
        // the command "get". Both views point into req.command, which must not change while they
        // are in use.
        const auto bar = rest.find('|');
        if (bar == std::string_view::npos) return res.Reject("Command " + req.command + " not found");
        const std::string_view pluginName = rest.substr(0, bar);
        const std::string_view command = rest.substr(bar + 1);
        // Without an authorizer plug-in commands are refused. This check comes before the search,
        // so a refused page gets the same answer whether or not the plug-in exists.
        if (!authorizer || !authorizer(req.windowLabel, req.command)) {
            return res.Reject("Command " + req.command + " not allowed by ACL");
        }
        if (req.unreadableArg) {
            return res.Reject(InvalidArgs(req.command, req.unreadableArg->key, req.unreadableArg->reason));
        }
        for (auto& plugin : plugins) {
            if (plugin->Name() == pluginName) {
                // False means the plug-in does not know the command. Only the first plug-in of
                // that name is asked, and the request then falls through to the rejection below.
                if (plugin->HandleCommand(handle, command, req, res)) return;
                break;
            }
        }
        res.Reject("Command " + req.command + " not found");
    }

    void DeliverPageEvent(const std::string& event, const std::string& payload) {
        std::vector<std::function<void(const std::string&)>> handlers;
        {
            // The handlers are copied under the lock and called after it is released, so a handler
            // can itself call Listen or Unlisten without deadlock. One removed in the meantime may
            // still receive this event.
            std::lock_guard lock(listenersMutex);
            auto [first, last] = listeners.equal_range(event);
            for (auto it = first; it != last; ++it) handlers.push_back(it->second.second);
        }
        for (auto& handler : handlers) handler(payload);
    }

    // Plug-ins hear an event in the order they were added, and before the run callback.
    void Broadcast(const RunEvent& event) {
        const AppHandle handle(shared_from_this());
        for (auto& plugin : plugins) plugin->OnRunEvent(handle, event);
        if (runCallback) runCallback(handle, event);
    }

    // One of the runtime's threads, which also carry the page server. A handler that throws
    // would end run() and, from a std::thread, the whole process; instead the thread logs
    // the failure and goes back into the loop at once, so the runtime never has a thread
    // fewer. The loop returns by itself only once it is stopped.
    void RunRuntimeThread() {
        for (;;) {
            std::string why;
            try {
                // An exception from a handler does not stop the io_context, so run() can be
                // entered again without restart().
                runtime.run();
                if (!stopping.load()) {
                    std::fprintf(stderr, "Warning: A runtime thread ended: the runtime was stopped before shut-down\n");
                }
                return;
            } catch (const std::exception& e) {
                why = e.what();
            } catch (...) {
                why = "an unknown exception";
            }
            std::fprintf(stderr, "Warning: Failed to run a runtime task: %s (the thread goes back to the runtime)\n",
                         why.c_str());
        }
    }

    // Reached at the end of Run and again from ~App; the second pass finds no threads left to
    // join. It must not run on a runtime thread, which would then try to join itself.
    void Shutdown() {
        if (server) server->Stop();
        // Has to precede runtime.stop(): a thread whose run() returned while the flag was still
        // false would log a misleading warning.
        stopping = true;
        runtimeWork.reset();
        runtime.stop();
        for (auto& thread : runtimeThreads) {
            if (thread.joinable()) thread.join();
        }
        runtimeThreads.clear();
        // Waits for the tasks already in the pool, so one that never finishes holds up the exit.
        if (blockingPool) blockingPool->join();
    }
};

const AppConfig& AppHandle::Config() const {
    return m_core->config;
}

// Only composes the path, the local data folder followed by the identifier; nothing is created on
// disk here.
Result<std::filesystem::path> AppHandle::LocalDataDirPath() const {
    auto base = m_core->paths->LocalAppDataFolder();
    if (!base) return std::move(base).takeError();
    return *base / m_core->config.identifier;
}

MainLoop& AppHandle::Main() const {
    return *m_core->loop;
}
asio::io_context& AppHandle::Runtime() const {
    return m_core->runtime;
}
asio::thread_pool& AppHandle::BlockingPool() const {
    return *m_core->blockingPool;
}

// The first request for a label opens it at the server and later ones reuse the stored prefix. The
// lock is held across OpenWindow so that two callers cannot open the same label twice. A failure
// stores nothing, so the next call tries again. With the query "a=1" the address ends in
// "index.html?a=1"; the query is appended as given, without escaping.
Result<std::string> AppHandle::PageAddress(const std::string& label, std::string_view query) const {
    std::lock_guard lock(m_core->windowsMutex);
    auto it = m_core->windowBases.find(label);
    if (it == m_core->windowBases.end()) {
        auto base = m_core->server->OpenWindow(label);
        if (!base) return std::move(base).takeError();
        it = m_core->windowBases.emplace(label, std::move(base).value()).first;
    }
    std::string address = it->second + "index.html";
    if (!query.empty()) address += "?" + std::string(query);
    return address;
}

// Once the prefix is forgotten, the next PageAddress for this label opens it at the server anew.
void AppHandle::ClosePage(const std::string& label) const {
    {
        std::lock_guard lock(m_core->windowsMutex);
        m_core->windowBases.erase(label);
    }
    m_core->server->CloseWindow(label);
}

void AppHandle::Emit(const std::string& event, const std::string& payloadJson) const {
    m_core->server->Emit(event, payloadJson, std::nullopt);
}

void AppHandle::EmitTo(const std::string& label, const std::string& event, const std::string& payloadJson) const {
    m_core->server->Emit(event, payloadJson, label);
}

// The handler is called on the main loop, not on the thread that registered it. Keep the id, as it
// is the only way to remove the handler.
std::uint64_t AppHandle::Listen(const std::string& event, std::function<void(const std::string&)> handler) const {
    std::lock_guard lock(m_core->listenersMutex);
    const std::uint64_t id = m_core->nextListenerId++;
    m_core->listeners.emplace(event, std::make_pair(id, std::move(handler)));
    return id;
}

void AppHandle::Unlisten(std::uint64_t id) const {
    std::lock_guard lock(m_core->listenersMutex);
    // The map is ordered by event name, so finding an id means going through all entries. An
    // unknown id removes nothing.
    std::erase_if(m_core->listeners, [id](const auto& entry) { return entry.second.first == id; });
}

void AppHandle::Route(InvokeRequest request, Responder responder) const {
    m_core->Route(std::move(request), std::move(responder));
}

WeakAppHandle AppHandle::Weak() const {
    return WeakAppHandle(m_core);
}

const StateRegistry& AppHandle::States() const {
    return *m_core->states;
}

void AppHandle::Exit(int code) const {
    // The first request wins; later ones (a second console event, say) change nothing.
    if (m_core->exitRequested.exchange(true)) return;
    // Posting lets plug-ins and the run callback hear ExitRequested on the main thread while the
    // loop is still running; Quit follows only after they have returned.
    m_core->loop->Post([core = m_core, code] {
        core->Broadcast({RunEventKind::ExitRequested, code});
        core->loop->Quit(code);
    });
}

// Also covers an App that was built but never run: its threads are already going, and destroying a
// joinable std::thread would end the process.
App::~App() {
    if (m_core) m_core->Shutdown();
}

AppHandle App::Handle() const {
    return AppHandle(m_core);
}

int App::Run() {
    // Queued before the loop starts, so setup runs inside the loop and comes before the Ready
    // event.
    m_core->loop->Post([core = m_core] {
        if (core->setup) {
            if (auto status = core->setup(AppHandle(core)); !status) {
                FatalError("Failed to setup app: " + status.error());
            }
        }
        core->Broadcast({RunEventKind::Ready});
    });
    const int code = m_core->loop->Run();
    // Sent after the loop has ended but before Shutdown, so receivers can still use the runtime
    // and the blocking pool.
    m_core->Broadcast({RunEventKind::Exit, code});
    m_core->Shutdown();
    return code;
}

AppBuilder& AppBuilder::Config(AppConfig config) {
    m_config = std::move(config);
    return *this;
}
AppBuilder& AppBuilder::Paths(std::unique_ptr<PathResolver> paths) {
    m_paths = std::move(paths);
    return *this;
}
AppBuilder& AppBuilder::Loop(std::unique_ptr<MainLoop> loop) {
    m_loop = std::move(loop);
    return *this;
}
AppBuilder& AppBuilder::Assets(std::span<const EmbeddedAsset> assets) {
    m_assets = assets;
    return *this;
}
AppBuilder& AppBuilder::Dispatcher(CommandDispatcher dispatcher) {
    m_dispatcher = std::move(dispatcher);
    return *this;
}
AppBuilder& AppBuilder::Setup(SetupHook setup) {
    m_setup = std::move(setup);
    return *this;
}
AppBuilder& AppBuilder::OnRun(RunCallback callback) {
    m_runCallback = std::move(callback);
    return *this;
}
AppBuilder& AppBuilder::Authorizer(CommandAuthorizer authorizer) {
    m_authorizer = std::move(authorizer);
    return *this;
}
AppBuilder& AppBuilder::AddPlugin(std::unique_ptr<Plugin> plugin) {
    m_plugins.push_back(std::move(plugin));
    return *this;
}
AppBuilder& AppBuilder::Threads(unsigned runtimeThreads, unsigned blockingThreads) {
    // Zero is raised to one: without a runtime thread the page server would never be served, and
    // without a blocking thread its tasks would wait forever.
    m_runtimeThreads = runtimeThreads == 0 ? 1 : runtimeThreads;
    m_blockingThreads = blockingThreads == 0 ? 1 : blockingThreads;
    return *this;
}

// Moves the builder's parts into the core, so a builder is good for one Build.
Result<std::unique_ptr<App>> AppBuilder::Build() {
    auto core = std::make_shared<AppCore>();
    core->config = std::move(m_config);
    core->paths = m_paths ? std::move(m_paths) : CreatePlatformPathResolver();
    core->loop = m_loop ? std::move(m_loop) : CreatePortableMainLoop();
    core->dispatcher = std::move(m_dispatcher);
    core->setup = std::move(m_setup);
    core->runCallback = std::move(m_runCallback);
    core->authorizer = std::move(m_authorizer);
    core->plugins = std::move(m_plugins);
    core->states = std::move(m_states);
    core->blockingPool = std::make_unique<asio::thread_pool>(m_blockingThreads);

    // The core owns the server and the server keeps these handlers; a strong reference here would
    // form a cycle and the core would never be freed.
    std::weak_ptr<AppCore> weakCore = core;
    LoopbackServer::Handlers handlers;
    handlers.invoke = [weakCore](InvokeRequest request, Responder responder) {
        if (auto c = weakCore.lock()) c->Route(std::move(request), std::move(responder));
    };
    handlers.emit = [weakCore](const std::string&, const std::string& event, const std::string& payload,
                               const std::optional<std::string>& target) {
        auto c = weakCore.lock();
        if (!c) return;
        // Page events are relayed to the other pages and heard by back-end listeners. The
        // framework's own page notices carry the page's token: they go to the back end only.
        if (event.rfind("__pinnacove://", 0) != 0) c->server->Emit(event, payload, target);
        // An event without a target goes to the pages and to the back end; one aimed at "main"
        // goes to that page alone.
        if (!target || event.rfind("__pinnacove://", 0) == 0) {
            c->loop->Post([c, event, payload] { c->DeliverPageEvent(event, payload); });
        }
    };
    // The server is created before any runtime thread exists, so core->server is set before work
    // on the runtime can call the handlers that use it.
    auto server = LoopbackServer::Start(core->runtime, AssetTable(m_assets), std::move(handlers));
    if (!server) return Err("Failed to start the page server: " + server.error());
    core->server = std::move(server).value();

    core->runtimeWork.emplace(core->runtime.get_executor());
    for (unsigned i = 0; i < m_runtimeThreads; ++i) {
        // A plain pointer is enough because Shutdown joins the threads before the core goes away.
        core->runtimeThreads.emplace_back([c = core.get()] { c->RunRuntimeThread(); });
    }
    const AppHandle handle(core);
    // Plug-ins start with the server and the runtime already up, but the main loop is not running
    // yet: what they post to it waits for Run.
    for (auto& plugin : core->plugins) {
        if (auto initialized = plugin->Initialize(handle); !initialized) {
            // No App exists yet to do this on destruction, so the started threads have to be
            // joined here.
            core->Shutdown();
            return Err("Failed to initialize plug-in " + std::string(plugin->Name()) + ": " + initialized.error());
        }
    }
    return std::unique_ptr<App>(new App(std::move(core)));
}

}  // namespace pinnacove::framework
