#pragma once
// create_new_file: a new folder, text file or Office document in the chosen folder (the
// setting createFileTargetDir, else the Desktop) under a free name. Synchronous: it runs on the
// main thread inside the dispatcher.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void CreateNewFile(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable DesktopFileCommands();

}  // namespace pinnacove::commands
