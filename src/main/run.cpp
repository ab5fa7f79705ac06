/*
 * Assembles the application and runs it. BuildApp fills one builder with plug-ins, shared state
 * objects, the constant context and the start-up, event and dispatch hooks, and Run enters the
 * main loop on the result. Several objects are given both to a plug-in and to the managed state,
 * so the plug-in and the code that looks up the state work on the same instance. Plug-ins are
 * moved into the builder, so whatever is needed from one is taken before it is added.
 */
#include "main/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/grants.h"
#include "config/plugin_settings.h"
#include "framework/desktop/global_shortcut.h"
#include "framework/plugins/app_plugin.h"
#include "framework/plugins/dialog.h"
#include "framework/plugins/log.h"
#include "framework/plugins/opener.h"
#include "framework/plugins/secret_seal.h"
#include "framework/plugins/shell_plugin.h"
#include "framework/plugins/store.h"
#include "framework/plugins/store_plugin.h"
#include "framework/plugins/updater_plugin.h"
#include "framework/window/window_plugin.h"
#ifdef _WIN32
#include "framework/desktop/single_instance.h"
#include "framework/desktop/tray_icon.h"
#endif
#include "ai/run_registry.h"
#include "app_shell/language/language.h"
#include "app_shell/settings/settings_store.h"
#include "app_shell/shortcut/launchpad_shortcut.h"
#include "app_shell/startup/launch_on_startup.h"
#include "app_shell/state/launchpad_actions.h"
#include "app_shell/state/main_window_state.h"
#include "app_shell/state/shell_states.h"
#include "app_shell/tray/tray.h"
#include "app_shell/tray/tray_icon.h"
#include "app_shell/window/main_window.h"
#include "app_shell/window/window_settings.h"
#include "app_shell/window_icon/window_icon.h"
#include "base/paths.h"
#include "base/process.h"
#include "base/process_id.h"
#include "commands/search.h"
#include "commands/startup.h"
#include "main/app_setup.h"
#include "main/context_thread.h"
#include "main/dispatcher.h"
#include "updater/pending_update.h"
#include "updater/updater_context.h"

namespace pinnacove::program {
namespace {

void Warn(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Turns the path into UTF-8 text for the launch-on-startup host; a failed lookup passes its error
// on instead of giving an empty path.
Result<std::string> ExecutablePathText() {
    auto path = ExecutablePath();
    if (!path) return std::move(path).takeError();
    return PathToUtf8(*path);
}

// Supplies the host with its system dependencies as plain functions. SetupApp later fetches it
// from the managed state and syncs the start-up entry. Outside Windows `runKey` keeps its default
// value.
std::shared_ptr<commands::LaunchOnStartupHost> LaunchOnStartupHostForSystem() {
    auto host = std::make_shared<commands::LaunchOnStartupHost>();
#ifdef _WIN32
    host->runKey = startup::CreateSystemRunKey();
#endif
    host->executablePath = &ExecutablePathText;
    host->openSettings = &settings::OpenSettings;
    host->warn = &Warn;
    return host;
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

// The assistant's settings file keeps its API key sealed for the current Windows user; the
// settings tab and the assistant's panels read it in clear through the store plug-in.
std::shared_ptr<const framework::SecretMembers> AssistantSecrets() {
    // The entry pairs a store file with the member sealed in it. Another secret member needs its
    // own entry here.
    return std::make_shared<framework::SecretMembers>(
        framework::CreateUserSecretSealer(), std::vector<framework::SecretMember>{{"aiConfig.json", "api_key"}});
}

}  // namespace

framework::AppConfig ApplicationConfig() {
    return {"com.zorvik.pinnacove", "Pinnacove", PINNACOVE_VERSION};
}

Result<std::unique_ptr<framework::App>> BuildApp(std::span<const framework::EmbeddedAsset> assets,
                                                 const RunOverrides& overrides) {
    // An override replaces the whole context. The same object is managed below and also supplies
    // the updater plug-in's settings, so the two cannot disagree.
    auto updaterContext = overrides.updaterContext ? overrides.updaterContext
                                                   : updater::CreateSystemUpdaterContext(config::PluginSettings());
    framework::AppBuilder builder;
    // Created before any plug-in because each is shared: `stores` by the store plug-in and the
    // managed state, `windows` also by the dialog plug-in's owner lookup.
    auto stores = std::make_shared<framework::StoreCollection>();
    auto windows = std::make_shared<framework::WindowSystem>();
    builder.AddPlugin(std::make_unique<framework::LogPlugin>());
#ifdef _WIN32
    builder.AddPlugin(std::make_unique<framework::SingleInstancePlugin>(&OnSecondInstance));
#endif
    // Addresses a page may open: the opener's scope in the grant table.
    auto inOpenerScope = [](std::string_view url) {
        // One matching pattern is enough; with no patterns in the scope, every address is refused.
        for (const std::string& pattern : config::ProgramGrants().GlobalScope("opener")) {
            if (config::MatchesUrlPattern(pattern, url)) return true;
        }
        return false;
    };
    builder.AddPlugin(std::make_unique<framework::OpenerPlugin>(framework::CreateSystemOpener(), inOpenerScope))
        .AddPlugin(std::make_unique<framework::DialogPlugin>(framework::CreateSystemFileDialogs(),
                                                             [windows](const std::string& label) -> void* {
                                                                 // Looked up at each call rather than now, through
                                                                 // the shared window system. Without a manager, or
                                                                 // without a handle for the label, the result is
                                                                 // null.
                                                                 auto manager = windows->Manager();
                                                                 if (!manager) return nullptr;
                                                                 auto handle = manager->NativeHandle(label);
                                                                 return handle ? *handle : nullptr;
                                                             }))
        .AddPlugin(std::make_unique<framework::ShellPlugin>());
    // Kept in a local first: the registrar needs the plug-in's shortcuts object, and the pointer
    // is empty once the plug-in has been moved into the builder.
    auto shortcutPlugin = std::make_unique<framework::GlobalShortcutPlugin>();
    builder.Manage(std::shared_ptr<launchpad_shortcut::ShortcutRegistrar>(
        std::make_shared<launchpad_shortcut::GlobalShortcutsRegistrar>(shortcutPlugin->Shortcuts())));
    builder.AddPlugin(std::move(shortcutPlugin))
        .AddPlugin(std::make_unique<framework::StorePlugin>(stores, framework::StoreEventSink{}, AssistantSecrets()))
        .AddPlugin(std::make_unique<framework::WindowPlugin>(windows));
#ifdef _WIN32
    // Same order as for the shortcuts: the tray shell takes the plug-in's icons before the plug-in
    // is moved away.
    auto trayPlugin = std::make_unique<framework::TrayPlugin>();
    builder.Manage(tray_icon::CreateWin32TrayShell(trayPlugin->Icons()));
    builder.AddPlugin(std::move(trayPlugin));
#endif
    // The logo is made from the same assets that are later given to the builder as the front end.
    builder.Manage(window_icon::BuiltInLogo::FromAssets(assets))
        .Manage(std::make_shared<launchpad_actions::LaunchpadActions>(
            ShellLaunchpadActions(&commands::ShutdownSearchRuntime)));
    builder.AddPlugin(std::make_unique<framework::AppPlugin>())
        .Manage(stores)
        .Manage(windows)
        .Manage(std::make_shared<updater::PendingUpdate>())
        .Manage(updaterContext)
        .Manage(std::make_shared<app_state::MainWindowState>())
        .Manage(std::make_shared<app_state::LaunchpadShortcutState>())
        .Manage(std::make_shared<app_state::TrayState>())
        .Manage(std::make_shared<ai::AiRunRegistry>())
        .Manage(LaunchOnStartupHostForSystem());

    // The constant application context, built on its own thread as the framework expects.
    framework::AppConfig config;
    // Only the address is kept. The authorizer below copies this pointer and uses it after
    // BuildApp has returned, so the table must outlive the application.
    const config::GrantTable* grants = nullptr;
    nlohmann::json updaterSettings;
    // Capturing locals by reference is sound because the call returns only after the thread has
    // been joined. The join also makes the values written there visible here, so no lock is
    // needed. An exception in this block ends the process with status 101 and does not become a
    // returned error.
    RunOnContextThread([&] {
        config = ApplicationConfig();
        grants = &config::ProgramGrants();
        // With an override, its own settings are used and the compiled-in entry is not consulted.
        // If they have no "updater" key, the plug-in receives a JSON null.
        updaterSettings = overrides.updaterContext
                              ? overrides.updaterContext->pluginSettings.value("updater", nlohmann::json())
                              : config::PluginSettingsEntry("updater");
    });
    // Last, after the state objects.
    builder.AddPlugin(std::make_unique<framework::UpdaterPlugin>(std::move(updaterSettings)));
    // The environment is collected when the set-up hook runs, not while the application is being
    // built. A failed status from SetupApp is passed back to the framework.
    builder.Dispatcher(&DispatchCommand)
        .Setup([](const framework::AppHandle& app) { return SetupApp(app, ProcessStartupEnvironment()); })
        .OnRun(&OnRunEvent);
    // `config` was filled on the context thread and is given up here, so it must not be read after
    // this line.
    builder.Config(std::move(config))
        .Assets(assets)
        .Authorizer(
            [grants](const std::string& label, const std::string& command) { return grants->Allows(label, command); });
#ifdef _WIN32
    builder.Loop(framework::CreateWin32MainLoop());
#endif
    return builder.Build();
}

// A build failure is printed and gives exit code 1 without entering the loop; otherwise the loop's
// own result is the exit code.
int Run(std::span<const framework::EmbeddedAsset> assets, const RunOverrides& overrides) {
    auto app = BuildApp(assets, overrides);
    if (!app) {
        std::fprintf(stderr, "error while building the application: %s\n", app.error().c_str());
        return 1;
    }
    // `app` owns the application for the whole loop, and it is destroyed only after Run has
    // produced the exit code.
    return (*app)->Run();
}

}  // namespace pinnacove::program
