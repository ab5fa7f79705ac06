#include "lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "config/grants.h"
#include "framework/plugins/app_plugin.h"
#include "framework/plugins/log.h"
#include "framework/plugins/store.h"
#include "framework/plugins/store_plugin.h"
#include "lib/dispatcher.h"

namespace pinnacove::lib {
namespace {

unsigned long ProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

Status SetupApp(const framework::AppHandle& app) {
    if (framework::LogEnabled(framework::LogLevel::Info)) {
        framework::Log(framework::LogLevel::Info, "pinnacove_lib",
                       "Pinnacove v" + app.Config().version + " starting (pid " + std::to_string(ProcessId()) + ")");
    }
    auto address = app.PageAddress("main");
    if (!address) return std::move(address).takeError();
    // Tools that drive the page from outside (scripts/run, the end-to-end tests) ask for the
    // address; it carries the window's token, so it is printed only when asked for.
    if (const char* print = std::getenv("PINNACOVE_PRINT_PAGE_ADDRESS"); print && std::strcmp(print, "1") == 0) {
        std::printf("Launchpad page: %s\n", address->c_str());
    }
    std::fflush(stdout);
    return {};
}

}  // namespace

framework::AppConfig ApplicationConfig() {
    return {"com.zorvik.pinnacove", "Pinnacove", PINNACOVE_VERSION};
}

Result<std::unique_ptr<framework::App>> BuildApp(std::span<const framework::EmbeddedAsset> assets) {
    framework::AppBuilder builder;
    auto stores = std::make_shared<framework::StoreCollection>();
    builder.AddPlugin(std::make_unique<framework::LogPlugin>())
        .AddPlugin(std::make_unique<framework::StorePlugin>(stores))
        .AddPlugin(std::make_unique<framework::AppPlugin>())
        .Manage(stores);
    builder.Config(ApplicationConfig())
        .Assets(assets)
        .Dispatcher(&DispatchCommand)
        .Authorizer([](const std::string& label, const std::string& command) {
            return config::ProgramGrants().Allows(label, command);
        })
        .Setup(&SetupApp);
#ifdef _WIN32
    builder.Loop(framework::CreateWin32MainLoop());
#endif
    return builder.Build();
}

int Run(std::span<const framework::EmbeddedAsset> assets) {
    auto app = BuildApp(assets);
    if (!app) {
        std::fprintf(stderr, "error while building the application: %s\n", app.error().c_str());
        return 1;
    }
    return (*app)->Run();
}

}  // namespace pinnacove::lib
