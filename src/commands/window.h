#pragma once
// Window commands: the launchpad's visibility, mode, style, persistence and always-on-top
// wish, bringing a window forward, and the settings and wallpaper-viewer windows. All are
// synchronous bodies on the main thread inside the dispatcher, except the creation of the
// settings window and of the wallpaper viewer, which run as tasks whose window building
// goes to the blocking pool.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

#define PINNACOVE_WINDOW_COMMAND(name) \
    void name(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder)

PINNACOVE_WINDOW_COMMAND(ToggleWindow);
PINNACOVE_WINDOW_COMMAND(ActivateMainWindow);
PINNACOVE_WINDOW_COMMAND(NotifyMainWindowReady);
PINNACOVE_WINDOW_COMMAND(ActivateWindow);
PINNACOVE_WINDOW_COMMAND(SetWindowMode);
PINNACOVE_WINDOW_COMMAND(ApplyWindowStyle);
PINNACOVE_WINDOW_COMMAND(SyncWindowPersistentState);
PINNACOVE_WINDOW_COMMAND(GetMainWindowAlwaysOnTopEnabled);
PINNACOVE_WINDOW_COMMAND(SetMainWindowAlwaysOnTopEnabled);
PINNACOVE_WINDOW_COMMAND(CreateSettingsWindow);
PINNACOVE_WINDOW_COMMAND(ActivateSettingsWindow);
PINNACOVE_WINDOW_COMMAND(CloseSettingsWindow);
PINNACOVE_WINDOW_COMMAND(OpenWallpaperViewer);

#undef PINNACOVE_WINDOW_COMMAND

// The rows of this area in the dispatcher.
CommandTable WindowCommands();

}  // namespace pinnacove::commands
