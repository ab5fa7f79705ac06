#pragma once
// The settings window ("settings") and the wallpaper viewer ("wallpaper-viewer"): both show
// the program's page with a query that selects the view, are created hidden and get their
// taskbar button once their page has loaded. The settings window can hand the user back to
// the launchpad when it closes. Creation may run on any thread (the window manager forwards
// to the main thread); activation and closing run on the main thread.
#include <optional>
#include <string>

#include "app_shell/window/shell_context.h"
#include "base/result.h"

namespace pinnacove::window {

inline constexpr char kSettingsLabel[] = "settings";
inline constexpr char kWallpaperViewerLabel[] = "wallpaper-viewer";
inline constexpr char kSettingsReturnedToMainEvent[] = "pinnacove://settings-returned-to-main";
inline constexpr std::chrono::milliseconds kReturnToMainDelay{40};

enum class SettingsWindowCreation {
    Created,
    // A settings window was there already; it is left as it is and wants activating.
    AlreadyOpen,
};

Result<SettingsWindowCreation> CreateSettingsWindow(const ShellContext& shell, bool returnToMain,
                                                    const std::optional<std::string>& tab);
Status ActivateSettingsWindow(const ShellContext& shell);
Status CloseSettingsWindow(const ShellContext& shell, bool returnToMain);
// Body of the thread that CloseSettingsWindow starts.
void ReturnToMainWindow(const ShellContext& shell);
// The title by the interface language; nothing when there is no settings window.
void ApplySettingsWindowTitle(const ShellContext& shell);

// Creates the viewer hidden unless one exists already (then nothing changes).
Status CreateWallpaperViewer(const ShellContext& shell, const std::string& src, const std::string& title,
                             const std::string& subtitle);

}  // namespace pinnacove::window
