#pragma once
// LaunchpadActions: what the tray and the global shortcut ask of the launchpad window. The
// window code owns these operations; the builder registers one LaunchpadActions as managed
// state so that the tray, the shortcut and their tests reach them without including the
// window code. An empty hook does nothing (a query answers "hidden", a step succeeds).
// Called on the main thread.
#include <functional>
#include <memory>

#include "base/result.h"
#include "framework/app.h"

namespace pinnacove::launchpad_actions {

struct LaunchpadActions {
    // Brings the launchpad up (debounced and hide-suppressed by the window code).
    std::function<void(const framework::AppHandle&)> activateMainWindow;
    // Hides a visible launchpad, otherwise activates it.
    std::function<void(const framework::AppHandle&)> toggleMainWindow;
    // Whether the window "main" exists and is visible.
    std::function<bool(const framework::AppHandle&)> isMainWindowVisible;
    // Creates the settings window (return-to-main off, no tab), then shows it.
    std::function<Status(const framework::AppHandle&)> createSettingsWindow;
    std::function<Status(const framework::AppHandle&)> activateSettingsWindow;
    // Stops the search engine's worker before the process ends.
    std::function<void(const framework::AppHandle&)> shutdownSearchRuntime;
};

// The registered actions, or none when the application has no LaunchpadActions.
inline std::shared_ptr<const LaunchpadActions> Find(const framework::AppHandle& app) {
    return app.States().Shared<LaunchpadActions>();
}

inline void ActivateMainWindow(const framework::AppHandle& app) {
    if (const auto actions = Find(app); actions && actions->activateMainWindow) actions->activateMainWindow(app);
}
inline void ToggleMainWindow(const framework::AppHandle& app) {
    if (const auto actions = Find(app); actions && actions->toggleMainWindow) actions->toggleMainWindow(app);
}
inline bool IsMainWindowVisible(const framework::AppHandle& app) {
    const auto actions = Find(app);
    return actions && actions->isMainWindowVisible && actions->isMainWindowVisible(app);
}
inline void ShutdownSearchRuntime(const framework::AppHandle& app) {
    if (const auto actions = Find(app); actions && actions->shutdownSearchRuntime) actions->shutdownSearchRuntime(app);
}

}  // namespace pinnacove::launchpad_actions
