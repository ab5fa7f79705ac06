#include "shell_integration/launch/reveal.h"

#include "base/unicode.h"

namespace pinnacove::launch {

namespace {

constexpr std::intptr_t kLeftButtonDown = 0x0201;  // WM_LBUTTONDOWN
constexpr std::intptr_t kLeftButtonUp = 0x0202;    // WM_LBUTTONUP

// The text after the last dot of the last component, or empty.
std::string_view Extension(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

RevealMemory::Guarded& RevealMemory::Of(Set set) const {
    return set == Set::kTrayClickFailures ? m_trayClickFailures : m_doubleClickApps;
}

bool RevealMemory::Contains(Set set, const std::string& exePath) const {
    Guarded& guarded = Of(set);
    std::lock_guard hold(guarded.lock);
    return guarded.paths.count(exePath) != 0;
}

void RevealMemory::Insert(Set set, const std::string& exePath) {
    Guarded& guarded = Of(set);
    std::lock_guard hold(guarded.lock);
    guarded.paths.insert(exePath);
}

RevealMemory& ProcessRevealMemory() {
    static RevealMemory memory;
    return memory;
}

bool RevealRunningApp(const std::string& path, const RevealServices& services) {
    TimingRecorder timer(services.clock, "activate " + path);

    std::string exe(unicode::TrimWhiteSpace(path));
    if (unicode::EqualsIgnoreAsciiCase(Extension(exe), "lnk")) {
        std::optional<std::string> target = services.actions.ShortcutTarget(exe);
        if (!target) return false;
        exe = std::move(*target);
    }
    // Documents, folders, URLs and scripts are never revealed.
    if (!unicode::EqualsIgnoreAsciiCase(Extension(exe), "exe")) return false;

    const std::string key = NormalizeExePath(exe);
    timer.Mark("resolve_exe");

    const bool clickFailedBefore = services.memory.Contains(RevealMemory::Set::kTrayClickFailures, key);
    std::optional<AppWindows> found = FindAppWindows(services.windows, key, !clickFailedBefore);
    if (!found) {
        timer.Mark("enum_windows(not running)");
        timer.Finish(services.out);
        return false;
    }
    timer.Mark("enum_windows");

    const bool remembered = services.memory.Contains(RevealMemory::Set::kDoubleClickApps, key);
    RevealContext context{std::move(*found), key, timer, remembered, services.windows, services.clock};
    const AppWindowCandidate& window = context.app_windows.window;

    if (window.visible) {
        if (window.minimized) {
            services.actions.RestoreWindow(window.hwnd);
            // The result is not used: a window that restores slowly is still raised.
            (void)PollUntil(services.clock, Millis(400), Millis(10), [&context] { return IsRevealed(context); });
            timer.Mark("show_window");
        }
    } else {
        if (clickFailedBefore || !context.app_windows.tray_icon) {
            timer.Mark("relaunch");
            timer.Finish(services.out);
            return false;
        }
        const TrayIconRef& icon = *context.app_windows.tray_icon;
        bool revealed = false;
        if (icon.electron_host) {
            services.actions.PostToWindow(icon.host_window, icon.callback_message, icon.icon_id, kLeftButtonDown);
            services.actions.PostToWindow(icon.host_window, icon.callback_message, icon.icon_id, kLeftButtonUp);
            revealed = WaitForReveal(context, Millis(400), "callback_reveal");
        }
        if (!revealed) {
            switch (services.clicker.ClickTrayIcon(context)) {
                case ClickOutcome::kRevealedByDoubleClick:
                    services.memory.Insert(RevealMemory::Set::kDoubleClickApps, key);
                    break;
                case ClickOutcome::kRevealed:
                    break;
                case ClickOutcome::kFailed:
                    if (remembered) {
                        services.out.Print("Warning: tray double-click did not reveal the window of " + path +
                                           " this time; falling back to a normal launch");
                    } else {
                        services.out.Print("Warning: tray icon click did not reveal the window of " + path +
                                           "; falling back to a normal launch (remembered for this session)");
                        services.memory.Insert(RevealMemory::Set::kTrayClickFailures, key);
                    }
                    timer.Finish(services.out);
                    return false;
            }
        }
    }

    services.actions.ForceForeground(window.hwnd);
    timer.Mark("foreground");
    timer.Finish(services.out);
    return true;
}

}  // namespace pinnacove::launch
