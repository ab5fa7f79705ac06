#include "app_shell/window/secondary_windows.h"

#include "app_shell/window/launchpad.h"
#include "framework/window/icon_image.h"

namespace pinnacove::window {

using framework::PixelUnit;
using framework::WindowEvent;
using framework::WindowEventKind;
using framework::WindowManager;

namespace {

constexpr char kNoWindowSystem[] = "the window system is not running";

// What the page-load handler says about one window when it fails.
struct PageLoadTexts {
    const char* iconWarning;
    const char* taskbarWarning;
};

// Once its page has loaded, a window gets its icons for the current scale and its taskbar
// button; until then it has none, so no empty button flashes while the page starts.
framework::WindowEventHandler PageLoadHandler(const ShellContext& shell, std::string label, PageLoadTexts texts) {
    return [shell, label = std::move(label), texts](const WindowEvent& event) {
        if (event.kind != WindowEventKind::PageLoad || event.pageLoad.stage != framework::PageLoadStage::Finished)
            return;
        auto windows = shell.windows();
        if (!windows) return;
        if (auto icons = ApplyIcons(shell, *windows, label); !icons) Warn(shell, texts.iconWarning + icons.error());
        if (auto taskbar = windows->SetSkipTaskbar(label, false); !taskbar)
            Warn(shell, texts.taskbarWarning + taskbar.error());
    };
}

void SquareAndBorderless(const ShellContext& shell, const std::string& label) {
    if (auto corners = SetSquareWindowCorners(shell, label); !corners) Warn(shell, "Warning: " + corners.error());
    if (auto border = RemoveNativeWindowBorder(shell, label); !border) Warn(shell, "Warning: " + border.error());
}

framework::WindowOptions SecondaryOptions(std::string label, std::string query, std::string title,
                                          framework::WindowSize size, framework::WindowSize minimum) {
    framework::WindowOptions options;
    options.label = std::move(label);
    options.pageQuery = std::move(query);
    options.title = std::move(title);
    options.innerSize = size;
    options.minInnerSize = minimum;
    options.centered = true;
    options.visible = false;
    options.decorations = false;
    options.transparent = true;
    options.resizable = true;
    options.alwaysOnTop = false;
    options.skipTaskbar = true;
    return options;
}

std::string SettingsTitle(const ShellContext& shell) {
    return shell.english && shell.english() ? "Settings" : "设置";
}

}  // namespace

Result<SettingsWindowCreation> CreateSettingsWindow(const ShellContext& shell, bool returnToMain,
                                                    const std::optional<std::string>& tab) {
    auto windows = shell.windows();
    if (!windows) return Err(std::string("Failed to create settings window: ") + kNoWindowSystem);
    // An open settings window keeps the address of its first creation.
    if (windows->Exists(kSettingsLabel)) return SettingsWindowCreation::AlreadyOpen;

    const auto script = ThemeInitScript(ReadThemeMode(shell.settings).value_or("system"));
    auto options = SecondaryOptions(kSettingsLabel, SettingsPageQuery(returnToMain, tab), SettingsTitle(shell),
                                    {832, 632, PixelUnit::Logical}, {832, 632, PixelUnit::Logical});
    if (shell.icons.loadWindowIcon) {
        auto icon = shell.icons.loadWindowIcon(256);
        if (!icon) return Err("Failed to load settings window icon: " + icon.error());
        if (auto accepted = framework::CheckWindowIconImage(*icon); !accepted)
            return Err("Failed to configure settings window icon: " + accepted.error());
        options.icon = std::move(icon).value();
    }
    options.initScripts.push_back(script);
    options.onEvent = PageLoadHandler(shell, kSettingsLabel,
                                      {"Warning: Failed to refresh settings window icon after page load: ",
                                       "Warning: Failed to add settings window to taskbar after page load: "});

    if (auto created = windows->Create(std::move(options)); !created)
        return Err("Failed to create settings window: " + created.error());
    // The window stays created and hidden; a later creation activates it.
    if (auto icons = ApplyIcons(shell, *windows, kSettingsLabel); !icons)
        return Err("Failed to install settings window icon: " + icons.error());
    if (shell.icons.scaleChangeHandler)
        (void)windows->Subscribe(kSettingsLabel, shell.icons.scaleChangeHandler(kSettingsLabel));
    SquareAndBorderless(shell, kSettingsLabel);
    AnnouncePage(shell, *windows, kSettingsLabel, "Settings");
    return SettingsWindowCreation::Created;
}

Status ActivateSettingsWindow(const ShellContext& shell) {
    ApplySettingsWindowTitle(shell);
    auto windows = shell.windows();
    if (!windows || !windows->Exists(kSettingsLabel)) return Err("Settings window not found");

    (void)windows->Unminimize(kSettingsLabel);
    if (auto icons = ApplyIcons(shell, *windows, kSettingsLabel); !icons)
        Warn(shell, "Warning: Failed to refresh settings window icon before showing: " + icons.error());
    (void)windows->Show(kSettingsLabel);

    // Dropping and re-adding the taskbar button replaces a stale one left by an earlier show.
    if (auto removed = windows->SetSkipTaskbar(kSettingsLabel, true); !removed)
        Warn(shell, "Warning: Failed to remove stale settings taskbar tab: " + removed.error());
    if (auto added = windows->SetSkipTaskbar(kSettingsLabel, false); !added)
        Warn(shell, "Warning: Failed to recreate settings taskbar tab: " + added.error());
    SquareAndBorderless(shell, kSettingsLabel);

    if (auto front = BringWindowToFront(shell, kSettingsLabel); !front) return front;
    if (!shell.state->windowPersistent.load()) HideMainWindow(shell);
    return {};
}

Status CloseSettingsWindow(const ShellContext& shell, bool returnToMain) {
    if (auto windows = shell.windows(); windows && windows->Exists(kSettingsLabel)) {
        if (auto destroyed = windows->Destroy(kSettingsLabel); !destroyed)
            return Err("Failed to destroy settings window: " + destroyed.error());
    }
    if (returnToMain) shell.timers->StartThread([shell] { ReturnToMainWindow(shell); });
    return {};
}

void ReturnToMainWindow(const ShellContext& shell) {
    shell.timers->Sleep(kReturnToMainDelay);
    // The showing itself runs on the main thread, where raising and focusing a window work.
    shell.timers->PostToMain([shell] {
        auto windows = shell.windows();
        const bool exists = windows && windows->Exists(kMainLabel);
        if (!exists) {
            // Creates the launchpad; it is shown once its page reports ready.
            ActivateMainWindow(shell);
        } else {
            // Straight back, without the activation's debounce and hide suppression.
            ShowMainWindow(shell);
        }
        if (windows && windows->Exists(kMainLabel) && shell.emit) shell.emit(kSettingsReturnedToMainEvent, "null");
    });
}

void ApplySettingsWindowTitle(const ShellContext& shell) {
    auto windows = shell.windows();
    if (!windows || !windows->Exists(kSettingsLabel)) return;
    (void)windows->SetTitle(kSettingsLabel, SettingsTitle(shell));
}

Status CreateWallpaperViewer(const ShellContext& shell, const std::string& src, const std::string& title,
                             const std::string& subtitle) {
    auto windows = shell.windows();
    if (!windows) return Err(std::string("Failed to create wallpaper viewer window: ") + kNoWindowSystem);
    if (windows->Exists(kWallpaperViewerLabel)) return {};

    auto options = SecondaryOptions(kWallpaperViewerLabel, WallpaperViewerPageQuery(src, title, subtitle), "壁纸预览",
                                    {1112, 752, PixelUnit::Logical}, {672, 472, PixelUnit::Logical});
    if (shell.icons.loadWindowIcon) {
        auto icon = shell.icons.loadWindowIcon(256);
        if (!icon) return Err("Failed to load wallpaper viewer window icon: " + icon.error());
        if (auto accepted = framework::CheckWindowIconImage(*icon); !accepted)
            return Err("Failed to configure wallpaper viewer window icon: " + accepted.error());
        options.icon = std::move(icon).value();
    }
    options.onEvent = PageLoadHandler(shell, kWallpaperViewerLabel,
                                      {"Warning: Failed to refresh wallpaper viewer window icon after page load: ",
                                       "Warning: Failed to add wallpaper viewer window to taskbar after page load: "});

    if (auto created = windows->Create(std::move(options)); !created)
        return Err("Failed to create wallpaper viewer window: " + created.error());
    if (auto icons = ApplyIcons(shell, *windows, kWallpaperViewerLabel); !icons)
        return Err("Failed to install wallpaper viewer window icon: " + icons.error());
    if (shell.icons.scaleChangeHandler)
        (void)windows->Subscribe(kWallpaperViewerLabel, shell.icons.scaleChangeHandler(kWallpaperViewerLabel));
    SquareAndBorderless(shell, kWallpaperViewerLabel);
    AnnouncePage(shell, *windows, kWallpaperViewerLabel, "Wallpaper viewer");
    return {};
}

}  // namespace pinnacove::window
