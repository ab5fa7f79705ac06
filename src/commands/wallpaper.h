#pragma once
// The wallpaper commands: `fetch_wallpaper_feed` and `fetch_wallpaper_image` (tasks of the
// runtime, waiting on the network there), and `save_background_original`,
// `load_background_original` and `clear_background_original` (file work on the blocking pool).
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

// The rows of this area in the dispatcher.
CommandTable WallpaperCommands();

}  // namespace pinnacove::commands
