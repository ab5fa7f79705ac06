// Every event name the pages send or hear, in one place. Back-end events use
// the "pinnacove://" prefix; events that only travel between the pages use it
// too, or an area name and a colon ("launchpad:layout-reset"); the plug-ins'
// own channels keep their plug-in's scheme.

// Sent by the back end.
export const LAUNCHPAD_SHOWN_EVENT = "launchpad:shown";
export const WINDOW_PERSISTENT_CHANGED_EVENT = "pinnacove://window-persistent-changed";
export const SETTINGS_RETURNED_TO_MAIN_EVENT = "pinnacove://settings-returned-to-main";
export const NATIVE_FILE_DRAG_EVENT = "pinnacove://native-file-drag";
export const UPDATE_AVAILABLE_EVENT = "pinnacove://update-available";
export const UPDATER_PROGRESS_EVENT = "pinnacove://updater-progress";
export const AI_ORGANIZE_AGENT_EVENT = "ai-organize:agent-event";

// Sent by a page; the back end hears this one too (payload `{ language }`).
export const LANGUAGE_CHANGED_EVENT = "pinnacove://language-changed";

// Between the pages only.
export const LAUNCHPAD_LAYOUT_RESET_EVENT = "launchpad:layout-reset";
export const MAIN_WINDOW_APPEARANCE_SYNC_EVENT = "pinnacove://main-window-appearance-sync";
export const SHORTCUT_USAGE_CHANGED_EVENT = "pinnacove://shortcut-usage-changed";

// Dispatched on this page's own `window`, never sent through the back end.
export const THEME_MODE_SYNC_EVENT = "pinnacove:theme-mode-sync";

// The plug-ins' channels.
export const LOG_EVENT = "log://log";
export const STORE_CHANGE_EVENT = "store://change";
export const PAGE_NOTICE_EVENT = "__pinnacove://page-notice";
export const PAGE_COMMAND_EVENT = "__pinnacove://page-command";
