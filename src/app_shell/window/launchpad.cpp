#include "app_shell/window/launchpad.h"

#include <nlohmann/json.hpp>

#include "base/fatal.h"
#include "framework/state.h"
#include "framework/window/icon_image.h"

namespace pinnacove::window {

using framework::PixelUnit;
using framework::WindowEvent;
using framework::WindowEventKind;
using framework::WindowManager;

namespace {

// The manager when the launchpad exists, else nothing.
std::shared_ptr<WindowManager> MainWindow(const ShellContext& shell) {
    auto windows = shell.windows();
    if (!windows || !windows->Exists(kMainLabel)) return nullptr;
    return windows;
}

bool MainExists(const ShellContext& shell) {
    return MainWindow(shell) != nullptr;
}

void VisibilityChanged(const ShellContext& shell) {
    if (shell.visibilityChanged) shell.visibilityChanged();
}

Result<void*> ResolveHandle(const ShellContext& shell, const std::string& label) {
    auto windows = shell.windows();
    if (!windows) return Err("Failed to resolve window HWND: " + framework::WindowNotFound(label).message);
    auto handle = windows->NativeHandle(label);
    if (!handle) return Err("Failed to resolve window HWND: " + handle.error());
    if (*handle == nullptr) return Err("Failed to resolve window HWND: the window has no native handle");
    return *handle;
}

framework::WindowOptions MainWindowOptions(const ShellContext& shell) {
    framework::WindowOptions options;
    options.label = kMainLabel;
    options.title = "Pinnacove";
    options.innerSize = WindowSizeForMode(shell.settings);
    options.centered = true;
    options.visible = false;
    options.decorations = false;
    options.transparent = true;
    options.resizable = false;
    options.alwaysOnTop = true;
    // apply_main_window_flags decides the taskbar button at every show.
    options.skipTaskbar = true;
    options.initScripts.push_back(ThemeInitScript(ReadThemeMode(shell.settings).value_or("system")));
    // Dropped files go to the native drop target, not to the browser; no developer tools; the
    // hidden launchpad's page keeps running at full speed, so that it shows at once.
    options.webView.externalDrop = false;
    options.webView.devTools = false;
    options.webView.backgroundThrottling = false;
    return options;
}

void InstallDropTargets(const ShellContext& shell, WindowManager& windows) {
    if (auto drops = shell.installDropTargets(windows, kMainLabel); !drops)
        Warn(shell, "Warning: Failed to install Windows Shell drag-drop support: " + drops.error());
}

}  // namespace

void CreateMainWindow(const ShellContext& shell) {
    shell.state->frontendReady.store(false);
    auto options = MainWindowOptions(shell);
    if (shell.icons.loadWindowIcon) {
        auto icon = shell.icons.loadWindowIcon(256);
        // The logo is compiled in; a logo without a usable frame is a build fault.
        if (!icon) FatalError("public/logo.ico must contain a valid window icon frame");
        // The launchpad cannot go without its icon: a picture the window refuses is a build fault too.
        if (!framework::CheckWindowIconImage(*icon)) FatalError("Failed to configure main window icon");
        options.icon = std::move(icon).value();
    }

    auto windows = shell.windows();
    if (!windows) {
        Warn(shell, "Failed to create main window: " + framework::WindowNotFound(kMainLabel).message);
        return;
    }
    if (auto created = windows->Create(std::move(options)); !created) {
        // No window exists now; the next accepted activation tries again.
        Warn(shell, "Failed to create main window: " + created.error());
        return;
    }

    if (auto icons = ApplyIcons(shell, *windows, kMainLabel); !icons) {
        Warn(shell, "Warning: Failed to install main window icon: " + icons.error());
    } else if (shell.icons.scaleChangeHandler) {
        (void)windows->Subscribe(kMainLabel, shell.icons.scaleChangeHandler(kMainLabel));
    }

    if (shell.installDropTargets) InstallDropTargets(shell, *windows);

    ApplyMainWindowFrame(shell);
    AnnouncePage(shell, *windows, kMainLabel, "Launchpad");

    if (windows->Exists(kMainLabel)) {
        (void)windows->Subscribe(kMainLabel, [shell](const WindowEvent& event) {
            // An embedded browser makes its child windows only once it has started; they would
            // take the drops, so the drop targets are installed again then.
            if (event.kind == WindowEventKind::ContentAttached) {
                auto current = shell.windows();
                if (current && shell.installDropTargets) InstallDropTargets(shell, *current);
                return;
            }
            OnMainWindowFocusChanged(shell, event);
        });
    }
}

void ShowMainWindow(const ShellContext& shell) {
    auto windows = MainWindow(shell);
    if (!windows) return;

    ApplyMainWindowFlags(shell);
    ApplyMainWindowFrame(shell);

    (void)windows->Eval(kMainLabel, kShowFadeResetScript);
    (void)windows->Unminimize(kMainLabel);
    (void)windows->Show(kMainLabel);

    if (auto icons = ApplyIcons(shell, *windows, kMainLabel); !icons)
        Warn(shell, "Warning: Failed to refresh main window icon after showing: " + icons.error());

    (void)BringWindowToFront(shell, kMainLabel);
    if (shell.emit) shell.emit(kLaunchpadShownEvent, "null");
    VisibilityChanged(shell);

    // One watchdog per show; each ends by its own rules, so several may overlap.
    shell.timers->StartThread([shell] { RunActivationWatchdog(shell); });
}

void HideMainWindow(const ShellContext& shell) {
    shell.state->activating.store(false);
    shell.state->SetHideSuppressedUntil(std::nullopt);
    if (auto windows = MainWindow(shell)) {
        (void)windows->Eval(kMainLabel, kHideFadeResetScript);
        (void)windows->Hide(kMainLabel);
        (void)windows->SetAlwaysOnTop(kMainLabel, false);
    }
    VisibilityChanged(shell);
}

void ActivateMainWindow(const ShellContext& shell) {
    auto& state = *shell.state;
    // A tray click delivers two activations a few milliseconds apart; the second is dropped.
    if (!state.AcceptActivation(kActivationDebounce)) return;

    if (!MainExists(shell)) CreateMainWindow(shell);
    state.activating.store(true);
    state.SetHideSuppressedUntil(state.Now() + kHideSuppression);

    if (state.frontendReady.load()) {
        ShowMainWindow(shell);
    } else {
        // Shown by the page's ready report; a window is never shown before its first render.
        state.showPending.store(true);
    }
}

void NotifyMainWindowReady(const ShellContext& shell) {
    shell.state->frontendReady.store(true);
    if (shell.startUpdateCheck) shell.startUpdateCheck();
    // One exchange, so a pending show is carried out once however the reports race.
    if (shell.state->showPending.exchange(false)) ShowMainWindow(shell);
}

bool IsMainWindowVisible(const ShellContext& shell) {
    auto windows = MainWindow(shell);
    if (!windows) return false;
    auto visible = windows->IsVisible(kMainLabel);
    return visible && *visible;
}

void ToggleMainWindow(const ShellContext& shell) {
    if (IsMainWindowVisible(shell)) {
        HideMainWindow(shell);
    } else {
        ActivateMainWindow(shell);
    }
}

void ApplyMainWindowFlags(const ShellContext& shell) {
    auto windows = MainWindow(shell);
    if (!windows) return;
    const auto& state = *shell.state;
    // Each flag is read at its own step; the two switches may change in between.
    (void)windows->SetSkipTaskbar(kMainLabel, !state.windowPersistent.load());
    (void)windows->SetResizable(kMainLabel, false);
    (void)windows->SetMinimizable(kMainLabel, state.windowPersistent.load());
    (void)windows->SetMaximizable(kMainLabel, false);
    const bool onTop = !state.windowPersistent.load() || state.alwaysOnTop.load();
    (void)windows->SetAlwaysOnTop(kMainLabel, onTop);
}

void RunActivationWatchdog(const ShellContext& shell) {
    for (;;) {
        shell.timers->Sleep(kWatchdogPeriod);
        auto windows = MainWindow(shell);
        // A destroyed launchpad ends the watchdog and leaves `activating` as it is.
        if (!windows) return;

        bool settled = false;
        const auto visible = windows->IsVisible(kMainLabel);
        if (!visible || !*visible) {
            settled = true;
        } else if (const auto handle = windows->NativeHandle(kMainLabel); handle && *handle != nullptr) {
            settled = *handle == shell.platform->ForegroundWindow();
        }

        if (!settled && shell.state->IsHideSuppressed()) {
            shell.timers->PostToMain([shell] { (void)BringWindowToFront(shell, kMainLabel); });
            continue;
        }
        if (settled) {
            shell.state->ClearHideSuppression();
        } else {
            // The suppression ran out first: the activation is over, the deadline no longer counts.
            shell.state->activating.store(false);
        }
        return;
    }
}

void OnMainWindowFocusChanged(const ShellContext& shell, const WindowEvent& event) {
    if (event.kind != WindowEventKind::FocusChanged) return;
    if (event.focused) {
        VisibilityChanged(shell);
        return;
    }
    const auto& state = *shell.state;
    if (state.windowPersistent.load() || state.IsHideSuppressed() || state.activating.load()) return;
    HideMainWindow(shell);
}

Status BringWindowToFront(const ShellContext& shell, const std::string& label) {
    auto handle = ResolveHandle(shell, label);
    if (!handle) return std::move(handle).takeError();
    // Each step helps on some system state and is refused on others; none is decisive.
    auto& platform = *shell.platform;
    (void)platform.MoveToTop(*handle);
    (void)platform.BringWindowToTop(*handle);
    (void)ForceForegroundWindow(platform, *handle);
    (void)platform.SetActiveWindow(*handle);
    (void)platform.SetFocus(*handle);
    return {};
}

bool ForceForegroundWindow(WindowPlatform& platform, void* window) {
    if (platform.SetForegroundWindow(window) || platform.ForegroundWindow() == window) return true;

    // The system refuses a foreground change while the user's lock time-out runs; lift it
    // for this one attempt and put the user's value back afterwards.
    const auto timeout = platform.ForegroundLockTimeout();
    const bool lifted = timeout && *timeout != 0 && platform.SetForegroundLockTimeout(0);
    const bool foreground = platform.SetForegroundWindow(window) || platform.ForegroundWindow() == window;
    if (lifted) (void)platform.SetForegroundLockTimeout(*timeout);
    return foreground;
}

void ApplyMainWindowFrame(const ShellContext& shell) {
    if (!MainExists(shell)) return;
    if (auto handle = ResolveHandle(shell, kMainLabel))
        (void)shell.platform->SetFrameAttribute(*handle, kUseImmersiveDarkMode, 0);
    (void)SetSquareWindowCorners(shell, kMainLabel);
    (void)RemoveNativeWindowBorder(shell, kMainLabel);
}

Status SetSquareWindowCorners(const ShellContext& shell, const std::string& label) {
    auto handle = ResolveHandle(shell, label);
    if (!handle) return std::move(handle).takeError();
    if (auto set = shell.platform->SetFrameAttribute(*handle, kWindowCornerPreference, kCornerDoNotRound); !set)
        return Err("Failed to set native window corner preference: " + set.error());
    return {};
}

Status RemoveNativeWindowBorder(const ShellContext& shell, const std::string& label) {
    auto handle = ResolveHandle(shell, label);
    if (!handle) return std::move(handle).takeError();
    if (auto set = shell.platform->SetFrameAttribute(*handle, kBorderColor, kColorNone); !set)
        return Err("Failed to remove native window border: " + set.error());
    return {};
}

Status ActivateWindow(const ShellContext& shell, const std::string& label) {
    auto windows = shell.windows();
    if (!windows || !windows->Exists(label)) return framework::WindowNotFound(label);
    return BringWindowToFront(shell, label);
}

void SetWindowMode(const ShellContext& shell, const std::string& mode, std::optional<std::uint32_t> width,
                   std::optional<std::uint32_t> height) {
    auto windows = MainWindow(shell);
    if (!windows) return;
    (void)windows->SetFullscreen(kMainLabel, false);
    (void)windows->Unmaximize(kMainLabel);

    if (mode == "fullscreen") {
        // Covering the monitor with the window itself keeps the taskbar button and the
        // window's own styles, which the system's full-screen state would change.
        std::optional<framework::MonitorInfo> monitor;
        if (auto current = windows->CurrentMonitor(kMainLabel); current && *current) monitor = **current;
        if (!monitor) {
            if (auto primary = windows->PrimaryMonitor(); primary && *primary) monitor = **primary;
        }
        if (!monitor) return;

        framework::PhysicalPosition offset;
        const auto outerPosition = windows->OuterPosition(kMainLabel);
        const auto innerPosition = windows->InnerPosition(kMainLabel);
        const auto outerSize = windows->OuterSize(kMainLabel);
        const auto innerSize = windows->InnerSize(kMainLabel);
        if (outerPosition && innerPosition && outerSize && innerSize)
            offset = {outerPosition->x - innerPosition->x, outerPosition->y - innerPosition->y};

        (void)windows->SetPosition(kMainLabel,
                                   {static_cast<double>(monitor->position.x + offset.x),
                                    static_cast<double>(monitor->position.y + offset.y), PixelUnit::Physical});
        (void)windows->SetSize(kMainLabel, {static_cast<double>(monitor->size.width),
                                            static_cast<double>(monitor->size.height), PixelUnit::Physical});
        return;
    }

    if (width && height) {
        (void)windows->SetSize(kMainLabel, {static_cast<double>(*width) + kWindowModeMargin,
                                            static_cast<double>(*height) + kWindowModeMargin, PixelUnit::Logical});
        (void)windows->Center(kMainLabel);
    }
}

void ApplyWindowStyle(const ShellContext& shell) {
    // Every style gets the same native frame; the styles differ only inside the page.
    ApplyMainWindowFrame(shell);
}

Result<bool> SyncWindowPersistentState(const ShellContext& shell, bool enabled) {
    shell.state->windowPersistent.store(enabled);
    ApplyMainWindowFlags(shell);
    if (auto windows = MainWindow(shell)) {
        if (enabled) {
            ApplyMainWindowFrame(shell);
        } else if (auto destroyed = windows->Destroy(kMainLabel); !destroyed) {
            return Err("Failed to destroy main window: " + destroyed.error());
        }
        // A non-persistent launchpad is created afresh by the next activation, with the
        // flags that go with it.
    }
    if (MainExists(shell) && shell.emit)
        shell.emit(kWindowPersistentChangedEvent, nlohmann::json{{"enabled", enabled}}.dump());
    return enabled;
}

bool MainWindowAlwaysOnTop(const ShellContext& shell) {
    return shell.state->alwaysOnTop.load();
}

bool SetMainWindowAlwaysOnTop(const ShellContext& shell, bool enabled) {
    shell.state->alwaysOnTop.store(enabled);
    ApplyMainWindowFlags(shell);
    return enabled;
}

}  // namespace pinnacove::window
