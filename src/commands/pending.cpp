#include "commands/pending.h"

namespace pinnacove::commands {

CommandTable PendingCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"launch_app", CommandKind::kAsync, nullptr},
        {"show_shell_context_menu", CommandKind::kAsync, nullptr},
        {"create_new_file", CommandKind::kSync, nullptr},
        {"start_search_runtime", CommandKind::kAsync, nullptr},
        {"get_search_runtime_status", CommandKind::kSync, nullptr},
        {"search_files", CommandKind::kAsync, nullptr},
        {"get_complete_search_snapshot", CommandKind::kAsync, nullptr},
        {"get_search_result_icons", CommandKind::kAsync, nullptr},
        {"get_search_preview", CommandKind::kAsync, nullptr},
        {"record_search_result_run", CommandKind::kAsync, nullptr},
        {"fetch_wallpaper_feed", CommandKind::kAsync, nullptr},
        {"fetch_wallpaper_image", CommandKind::kAsync, nullptr},
        {"save_background_original", CommandKind::kAsync, nullptr},
        {"load_background_original", CommandKind::kAsync, nullptr},
        {"clear_background_original", CommandKind::kAsync, nullptr},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
