#include "config/manifests.h"

namespace pinnacove::config {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::span<const std::string_view> kCoreCommands{};
constexpr std::string_view kCoreDefaults[] = {
    "core:path:default"sv,      "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv,   "core:app:default"sv,   "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv,  "core:tray:default"sv};
constexpr std::string_view kCoreAppCommands[] = {"app_hide"sv,
                                                 "app_show"sv,
                                                 "bundle_type"sv,
                                                 "default_window_icon"sv,
                                                 "fetch_data_store_identifiers"sv,
                                                 "identifier"sv,
                                                 "name"sv,
                                                 "register_listener"sv,
                                                 "remove_data_store"sv,
                                                 "remove_listener"sv,
                                                 "set_app_theme"sv,
                                                 "set_dock_visibility"sv,
                                                 "version"sv,
                                                 "framework_version"sv};
constexpr std::string_view kCoreAppDefaults[] = {"allow-version"sv,           "allow-name"sv,
                                                 "allow-framework-version"sv, "allow-identifier"sv,
                                                 "allow-bundle-type"sv,       "allow-register-listener"sv,
                                                 "allow-remove-listener"sv};
constexpr std::string_view kCoreEventCommands[] = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
constexpr std::string_view kCoreEventDefaults[] = {"allow-listen"sv, "allow-unlisten"sv, "allow-emit"sv,
                                                   "allow-emit-to"sv};
constexpr std::string_view kCoreImageCommands[] = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
constexpr std::string_view kCoreImageDefaults[] = {"allow-new"sv, "allow-from-bytes"sv, "allow-from-path"sv,
                                                   "allow-rgba"sv, "allow-size"sv};
constexpr std::string_view kCoreMenuCommands[] = {"append"sv,
                                                  "create_default"sv,
                                                  "get"sv,
                                                  "insert"sv,
                                                  "is_checked"sv,
                                                  "is_enabled"sv,
                                                  "items"sv,
                                                  "new"sv,
                                                  "popup"sv,
                                                  "prepend"sv,
                                                  "remove"sv,
                                                  "remove_at"sv,
                                                  "set_accelerator"sv,
                                                  "set_as_app_menu"sv,
                                                  "set_as_help_menu_for_nsapp"sv,
                                                  "set_as_window_menu"sv,
                                                  "set_as_windows_menu_for_nsapp"sv,
                                                  "set_checked"sv,
                                                  "set_enabled"sv,
                                                  "set_icon"sv,
                                                  "set_text"sv,
                                                  "text"sv};
constexpr std::string_view kCoreMenuDefaults[] = {"allow-append"sv,
                                                  "allow-create-default"sv,
                                                  "allow-get"sv,
                                                  "allow-insert"sv,
                                                  "allow-is-checked"sv,
                                                  "allow-is-enabled"sv,
                                                  "allow-items"sv,
                                                  "allow-new"sv,
                                                  "allow-popup"sv,
                                                  "allow-prepend"sv,
                                                  "allow-remove"sv,
                                                  "allow-remove-at"sv,
                                                  "allow-set-accelerator"sv,
                                                  "allow-set-as-app-menu"sv,
                                                  "allow-set-as-help-menu-for-nsapp"sv,
                                                  "allow-set-as-window-menu"sv,
                                                  "allow-set-as-windows-menu-for-nsapp"sv,
                                                  "allow-set-checked"sv,
                                                  "allow-set-enabled"sv,
                                                  "allow-set-icon"sv,
                                                  "allow-set-text"sv,
                                                  "allow-text"sv};
constexpr std::string_view kCorePathCommands[] = {"basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
                                                  "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv};
constexpr std::string_view kCorePathDefaults[] = {
    "allow-basename"sv, "allow-dirname"sv,   "allow-extname"sv, "allow-is-absolute"sv,
    "allow-join"sv,     "allow-normalize"sv, "allow-resolve"sv, "allow-resolve-directory"sv};
constexpr std::string_view kCoreResourcesCommands[] = {"close"sv};
constexpr std::string_view kCoreResourcesDefaults[] = {"allow-close"sv};
constexpr std::string_view kCoreTrayCommands[] = {"get_by_id"sv,
                                                  "new"sv,
                                                  "remove_by_id"sv,
                                                  "set_icon"sv,
                                                  "set_icon_as_template"sv,
                                                  "set_menu"sv,
                                                  "set_show_menu_on_left_click"sv,
                                                  "set_temp_dir_path"sv,
                                                  "set_title"sv,
                                                  "set_tooltip"sv,
                                                  "set_visible"sv};
constexpr std::string_view kCoreTrayDefaults[] = {"allow-get-by-id"sv,
                                                  "allow-new"sv,
                                                  "allow-remove-by-id"sv,
                                                  "allow-set-icon"sv,
                                                  "allow-set-icon-as-template"sv,
                                                  "allow-set-menu"sv,
                                                  "allow-set-show-menu-on-left-click"sv,
                                                  "allow-set-temp-dir-path"sv,
                                                  "allow-set-title"sv,
                                                  "allow-set-tooltip"sv,
                                                  "allow-set-visible"sv};
constexpr std::string_view kCoreWebviewCommands[] = {"clear_all_browsing_data"sv,
                                                     "create_webview"sv,
                                                     "create_webview_window"sv,
                                                     "get_all_webviews"sv,
                                                     "internal_toggle_devtools"sv,
                                                     "print"sv,
                                                     "reparent"sv,
                                                     "set_webview_auto_resize"sv,
                                                     "set_webview_background_color"sv,
                                                     "set_webview_focus"sv,
                                                     "set_webview_position"sv,
                                                     "set_webview_size"sv,
                                                     "set_webview_zoom"sv,
                                                     "webview_close"sv,
                                                     "webview_hide"sv,
                                                     "webview_position"sv,
                                                     "webview_show"sv,
                                                     "webview_size"sv};
constexpr std::string_view kCoreWebviewDefaults[] = {"allow-get-all-webviews"sv, "allow-webview-position"sv,
                                                     "allow-webview-size"sv, "allow-internal-toggle-devtools"sv};
constexpr std::string_view kCoreWindowCommands[] = {"available_monitors"sv,
                                                    "center"sv,
                                                    "close"sv,
                                                    "create"sv,
                                                    "current_monitor"sv,
                                                    "cursor_position"sv,
                                                    "destroy"sv,
                                                    "get_all_windows"sv,
                                                    "hide"sv,
                                                    "inner_position"sv,
                                                    "inner_size"sv,
                                                    "internal_toggle_maximize"sv,
                                                    "is_always_on_top"sv,
                                                    "is_closable"sv,
                                                    "is_decorated"sv,
                                                    "is_enabled"sv,
                                                    "is_focused"sv,
                                                    "is_fullscreen"sv,
                                                    "is_maximizable"sv,
                                                    "is_maximized"sv,
                                                    "is_minimizable"sv,
                                                    "is_minimized"sv,
                                                    "is_resizable"sv,
                                                    "is_visible"sv,
                                                    "maximize"sv,
                                                    "minimize"sv,
                                                    "monitor_from_point"sv,
                                                    "outer_position"sv,
                                                    "outer_size"sv,
                                                    "primary_monitor"sv,
                                                    "request_user_attention"sv,
                                                    "scale_factor"sv,
                                                    "set_always_on_bottom"sv,
                                                    "set_always_on_top"sv,
                                                    "set_background_color"sv,
                                                    "set_badge_count"sv,
                                                    "set_badge_label"sv,
                                                    "set_closable"sv,
                                                    "set_content_protected"sv,
                                                    "set_cursor_grab"sv,
                                                    "set_cursor_icon"sv,
                                                    "set_cursor_position"sv,
                                                    "set_cursor_visible"sv,
                                                    "set_decorations"sv,
                                                    "set_effects"sv,
                                                    "set_enabled"sv,
                                                    "set_focus"sv,
                                                    "set_focusable"sv,
                                                    "set_fullscreen"sv,
                                                    "set_icon"sv,
                                                    "set_ignore_cursor_events"sv,
                                                    "set_max_size"sv,
                                                    "set_maximizable"sv,
                                                    "set_min_size"sv,
                                                    "set_minimizable"sv,
                                                    "set_overlay_icon"sv,
                                                    "set_position"sv,
                                                    "set_progress_bar"sv,
                                                    "set_resizable"sv,
                                                    "set_shadow"sv,
                                                    "set_simple_fullscreen"sv,
                                                    "set_size"sv,
                                                    "set_size_constraints"sv,
                                                    "set_skip_taskbar"sv,
                                                    "set_theme"sv,
                                                    "set_title"sv,
                                                    "set_title_bar_style"sv,
                                                    "set_visible_on_all_workspaces"sv,
                                                    "show"sv,
                                                    "start_dragging"sv,
                                                    "start_resize_dragging"sv,
                                                    "theme"sv,
                                                    "title"sv,
                                                    "toggle_maximize"sv,
                                                    "unmaximize"sv,
                                                    "unminimize"sv};
constexpr std::string_view kCoreWindowDefaults[] = {"allow-get-all-windows"sv,    "allow-scale-factor"sv,
                                                    "allow-inner-position"sv,     "allow-outer-position"sv,
                                                    "allow-inner-size"sv,         "allow-outer-size"sv,
                                                    "allow-is-fullscreen"sv,      "allow-is-minimized"sv,
                                                    "allow-is-maximized"sv,       "allow-is-focused"sv,
                                                    "allow-is-decorated"sv,       "allow-is-resizable"sv,
                                                    "allow-is-maximizable"sv,     "allow-is-minimizable"sv,
                                                    "allow-is-closable"sv,        "allow-is-visible"sv,
                                                    "allow-is-enabled"sv,         "allow-title"sv,
                                                    "allow-current-monitor"sv,    "allow-primary-monitor"sv,
                                                    "allow-monitor-from-point"sv, "allow-available-monitors"sv,
                                                    "allow-cursor-position"sv,    "allow-theme"sv,
                                                    "allow-is-always-on-top"sv,   "allow-internal-toggle-maximize"sv};
constexpr std::string_view kDialogCommands[] = {"ask"sv, "confirm"sv, "message"sv, "open"sv, "save"sv};
constexpr std::string_view kDialogDefaults[] = {"allow-ask"sv, "allow-confirm"sv, "allow-message"sv, "allow-save"sv,
                                                "allow-open"sv};
constexpr std::string_view kGlobalShortcutCommands[] = {"is_registered"sv, "register"sv, "register_all"sv,
                                                        "unregister"sv, "unregister_all"sv};
constexpr std::span<const std::string_view> kGlobalShortcutDefaults{};
constexpr std::string_view kLogCommands[] = {"log"sv};
constexpr std::string_view kLogDefaults[] = {"allow-log"sv};
constexpr std::string_view kOpenerCommands[] = {"open_path"sv, "open_url"sv, "reveal_item_in_dir"sv};
constexpr std::string_view kOpenerDefaults[] = {"allow-open-url"sv, "allow-reveal-item-in-dir"sv,
                                                "allow-default-urls"sv};
constexpr std::string_view kShellCommands[] = {"execute"sv, "kill"sv, "open"sv, "spawn"sv, "stdin_write"sv};
constexpr std::string_view kShellDefaults[] = {"allow-open"sv};
constexpr std::string_view kStoreCommands[] = {"clear"sv, "delete"sv, "entries"sv, "get"sv,   "get_store"sv,
                                               "has"sv,   "keys"sv,   "length"sv,  "load"sv,  "reload"sv,
                                               "reset"sv, "save"sv,   "set"sv,     "values"sv};
constexpr std::string_view kStoreDefaults[] = {
    "allow-load"sv,    "allow-get-store"sv, "allow-set"sv,    "allow-get"sv,  "allow-has"sv,
    "allow-delete"sv,  "allow-clear"sv,     "allow-reset"sv,  "allow-keys"sv, "allow-values"sv,
    "allow-entries"sv, "allow-length"sv,    "allow-reload"sv, "allow-save"sv};
constexpr std::string_view kUpdaterCommands[] = {"check"sv, "download"sv, "download_and_install"sv, "install"sv};
constexpr std::string_view kUpdaterDefaults[] = {"allow-check"sv, "allow-download"sv, "allow-install"sv,
                                                 "allow-download-and-install"sv};

constexpr std::string_view kOpenerUrlPatterns[] = {"mailto:*"sv, "tel:*"sv, "http://*"sv, "https://*"sv};

const PluginManifest kManifests[] = {
    {"core", kCoreCommands, kCoreDefaults},
    {"core:app", kCoreAppCommands, kCoreAppDefaults},
    {"core:event", kCoreEventCommands, kCoreEventDefaults},
    {"core:image", kCoreImageCommands, kCoreImageDefaults},
    {"core:menu", kCoreMenuCommands, kCoreMenuDefaults},
    {"core:path", kCorePathCommands, kCorePathDefaults},
    {"core:resources", kCoreResourcesCommands, kCoreResourcesDefaults},
    {"core:tray", kCoreTrayCommands, kCoreTrayDefaults},
    {"core:webview", kCoreWebviewCommands, kCoreWebviewDefaults},
    {"core:window", kCoreWindowCommands, kCoreWindowDefaults},
    {"dialog", kDialogCommands, kDialogDefaults},
    {"global-shortcut", kGlobalShortcutCommands, kGlobalShortcutDefaults},
    {"log", kLogCommands, kLogDefaults},
    {"opener", kOpenerCommands, kOpenerDefaults},
    {"shell", kShellCommands, kShellDefaults},
    {"store", kStoreCommands, kStoreDefaults},
    {"updater", kUpdaterCommands, kUpdaterDefaults},
};

}  // namespace

std::span<const PluginManifest> PluginManifests() noexcept {
    return kManifests;
}
std::span<const std::string_view> OpenerDefaultUrlPatterns() noexcept {
    return kOpenerUrlPatterns;
}

}  // namespace pinnacove::config
