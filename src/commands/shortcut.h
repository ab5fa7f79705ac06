#pragma once
// The launchpad shortcut command: synchronous, runs on the main thread inside the dispatcher.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

// "shortcut": the new shortcut text. Answers the normalised text now registered; never
// writes settings.json (the settings page keeps the user's choice itself).
void UpdateLaunchpadShortcut(const framework::AppHandle& app, framework::InvokeRequest& request,
                             framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable ShortcutCommands();

}  // namespace pinnacove::commands
