#include "app_shell/shortcut/launchpad_shortcut.h"

#include <mutex>

#include "app_shell/state/launchpad_actions.h"
#include "base/unicode.h"
#include "framework/desktop/shortcut.h"

namespace pinnacove::launchpad_shortcut {

Status GlobalShortcutsRegistrar::Register(const std::string& shortcut, framework::ShortcutHandler handler) {
    return m_shortcuts->Register(shortcut, std::move(handler));
}

Status GlobalShortcutsRegistrar::Unregister(const std::string& shortcut) {
    return m_shortcuts->Unregister(shortcut);
}

Result<std::string> ParseLaunchpadShortcut(std::string_view text) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(text);
    if (trimmed.empty()) return Err("快捷键不能为空。");
    auto shortcut = framework::ParseShortcut(trimmed);
    if (!shortcut) return Err("无效快捷键：" + shortcut.error());
    if (shortcut->modifiers == 0) return Err("快捷键至少需要一个修饰键，例如 Ctrl、Alt、Shift。");
    return framework::ShortcutText(*shortcut);
}

Result<std::string> UpdateLaunchpadShortcut(app_state::LaunchpadShortcutState& state, ShortcutRegistrar& registrar,
                                            std::string_view text, const framework::ShortcutHandler& handler) {
    auto normalised = ParseLaunchpadShortcut(text);
    if (!normalised) return normalised;

    // Held to the end, so that two changes never interleave and the record always names
    // what the system has registered.
    std::lock_guard lock(state.ChangeMutex());
    auto& current = state.CurrentShortcut();
    if (current && *current == *normalised) return normalised;

    if (auto registered = registrar.Register(*normalised, handler); !registered) {
        return Err("无法注册启动台快捷键 `" + *normalised + "`：" + registered.error());
    }
    if (current) {
        if (auto removed = registrar.Unregister(*current); !removed) {
            // The old shortcut stays in force; two launchpad shortcuts must not outlive the call.
            (void)registrar.Unregister(*normalised);
            return Err("无法卸载旧的启动台快捷键 `" + *current + "`：" + removed.error());
        }
    }
    current = *normalised;
    return normalised;
}

namespace {

// Failures are silent: the registration holds for this run and the next start reads
// whatever the store has.
void PersistLaunchpadShortcut(const StartupEnvironment& env, const std::string& text) {
    if (!env.openSettings) return;
    auto settings = env.openSettings();
    if (!settings) return;
    (*settings)->Set(kShortcutSetting, text);
    (void)(*settings)->Save();
}

std::string StoredShortcut(const StartupEnvironment& env) {
    if (!env.openSettings) return kDefaultShortcut;
    auto settings = env.openSettings();
    if (!settings) return kDefaultShortcut;
    const auto value = (*settings)->Get(kShortcutSetting);
    if (!value || !value->is_string()) return kDefaultShortcut;
    return value->get<std::string>();
}

}  // namespace

void RegisterLaunchpadShortcut(app_state::LaunchpadShortcutState& state, ShortcutRegistrar& registrar,
                               const framework::ShortcutHandler& handler, const StartupEnvironment& env) {
    const auto warn = [&env](const std::string& line) {
        if (env.warn) env.warn(line);
    };
    const std::string saved = StoredShortcut(env);
    auto registered = UpdateLaunchpadShortcut(state, registrar, saved, handler);
    if (registered) {
        if (*registered != saved) PersistLaunchpadShortcut(env, *registered);
        return;
    }
    warn("Warning: Failed to register saved launchpad shortcut `" + saved + "`: " + registered.error());
    if (saved == kDefaultShortcut) return;
    auto fallback = UpdateLaunchpadShortcut(state, registrar, kDefaultShortcut, handler);
    if (fallback) {
        PersistLaunchpadShortcut(env, *fallback);
    } else {
        warn(std::string("Warning: Failed to register default launchpad shortcut `") + kDefaultShortcut +
             "`: " + fallback.error());
    }
}

void OnLaunchpadShortcut(const framework::AppHandle& app, const framework::ShortcutEvent& event) {
    if (event.state == framework::ShortcutState::Released) launchpad_actions::ActivateMainWindow(app);
}

namespace {

framework::ShortcutHandler HandlerFor(const framework::AppHandle& app) {
    // The plug-in drops its handlers at the exit event, which lets this copy of the handle go.
    return [app](const framework::ShortcutEvent& event) { OnLaunchpadShortcut(app, event); };
}

// Builds without system-wide shortcuts register none; every registration then fails.
class NoRegistrar final : public ShortcutRegistrar {
public:
    Status Register(const std::string&, framework::ShortcutHandler) override {
        return Err("this system has no global shortcuts");
    }
    Status Unregister(const std::string&) override { return Err("this system has no global shortcuts"); }
};

std::shared_ptr<ShortcutRegistrar> RegistrarOf(const framework::AppHandle& app) {
    if (auto registrar = app.States().Shared<ShortcutRegistrar>()) return registrar;
    return std::make_shared<NoRegistrar>();
}

}  // namespace

Result<std::string> UpdateLaunchpadShortcut(const framework::AppHandle& app, std::string_view text) {
    return UpdateLaunchpadShortcut(app.State<app_state::LaunchpadShortcutState>(), *RegistrarOf(app), text,
                                   HandlerFor(app));
}

void RegisterLaunchpadShortcut(const framework::AppHandle& app, const StartupEnvironment& env) {
    RegisterLaunchpadShortcut(app.State<app_state::LaunchpadShortcutState>(), *RegistrarOf(app), HandlerFor(app), env);
}

}  // namespace pinnacove::launchpad_shortcut
