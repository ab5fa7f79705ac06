#pragma once
// The icon dialog's preview commands: asynchronous; they trim their path, answer a blank
// one at once with the empty string, and run the picture work on the blocking pool.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void GetDragPreviewIcon(const framework::AppHandle& app, framework::InvokeRequest& request,
                        framework::Responder& responder);
void GetCustomIconSource(const framework::AppHandle& app, framework::InvokeRequest& request,
                         framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable IconPreviewCommands();

}  // namespace pinnacove::commands
