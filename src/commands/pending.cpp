#include "commands/pending.h"

namespace pinnacove::commands {

CommandTable PendingCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"start_search_runtime", CommandKind::kAsync, nullptr},
        {"get_search_runtime_status", CommandKind::kSync, nullptr},
        {"search_files", CommandKind::kAsync, nullptr},
        {"get_complete_search_snapshot", CommandKind::kAsync, nullptr},
        {"get_search_result_icons", CommandKind::kAsync, nullptr},
        {"get_search_preview", CommandKind::kAsync, nullptr},
        {"record_search_result_run", CommandKind::kAsync, nullptr},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
