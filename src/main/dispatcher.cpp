#include "main/dispatcher.h"

#include <string_view>

#include "commands/ai.h"
#include "commands/icon.h"
#include "commands/icon_preview.h"
#include "commands/layout.h"
#include "commands/shortcut.h"
#include "commands/startup.h"
#include "commands/window.h"

namespace pinnacove::program {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

// Every program command by name length. A name whose body is not built yet answers "not
// handled", so the framework fails the call with "Command <name> not found" as for any
// unknown name.
bool DispatchCommand(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const std::string_view name = request.command;
    // A length check first, then whole-name comparisons among the names of that length:
    // no allocation, no table, no trimming, no case folding.
    if (name.size() < 7 || name.size() > 37) return false;
    switch (name.size()) {
        case 7:
            if (name == "ai_chat") return false;  // not built yet
            return false;
        case 9:
            if (name == "get_icons") return commands::GetIcons(app, request, responder), true;
            if (name == "ai_cancel") return commands::AiCancel(app, request, responder), true;
            return false;
        case 10:
            if (name == "hide_icons") return commands::HideIcons(app, request, responder), true;
            if (name == "launch_app") return false;  // not built yet
            return false;
        case 12:
            if (name == "unhide_icons") return commands::UnhideIcons(app, request, responder), true;
            if (name == "delete_icons") return commands::DeleteIcons(app, request, responder), true;
            if (name == "search_files") return false;  // not built yet
            return false;
        case 13:
            if (name == "toggle_window") return commands::ToggleWindow(app, request, responder), true;
            return false;
        case 15:
            if (name == "activate_window") return commands::ActivateWindow(app, request, responder), true;
            if (name == "set_window_mode") return commands::SetWindowMode(app, request, responder), true;
            if (name == "create_new_file") return false;  // not built yet
            return false;
        case 17:
            if (name == "create_icon_entry") return commands::CreateIconEntry(app, request, responder), true;
            if (name == "update_icon_entry") return commands::UpdateIconEntry(app, request, responder), true;
            if (name == "ai_classify_icons") return false;  // not built yet
            return false;
        case 18:
            if (name == "apply_window_style") return commands::ApplyWindowStyle(app, request, responder), true;
            if (name == "get_layout_payload") return commands::GetLayoutPayload(app, request, responder), true;
            if (name == "set_layout_payload") return commands::SetLayoutPayload(app, request, responder), true;
            if (name == "import_app_entries") return commands::ImportAppEntries(app, request, responder), true;
            if (name == "scan_invalid_icons") return commands::ScanInvalidIcons(app, request, responder), true;
            if (name == "get_search_preview") return false;  // not built yet
            if (name == "install_app_update") return false;  // not built yet
            return false;
        case 19:
            if (name == "get_layout_payloads") return commands::GetLayoutPayloads(app, request, responder), true;
            if (name == "set_layout_payloads") return commands::SetLayoutPayloads(app, request, responder), true;
            if (name == "scan_installed_apps") return false;  // not built yet
            if (name == "optimize_icon_image") return false;  // not built yet
            return false;
        case 20:
            if (name == "activate_main_window") return commands::ActivateMainWindow(app, request, responder), true;
            if (name == "get_icon_edit_source") return commands::GetIconEditSource(app, request, responder), true;
            if (name == "import_dropped_paths") return commands::ImportDroppedPaths(app, request, responder), true;
            if (name == "get_launcher_catalog") return false;  // not built yet
            if (name == "start_search_runtime") return false;  // not built yet
            if (name == "extract_website_icon") return false;  // not built yet
            if (name == "fetch_wallpaper_feed") return false;  // not built yet
            if (name == "check_for_app_update") return false;  // not built yet
            return false;
        case 21:
            if (name == "close_settings_window") return commands::CloseSettingsWindow(app, request, responder), true;
            if (name == "open_wallpaper_viewer") return commands::OpenWallpaperViewer(app, request, responder), true;
            if (name == "get_drag_preview_icon") return commands::GetDragPreviewIcon(app, request, responder), true;
            if (name == "fetch_wallpaper_image") return false;  // not built yet
            return false;
        case 22:
            if (name == "create_settings_window") return commands::CreateSettingsWindow(app, request, responder), true;
            if (name == "get_icon_manager_items") return commands::GetIconManagerItems(app, request, responder), true;
            if (name == "get_custom_icon_source") return commands::GetCustomIconSource(app, request, responder), true;
            if (name == "check_persisted_update") return false;  // not built yet
            return false;
        case 23:
            if (name == "show_shell_context_menu") return false;  // not built yet
            if (name == "get_search_result_icons") return false;  // not built yet
            if (name == "ai_organize_icons_agent") return false;  // not built yet
            return false;
        case 24:
            if (name == "notify_main_window_ready") return commands::NotifyMainWindowReady(app, request, responder), true;
            if (name == "activate_settings_window") return commands::ActivateSettingsWindow(app, request, responder), true;
            if (name == "record_search_result_run") return false;  // not built yet
            if (name == "save_background_original") return false;  // not built yet
            if (name == "load_background_original") return false;  // not built yet
            if (name == "ai_organize_record_apply") return false;  // not built yet
            return false;
        case 25:
            if (name == "update_launchpad_shortcut") return commands::UpdateLaunchpadShortcut(app, request, responder), true;
            if (name == "get_search_runtime_status") return false;  // not built yet
            if (name == "clear_background_original") return false;  // not built yet
            return false;
        case 27:
            if (name == "get_builtin_icon_categories") return commands::GetBuiltinIconCategories(app, request, responder), true;
            return false;
        case 28:
            if (name == "sync_window_persistent_state") return commands::SyncWindowPersistentState(app, request, responder), true;
            if (name == "get_default_launcher_folders") return false;  // not built yet
            if (name == "get_complete_search_snapshot") return false;  // not built yet
            return false;
        case 29:
            if (name == "get_launch_on_startup_enabled") return commands::GetLaunchOnStartupEnabled(app, request, responder), true;
            return false;
        case 32:
            if (name == "update_launch_on_startup_enabled") return commands::UpdateLaunchOnStartupEnabled(app, request, responder), true;
            if (name == "get_updater_configuration_status") return false;  // not built yet
            return false;
        case 37:
            if (name == "get_main_window_always_on_top_enabled") return commands::GetMainWindowAlwaysOnTopEnabled(app, request, responder), true;
            if (name == "set_main_window_always_on_top_enabled") return commands::SetMainWindowAlwaysOnTopEnabled(app, request, responder), true;
            return false;
        default:
            return false;
    }
}

}  // namespace pinnacove::program
