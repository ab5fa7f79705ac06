#include "app_shell/window/shell_context.h"

#include "app_shell/settings/settings_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app_shell/state/shell_states.h"
#include "app_shell/window/shell_hooks.h"
#include "framework/app.h"
#include "framework/plugins/store.h"
#include "framework/window/window_plugin.h"

namespace pinnacove::window {
namespace {

// Real sleeps and detached threads; posted tasks go to the application's main loop.
class SystemTimers final : public ShellTimers {
public:
    explicit SystemTimers(framework::AppHandle app) : m_app(std::move(app)) {}
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    void StartThread(std::function<void()> body) override { std::thread(std::move(body)).detach(); }
    void PostToMain(std::function<void()> task) override { m_app.Main().Post(std::move(task)); }

private:
    framework::AppHandle m_app;
};

}  // namespace

ShellContext ShellContextFor(const framework::AppHandle& app) {
    ShellContext context;
    const auto& states = app.States();
    auto windowSystem = states.Shared<framework::WindowSystem>();
    context.windows = [windowSystem]() -> std::shared_ptr<framework::WindowManager> {
        return windowSystem ? windowSystem->Manager() : nullptr;
    };
    // Looking the state up through State<> first stops the process with the type's name
    // when it was never registered, as every other lookup does.
    (void)app.State<app_state::MainWindowState>();
    context.state = states.Shared<app_state::MainWindowState>();
    auto tray = states.Shared<app_state::TrayState>();
    context.english = [tray] { return tray && tray->English(); };
    context.platform = &SystemWindowPlatform();
    context.timers = std::make_shared<SystemTimers>(app);
    context.emit = [app](const std::string& event, const std::string& payload) { app.Emit(event, payload); };
    auto stores = states.Shared<framework::StoreCollection>();
    context.settings = [stores](const std::string& key) -> std::optional<nlohmann::json> {
        if (!stores) return std::nullopt;
        return settings::ReadSetting(*stores, key);
    };
    context.visibilityChanged = [] { detail::NotifyVisibilityListeners(); };
    context.startUpdateCheck = [app] {
        if (auto starter = detail::UpdateCheckStarter()) starter(app);
    };
    context.icons = detail::IconHooks();
    context.installDropTargets = detail::DropTargetInstaller();
    context.warn = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };
    // Read once: the context is built for every window operation.
    static const bool announce = [] {
        const char* print = std::getenv("PINNACOVE_PRINT_PAGE_ADDRESS");
        return print && std::strcmp(print, "1") == 0;
    }();
    if (announce) {
        context.announcePage = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
    }
    return context;
}

void AnnouncePage(const ShellContext& shell, framework::WindowManager& windows, const std::string& label,
                  const std::string& name) {
    if (!shell.announcePage) return;
    if (auto address = windows.PageAddress(label)) shell.announcePage(name + " page: " + *address);
}

}  // namespace pinnacove::window
