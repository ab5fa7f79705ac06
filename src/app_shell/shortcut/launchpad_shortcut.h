#pragma once
// The global launchpad shortcut: its text rules (at least one modifier, the normalised
// "control+Space" form), the one change operation that registers a new shortcut before it
// lets the old one go (and undoes the new one when the old one will not go), and the start-up
// registration of the stored shortcut with the fall-back to "Ctrl+Space". The system side is
// behind ShortcutRegistrar so the rules are tested without a keyboard. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app_shell/startup/launch_on_startup.h"
#include "app_shell/state/shell_states.h"
#include "base/result.h"
#include "framework/app.h"
#include "framework/desktop/global_shortcut.h"

namespace pinnacove::launchpad_shortcut {

inline constexpr char kDefaultShortcut[] = "Ctrl+Space";
inline constexpr char kShortcutSetting[] = "launchpadShortcut";

// Registers and unregisters system-wide shortcuts by normalised text.
class ShortcutRegistrar {
public:
    virtual ~ShortcutRegistrar() = default;
    virtual Status Register(const std::string& shortcut, framework::ShortcutHandler handler) = 0;
    virtual Status Unregister(const std::string& shortcut) = 0;
};

// The running program's registrar: the global-shortcut plug-in's service.
class GlobalShortcutsRegistrar final : public ShortcutRegistrar {
public:
    explicit GlobalShortcutsRegistrar(std::shared_ptr<framework::GlobalShortcuts> shortcuts)
        : m_shortcuts(std::move(shortcuts)) {}
    Status Register(const std::string& shortcut, framework::ShortcutHandler handler) override;
    Status Unregister(const std::string& shortcut) override;

private:
    std::shared_ptr<framework::GlobalShortcuts> m_shortcuts;
};

// The normalised text of `text`, or the message the settings page shows.
Result<std::string> ParseLaunchpadShortcut(std::string_view text);

// Makes `text` the one registered launchpad shortcut and records it in `state`, holding the
// state's change lock throughout. Every failure leaves the registration and the record as
// they were.
Result<std::string> UpdateLaunchpadShortcut(app_state::LaunchpadShortcutState& state, ShortcutRegistrar& registrar,
                                            std::string_view text, const framework::ShortcutHandler& handler);

struct StartupEnvironment {
    std::function<Result<std::shared_ptr<settings::SettingsFile>>()> openSettings;
    // Receives each "Warning: ..." line.
    std::function<void(const std::string&)> warn;
};

// Start-up: registers the stored shortcut, else the default, and stores the normalised text
// when it differs from what was stored. Never fails; problems become warnings.
void RegisterLaunchpadShortcut(app_state::LaunchpadShortcutState& state, ShortcutRegistrar& registrar,
                               const framework::ShortcutHandler& handler, const StartupEnvironment& env);

// The handler of every launchpad shortcut: the launchpad comes up when the keys are released.
void OnLaunchpadShortcut(const framework::AppHandle& app, const framework::ShortcutEvent& event);

// The same operations on the running application: its LaunchpadShortcutState and the
// registrar registered as managed state (ShortcutRegistrar).
Result<std::string> UpdateLaunchpadShortcut(const framework::AppHandle& app, std::string_view text);
void RegisterLaunchpadShortcut(const framework::AppHandle& app, const StartupEnvironment& env);

}  // namespace pinnacove::launchpad_shortcut
