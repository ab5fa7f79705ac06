#include "app_shell/window/shell_hooks.h"

#include <map>
#include <mutex>
#include <vector>

namespace pinnacove::window {
namespace {

struct Hooks {
    std::mutex mutex;
    WindowIconHooks icons;
    std::function<Status(framework::WindowManager&, const std::string&)> dropTargets;
    std::function<void(const framework::AppHandle&)> updateCheck;
    std::map<std::uint64_t, std::function<void()>> visibilityListeners;
    std::uint64_t nextListener = 1;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

}  // namespace

void SetWindowIconHooks(WindowIconHooks hooks) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().icons = std::move(hooks);
}

void SetDropTargetInstaller(std::function<Status(framework::WindowManager&, const std::string&)> installer) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().dropTargets = std::move(installer);
}

void SetDelayedUpdateCheckStarter(std::function<void(const framework::AppHandle&)> starter) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().updateCheck = std::move(starter);
}

std::uint64_t AddLaunchpadVisibilityListener(std::function<void()> listener) {
    std::lock_guard lock(TheHooks().mutex);
    const auto id = TheHooks().nextListener++;
    TheHooks().visibilityListeners.emplace(id, std::move(listener));
    return id;
}

void RemoveLaunchpadVisibilityListener(std::uint64_t id) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().visibilityListeners.erase(id);
}

namespace detail {

WindowIconHooks IconHooks() {
    std::lock_guard lock(TheHooks().mutex);
    return TheHooks().icons;
}

std::function<Status(framework::WindowManager&, const std::string&)> DropTargetInstaller() {
    std::lock_guard lock(TheHooks().mutex);
    return TheHooks().dropTargets;
}

std::function<void(const framework::AppHandle&)> UpdateCheckStarter() {
    std::lock_guard lock(TheHooks().mutex);
    return TheHooks().updateCheck;
}

void NotifyVisibilityListeners() {
    // Copied out so that a listener may add or remove listeners without deadlocking.
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(TheHooks().mutex);
        for (const auto& [id, listener] : TheHooks().visibilityListeners) listeners.push_back(listener);
    }
    for (const auto& listener : listeners) listener();
}

}  // namespace detail
}  // namespace pinnacove::window
