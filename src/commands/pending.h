#pragma once
// Commands whose subsystems are not built yet: the shell integration, search, website images
// and updates. Each moves to its own area's table when its body lands.
#include "commands/command_table.h"

namespace pinnacove::commands {

CommandTable PendingCommands();

}  // namespace pinnacove::commands
