#include "commands/pending.h"

namespace pinnacove::commands {

CommandTable PendingCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"show_shell_context_menu", CommandKind::kAsync, nullptr},
        {"create_new_file", CommandKind::kSync, nullptr},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
