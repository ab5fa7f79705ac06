#pragma once
// The update commands: `check_persisted_update` and `get_updater_configuration_status`
// (synchronous), `check_for_app_update` and `install_app_update` (tasks of the runtime, with
// the pending-update state object).
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

CommandTable UpdaterCommands();

}  // namespace pinnacove::commands
