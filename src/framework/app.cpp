#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include "framework/app.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "framework/asset_table.h"
#include "framework/loopback_server.h"

namespace pinnacove::framework {

namespace asio = boost::asio;

class AppCore : public std::enable_shared_from_this<AppCore> {
public:
    AppConfig config;
    std::unique_ptr<PathResolver> paths;
    std::unique_ptr<MainLoop> loop;
    CommandDispatcher dispatcher;
    SetupHook setup;
    asio::io_context runtime;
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
            if (req.command.rfind("plugin:", 0) != 0 && self->dispatcher &&
                self->dispatcher(AppHandle(self), req, res)) {
                return;
            }
            res.Reject("Command " + req.command + " not found");
        });
    }

    void Shutdown() {
        if (server) server->Stop();
        runtimeWork.reset();
        runtime.stop();
        for (auto& thread : runtimeThreads) {
            if (thread.joinable()) thread.join();
        }
        runtimeThreads.clear();
        if (blockingPool) blockingPool->join();
    }
};

const AppConfig& AppHandle::Config() const { return m_core->config; }

Result<std::filesystem::path> AppHandle::LocalDataDirPath() const {
    auto base = m_core->paths->LocalAppDataFolder();
    if (!base) return std::move(base).takeError();
    return *base / m_core->config.identifier;
}

MainLoop& AppHandle::Main() const { return *m_core->loop; }
asio::io_context& AppHandle::Runtime() const { return m_core->runtime; }
asio::thread_pool& AppHandle::BlockingPool() const { return *m_core->blockingPool; }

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

void AppHandle::Emit(const std::string& event, const std::string& payloadJson) const {
    m_core->server->Emit(event, payloadJson, std::nullopt);
}

void AppHandle::EmitTo(const std::string& label, const std::string& event, const std::string& payloadJson) const {
    m_core->server->Emit(event, payloadJson, label);
}

void AppHandle::Exit(int code) const { m_core->loop->Quit(code); }

App::~App() {
    if (m_core) m_core->Shutdown();
}

AppHandle App::Handle() const { return AppHandle(m_core); }

int App::Run() {
    m_core->loop->Post([core = m_core] {
        if (!core->setup) return;
        if (auto status = core->setup(AppHandle(core)); !status) {
            std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
            std::fflush(stderr);
            core->loop->Quit(1);
        }
    });
    const int code = m_core->loop->Run();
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
AppBuilder& AppBuilder::Threads(unsigned runtimeThreads, unsigned blockingThreads) {
    m_runtimeThreads = runtimeThreads == 0 ? 1 : runtimeThreads;
    m_blockingThreads = blockingThreads == 0 ? 1 : blockingThreads;
    return *this;
}

Result<std::unique_ptr<App>> AppBuilder::Build() {
    auto core = std::make_shared<AppCore>();
    core->config = std::move(m_config);
    core->paths = m_paths ? std::move(m_paths) : CreatePlatformPathResolver();
    core->loop = m_loop ? std::move(m_loop) : CreatePortableMainLoop();
    core->dispatcher = std::move(m_dispatcher);
    core->setup = std::move(m_setup);
    core->blockingPool = std::make_unique<asio::thread_pool>(m_blockingThreads);

    std::weak_ptr<AppCore> weakCore = core;
    LoopbackServer::Handlers handlers;
    handlers.invoke = [weakCore](InvokeRequest request, Responder responder) {
        if (auto c = weakCore.lock()) c->Route(std::move(request), std::move(responder));
    };
    handlers.emit = [weakCore](const std::string&, const std::string& event, const std::string& payload,
                               const std::optional<std::string>& target) {
        // Page events are relayed to the other pages.
        if (auto c = weakCore.lock()) c->server->Emit(event, payload, target);
    };
    auto server = LoopbackServer::Start(core->runtime, AssetTable(m_assets), std::move(handlers));
    if (!server) return Err("Failed to start the page server: " + server.error());
    core->server = std::move(server).value();

    core->runtimeWork.emplace(core->runtime.get_executor());
    for (unsigned i = 0; i < m_runtimeThreads; ++i) {
        core->runtimeThreads.emplace_back([c = core.get()] { c->runtime.run(); });
    }
    return std::unique_ptr<App>(new App(std::move(core)));
}

}  // namespace pinnacove::framework
