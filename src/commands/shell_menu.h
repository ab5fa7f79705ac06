#pragma once
// show_shell_context_menu: the Explorer context menu of a path at the pointer, owned by the
// launchpad. Asynchronous: the menu runs as a posted task on the main thread, which answers
// the call itself when the menu closes, so no blocking-pool thread waits on a person.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void ShowShellContextMenu(const framework::AppHandle& app, framework::InvokeRequest& request,
                          framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable ShellMenuCommands();

}  // namespace pinnacove::commands
