#include "lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/grants.h"
#include "framework/plugins/app_plugin.h"
#include "framework/plugins/log.h"
#include "framework/plugins/store.h"
#include "framework/plugins/store_plugin.h"
#include "framework/window/window_plugin.h"
#include "framework/desktop/global_shortcut.h"
#ifdef _WIN32
#include "framework/desktop/single_instance.h"
#include "framework/desktop/tray_icon.h"
#endif
#include "app_state/main_window_state.h"
#include "app_state/shell_states.h"
#include "base/paths.h"
#include "lib/console_exit.h"
#include "lib/dispatcher.h"
#include "lib/process.h"
#include "lib/settings_store.h"
#include "startup/launch_on_startup.h"
#include "window/main_window.h"

namespace pinnacove::lib {
namespace {

void Warn(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

startup::LaunchOnStartup LaunchOnStartupFor(const framework::AppHandle& app, startup::RunKey& runKey) {
    return startup::LaunchOnStartup({&runKey,
                                     []() -> Result<std::string> {
                                         auto path = ExecutablePath();
                                         if (!path) return std::move(path).takeError();
                                         return PathToUtf8(*path);
                                     },
                                     [app] { return OpenSettings(app); }, &Warn});
}

// A second start of the program only brings this instance forward; its arguments and
// working folder have no effect.
[[maybe_unused]] void OnSecondInstance(const framework::AppHandle& app, std::vector<std::string>, std::string) {
    if (framework::LogEnabled(framework::LogLevel::Info)) {
        framework::Log(framework::LogLevel::Info, "pinnacove_lib",
                       "single instance triggered: activating existing window");
    }
    window::ActivateLaunchpad(app);
}

// The start-up steps, in order, once the loop is ready. Only the tray step may fail it.
Status SetupApp(const framework::AppHandle& app) {
    if (framework::LogEnabled(framework::LogLevel::Info)) {
        framework::Log(framework::LogLevel::Info, "pinnacove_lib",
                       "Pinnacove v" + app.Config().version + " starting (pid " + std::to_string(ProcessId()) + ")");
    }

    const auto persistent = ReadSetting(app, "windowPersistent");
    app.State<app_state::MainWindowState>().windowPersistent = !persistent || !persistent->is_boolean() ||
                                                                persistent->get<bool>();

    // The launchpad exists from here on, hidden until an activation and its page's ready
    // report.
    window::CreateLaunchpadWindow(app);

    InstallConsoleExitHandler(app);

#ifdef _WIN32
    auto runKey = startup::CreateSystemRunKey();
    LaunchOnStartupFor(app, *runKey).Sync();
#endif

    std::optional<std::filesystem::path> executableFolder;
    if (auto executable = ExecutablePath()) executableFolder = executable->parent_path();
    if (startup::ShouldShowOnLaunch(executableFolder, CommandLineArguments(), &startup::TakeMarkerFile)) {
        window::ActivateLaunchpad(app);
    }

    // Tools that drive the page from outside (scripts/run, the end-to-end tests) ask for the
    // address; it carries the window's token, so it is printed only when asked for.
    if (const char* print = std::getenv("PINNACOVE_PRINT_PAGE_ADDRESS"); print && std::strcmp(print, "1") == 0) {
        if (auto address = app.PageAddress("main")) std::printf("Launchpad page: %s\n", address->c_str());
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
    auto windows = std::make_shared<framework::WindowSystem>();
    builder.AddPlugin(std::make_unique<framework::LogPlugin>());
#ifdef _WIN32
    builder.AddPlugin(std::make_unique<framework::SingleInstancePlugin>(&OnSecondInstance));
#endif
    builder.AddPlugin(std::make_unique<framework::GlobalShortcutPlugin>())
        .AddPlugin(std::make_unique<framework::StorePlugin>(stores))
        .AddPlugin(std::make_unique<framework::WindowPlugin>(windows));
#ifdef _WIN32
    builder.AddPlugin(std::make_unique<framework::TrayPlugin>());
#endif
    builder.AddPlugin(std::make_unique<framework::AppPlugin>())
        .Manage(stores)
        .Manage(windows)
        .Manage(std::make_shared<app_state::MainWindowState>())
        .Manage(std::make_shared<app_state::LaunchpadShortcutState>())
        .Manage(std::make_shared<app_state::TrayState>());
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
