#include "app_shell/tray/tray.h"

#include "app_shell/language/language.h"
#include "app_shell/state/launchpad_actions.h"
#include "app_shell/state/shell_states.h"
#include "app_shell/window_icon/window_icon.h"
#include "framework/warning.h"
#include "framework/window/window_plugin.h"

namespace pinnacove::tray {

using framework::AppHandle;
using framework::TrayMenuEntry;

std::array<std::string, 4> ItemTexts(bool english, bool launchpadVisible) {
    if (english) {
        return {launchpadVisible ? "Launchpad: visible" : "Launchpad: hidden",
                launchpadVisible ? "Hide Launchpad" : "Show Launchpad", "Open Settings", "Quit Pinnacove"};
    }
    return {launchpadVisible ? "启动台当前: 已显示" : "启动台当前: 已隐藏",
            launchpadVisible ? "隐藏启动台" : "显示启动台", "打开设置", "退出 Pinnacove"};
}

std::vector<TrayMenuEntry> MenuEntries(bool english, bool launchpadVisible) {
    auto texts = ItemTexts(english, launchpadVisible);
    return {
        TrayMenuEntry::Item(kStatusItem, std::move(texts[0]), false),
        TrayMenuEntry::Separator(),
        TrayMenuEntry::Item(kToggleItem, std::move(texts[1])),
        TrayMenuEntry::Item(kSettingsItem, std::move(texts[2])),
        TrayMenuEntry::Separator(),
        TrayMenuEntry::Item(kQuitItem, std::move(texts[3])),
    };
}

double PrimaryScaleFactor(const AppHandle& app) {
    const auto system = app.States().Shared<framework::WindowSystem>();
    const auto windows = system ? system->Manager() : nullptr;
    if (!windows) return 1.0;
    auto monitor = windows->PrimaryMonitor();
    if (!monitor || !*monitor) return 1.0;
    return (*monitor)->scaleFactor;
}

Status BuildTray(const AppHandle& app) {
    auto& state = app.State<app_state::TrayState>();
    const bool english = state.English();
    const bool visible = launchpad_actions::IsMainWindowVisible(app);
    const auto shell = app.States().Shared<TrayShell>();
    if (!shell) return Err("Failed to build tray icon: this system has no notification area");

    TrayIconSpec spec;
    spec.id = kTrayIconId;
    spec.menu = MenuEntries(english, visible);
    spec.tooltip = kTrayTooltip;
    // The picture is chosen once, for the primary monitor at start-up.
    spec.image = window_icon::TrayIconImage(app, PrimaryScaleFactor(app));
    spec.handlers.onClick = [app](const TrayClick& click) { HandleTrayClick(app, click); };
    spec.handlers.onMenuPick = [app](const std::string& itemId) { HandleTrayMenuPick(app, itemId); };

    if (auto added = shell->AddIcon(std::move(spec)); !added) return added;
    state.SetMenuItems({kStatusItem, kToggleItem, kSettingsItem, kQuitItem});
    shell->SetLanguageListener(app.Listen(language::kLanguageChangedEvent, [app](const std::string& payloadJson) {
        OnLanguageChanged(app, payloadJson);
    }));
    return {};
}

void ReleaseTray(const AppHandle& app) {
    const auto shell = app.States().Shared<TrayShell>();
    if (!shell) return;
    if (const auto listener = shell->TakeLanguageListener()) app.Unlisten(listener);
    shell->RemoveAll();
}

void RefreshTrayMenu(const AppHandle& app) {
    auto& state = app.State<app_state::TrayState>();
    const auto items = state.MenuItems();
    if (!items) return;
    const auto texts = ItemTexts(state.English(), launchpad_actions::IsMainWindowVisible(app));
    const auto shell = app.States().Shared<TrayShell>();
    if (!shell) return;
    for (std::size_t i = 0; i < items->size(); ++i) {
        if (auto set = shell->SetItemText(kTrayIconId, (*items)[i], texts[i]); !set) {
            framework::Warn("refresh tray menu", set.error());
            return;
        }
    }
    if (!shell->HasIcon(kTrayIconId)) return;
    if (auto set = shell->SetTooltip(kTrayIconId, kTrayTooltip); !set)
        framework::Warn("refresh tray menu", set.error());
}

void HandleTrayClick(const AppHandle& app, const TrayClick& click) {
    if (click.doubleClick) return;
    switch (click.button) {
        case TrayButton::Left:
            // Press and release both ask; the activation's 300 ms debounce makes it one.
            launchpad_actions::ActivateMainWindow(app);
            break;
        case TrayButton::Right:
            RefreshTrayMenu(app);
            break;
        case TrayButton::Middle:
            break;
    }
}

namespace {

Status OpenSettingsWindow(const AppHandle& app) {
    const auto actions = launchpad_actions::Find(app);
    if (!actions) return {};
    if (actions->createSettingsWindow) {
        if (auto created = actions->createSettingsWindow(app); !created) return created;
    }
    if (actions->activateSettingsWindow) return actions->activateSettingsWindow(app);
    return {};
}

}  // namespace

void HandleTrayMenuPick(const AppHandle& app, std::string_view itemId) {
    if (itemId == kQuitItem) {
        // The exit path stops the search runtime; quitting only asks for the exit.
        app.Exit(0);
    } else if (itemId == kToggleItem) {
        launchpad_actions::ToggleMainWindow(app);
    } else if (itemId == kSettingsItem) {
        if (auto opened = OpenSettingsWindow(app); !opened) {
            framework::Warn("open settings window from tray", opened.error());
        }
    }
}

void OnLanguageChanged(const AppHandle& app, std::string_view payloadJson) {
    if (!language::ApplyLanguageChanged(app.State<app_state::TrayState>(), payloadJson)) return;
    RefreshTrayMenu(app);
    language::ApplySettingsWindowTitle(app);
}

}  // namespace pinnacove::tray
