#pragma once
// The program's command dispatcher: matches a call's name against the program's commands (the
// areas' command tables joined), runs the body, which reads the arguments and answers the call
// exactly once. Names it does not know, and names whose body is not built yet, are left
// unanswered (returns false) so the framework can reject them. Main thread.
#include <vector>

#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::program {

bool DispatchCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder);

// Every command the program knows, built or not, in table order.
const std::vector<commands::CommandEntry>& ProgramCommands();

}  // namespace pinnacove::program
