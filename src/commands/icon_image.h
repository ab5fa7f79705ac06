#pragma once
// The icon picture commands: `optimize_icon_image` sharpens an icon data URI for the grid on
// the blocking pool.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void OptimizeIconImageCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                              framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable IconImageCommands();

}  // namespace pinnacove::commands
