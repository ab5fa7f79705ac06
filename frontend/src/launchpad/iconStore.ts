// The launcher icon store: the one place in a page that holds the icon list
// and the view settings that shape the grid, and the one place that
// launches, hides and deletes icons. Components subscribe to a selection of
// its fields; code outside components reads and sets it directly.

import { useRef, useSyncExternalStore } from "react";
import { invoke } from "../ipc";
import { errorText } from "../lib/errors";
import { loadCustomNames, saveCustomNames, type CustomNames } from "../stores/customNames";
import { readSettings, writeSetting, type SettingValues } from "../stores/settings";
import type { IconListItem } from "../layout/types";

export type IconSize = SettingValues["iconSize"];
export type WindowMode = SettingValues["windowMode"];

export interface IconSizeMetrics {
  /** The image side asked of `get_icons`, and drawn. */
  imageSize: number;
  columnWidth: number;
  /** Tile height: the column width plus half the two-line title and its gap. */
  tileHeight: number;
  /** Used only to count how many rows fit. */
  layoutRowHeight: number;
}

export const ICON_SIZE_METRICS: Readonly<Record<IconSize, IconSizeMetrics>> = {
  large: { imageSize: 72, columnWidth: 100, tileHeight: 117, layoutRowHeight: 130 },
  medium: { imageSize: 48, columnWidth: 76, tileHeight: 93, layoutRowHeight: 112 },
  small: { imageSize: 32, columnWidth: 60, tileHeight: 77, layoutRowHeight: 96 },
};

export const WINDOW_SIZES: Readonly<Record<Exclude<WindowMode, "fullscreen">, { width: number; height: number }>> = {
  large: { width: 1600, height: 900 },
  medium: { width: 1280, height: 720 },
};

export const READ_ONLY_SHELL_VERBS = ["open", "opennew", "openas", "properties", "runas", "find", "copy", "cut"];

const VIEW_SETTING_KEYS = [
  "iconSize",
  "iconCornerRadius",
  "iconOpacity",
  "windowMode",
  "titleLineCount",
  "launchpadGridViewMode",
  "dockEnabled",
  "iconContextMenuMode",
] as const;

type ViewSettings = Pick<SettingValues, (typeof VIEW_SETTING_KEYS)[number]>;

export interface IconStoreState extends ViewSettings {
  icons: IconListItem[];
  loading: boolean;
  error: string | null;
  selectionMode: boolean;
  selectedIconKeys: string[];
  customNames: CustomNames;
  renameTriggerPath: string | null;
  editRequestedIcon: IconListItem | null;
}

export const INITIAL_ICON_STORE_STATE: Readonly<IconStoreState> = {
  icons: [],
  loading: false,
  error: null,
  iconSize: "medium",
  iconCornerRadius: 25,
  iconOpacity: 100,
  windowMode: "medium",
  titleLineCount: "two",
  launchpadGridViewMode: "paged",
  dockEnabled: true,
  iconContextMenuMode: "custom",
  selectionMode: false,
  selectedIconKeys: [],
  customNames: {},
  renameTriggerPath: null,
  editRequestedIcon: null,
};

type Listener = () => void;

/** A small observable container: replace-on-write state, change listeners. */
export class Observable<S extends object> {
  private state: S;
  private readonly listeners = new Set<Listener>();

  constructor(initial: S) {
    this.state = initial;
  }

  get = (): S => this.state;

  set = (patch: Partial<S> | ((state: S) => Partial<S>)): void => {
    const changes = typeof patch === "function" ? patch(this.state) : patch;
    const keys = Object.keys(changes) as Array<keyof S>;
    if (keys.every((key) => Object.is(changes[key], this.state[key]))) return;
    this.state = { ...this.state, ...changes };
    for (const listener of [...this.listeners]) listener();
  };

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}

const log = (what: string) => (err: unknown) => console.error(what, err);

const clamp = (value: number, low: number, high: number) => Math.round(Math.min(high, Math.max(low, value)));

function keysOfPresent(keys: readonly string[], icons: readonly IconListItem[]): string[] {
  const present = new Set(icons.map((icon) => icon.id));
  return keys.filter((key) => present.has(key));
}

export function isReadOnlyShellVerb(verb: string): boolean {
  return READ_ONLY_SHELL_VERBS.includes(verb.trim().toLowerCase());
}

export type IconStore = ReturnType<typeof createIconStore>;

export function createIconStore() {
  const store = new Observable<IconStoreState>({ ...INITIAL_ICON_STORE_STATE });
  const { get, set } = store;
  // Later answers win: an older icon list that arrives late is dropped.
  let fetchGeneration = 0;

  const persist = <K extends keyof ViewSettings>(key: K, value: SettingValues[K], what: string) => {
    writeSetting(key, value).catch(log(what));
  };

  const actions = {
    async fetchIcons(): Promise<void> {
      const generation = ++fetchGeneration;
      if (get().icons.length === 0) set({ loading: true, error: null });
      try {
        const icons = await invoke<IconListItem[]>("get_icons", { iconSize: ICON_SIZE_METRICS[get().iconSize].imageSize });
        if (generation !== fetchGeneration) return;
        const list = Array.isArray(icons) ? icons : [];
        // Read by scripts/bench-grid: the start of the way to the first painted page.
        performance.mark?.("launchpad:icons-loaded");
        set((s) => ({
          icons: list,
          loading: false,
          error: null,
          selectedIconKeys: keysOfPresent(s.selectedIconKeys, list),
        }));
      } catch (err) {
        if (generation !== fetchGeneration) return;
        set({ loading: false, error: errorText(err) });
      }
    },

    async launchApp(path: string): Promise<void> {
      try {
        await invoke<null>("toggle_window");
        await invoke<null>("launch_app", { path });
      } catch (err) {
        console.error("Failed to launch app:", err);
        await invoke<null>("activate_main_window").catch(() => {});
        throw err;
      }
    },

    setIconSize(iconSize: IconSize): void {
      set({ iconSize, selectionMode: false, selectedIconKeys: [] });
      persist("iconSize", iconSize, "Failed to persist icon size:");
      void actions.fetchIcons();
    },

    setIconCornerRadius(value: number): void {
      const iconCornerRadius = clamp(value, 0, 50);
      set({ iconCornerRadius });
      persist("iconCornerRadius", iconCornerRadius, "Failed to persist icon corner radius:");
    },

    setIconOpacity(value: number): void {
      const iconOpacity = clamp(value, 30, 100);
      set({ iconOpacity });
      persist("iconOpacity", iconOpacity, "Failed to persist icon opacity:");
    },

    setWindowMode(windowMode: WindowMode): void {
      set({ windowMode });
      persist("windowMode", windowMode, "Failed to persist window mode:");
      void actions.applyWindowMode(windowMode);
    },

    setTitleLineCount(titleLineCount: SettingValues["titleLineCount"]): void {
      set({ titleLineCount });
      persist("titleLineCount", titleLineCount, "Failed to persist title line count:");
    },

    setLaunchpadGridViewMode(launchpadGridViewMode: SettingValues["launchpadGridViewMode"]): void {
      set({ launchpadGridViewMode, selectionMode: false, selectedIconKeys: [] });
      persist("launchpadGridViewMode", launchpadGridViewMode, "Failed to persist launchpad grid view mode:");
    },

    setDockEnabled(dockEnabled: boolean): void {
      set({ dockEnabled });
      persist("dockEnabled", dockEnabled, "Failed to persist dock enabled state:");
    },

    setIconContextMenuMode(iconContextMenuMode: SettingValues["iconContextMenuMode"]): void {
      set({ iconContextMenuMode });
      persist("iconContextMenuMode", iconContextMenuMode, "Failed to persist icon context menu mode:");
    },

    async applyWindowMode(mode: WindowMode): Promise<void> {
      const args = mode === "fullscreen" ? { mode } : { mode, ...WINDOW_SIZES[mode] };
      await invoke<null>("set_window_mode", args).catch(log("Failed to set window mode:"));
    },

    /** Reads the view settings and the custom names; the caller logs a failure. */
    async hydrateSettings(): Promise<void> {
      const [values, customNames] = await Promise.all([readSettings(VIEW_SETTING_KEYS), loadCustomNames()]);
      const current = get();
      const changed: Partial<IconStoreState> = {};
      for (const key of VIEW_SETTING_KEYS) {
        if (values[key] !== current[key]) (changed as Record<string, unknown>)[key] = values[key];
      }
      set({ ...changed, customNames });
    },

    enterSelectionMode(key?: string): void {
      set((s) => {
        const selected = keysOfPresent(s.selectedIconKeys, s.icons);
        if (key !== undefined && s.icons.some((icon) => icon.id === key) && !selected.includes(key)) selected.push(key);
        return { selectionMode: true, selectedIconKeys: selected };
      });
    },

    toggleSelectIcon(key: string): void {
      const s = get();
      if (!s.selectionMode) return;
      const selected = keysOfPresent(s.selectedIconKeys, s.icons);
      const present = s.icons.some((icon) => icon.id === key);
      const next = !present ? selected : selected.includes(key) ? selected.filter((k) => k !== key) : [...selected, key];
      set({ selectedIconKeys: next });
    },

    setSelectedIconKeys(keys: readonly string[]): void {
      const s = get();
      if (!s.selectionMode) return;
      const next = [...new Set(keysOfPresent(keys, s.icons))];
      if (next.length === s.selectedIconKeys.length && next.every((key, i) => key === s.selectedIconKeys[i])) return;
      set({ selectedIconKeys: next });
    },

    unselectIcons(keys: readonly string[]): void {
      if (keys.length === 0) return;
      set((s) => ({ selectedIconKeys: s.selectedIconKeys.filter((key) => !keys.includes(key)) }));
    },

    clearSelection(): void {
      set({ selectionMode: false, selectedIconKeys: [] });
    },

    async hideIcon(icon: IconListItem): Promise<void> {
      await mutateOne("hide_icons", icon, "Failed to hide icon:");
    },

    async deleteIcon(icon: IconListItem): Promise<void> {
      await mutateOne("delete_icons", icon, "Failed to delete icon:");
    },

    async hideSelectedIcons(): Promise<void> {
      await mutateSelection("hide_icons", "Failed to hide icons:");
    },

    async deleteSelectedIcons(): Promise<void> {
      await mutateSelection("delete_icons", "Failed to delete icons:");
    },

    async showShellContextMenu(icon: IconListItem): Promise<void> {
      let verb: unknown;
      try {
        verb = await invoke<string | null>("show_shell_context_menu", { path: icon.path });
      } catch (err) {
        console.error("显示 Windows Shell 右键菜单失败：", err);
        return;
      }
      if (verb === null || verb === undefined) return;
      const text = typeof verb === "string" ? verb : "";
      if (text.trim().toLowerCase() === "rename") {
        set({ renameTriggerPath: icon.path });
        return;
      }
      if (text.trim() !== "" && isReadOnlyShellVerb(text)) return;
      await actions.fetchIcons();
    },

    async setCustomName(path: string, name: string): Promise<void> {
      const trimmed = name.trim();
      const next = { ...get().customNames };
      if (trimmed === "") delete next[path];
      else next[path] = trimmed;
      set({ customNames: next });
      await saveCustomNames(next).catch(log("Failed to persist custom names:"));
    },

    async clearCustomName(path: string): Promise<void> {
      const names = get().customNames;
      if (!(path in names)) return;
      const next = { ...names };
      delete next[path];
      set({ customNames: next });
      await saveCustomNames(next).catch(log("Failed to persist custom names:"));
    },

    requestIconEdit(icon: IconListItem): void {
      set({ editRequestedIcon: icon });
    },

    clearIconEditRequest(): void {
      set({ editRequestedIcon: null });
    },

    clearRenameTrigger(): void {
      set({ renameTriggerPath: null });
    },
  };

  async function mutateOne(command: "hide_icons" | "delete_icons", icon: IconListItem, what: string): Promise<void> {
    try {
      await invoke<unknown>(command, { targets: [{ id: icon.id }] });
    } catch (err) {
      console.error(what, err);
      return;
    }
    actions.unselectIcons([icon.id]);
    await actions.fetchIcons();
  }

  async function mutateSelection(command: "hide_icons" | "delete_icons", what: string): Promise<void> {
    const s = get();
    const targets = keysOfPresent(s.selectedIconKeys, s.icons).map((id) => ({ id }));
    if (targets.length === 0) return;
    try {
      await invoke<unknown>(command, { targets });
    } catch (err) {
      console.error(what, err);
      return;
    }
    actions.clearSelection();
    await actions.fetchIcons();
  }

  return { ...store, getState: get, setState: set, subscribe: store.subscribe, ...actions };
}

/** The page's one icon store. */
export const iconStore = createIconStore();

export type IconStoreApi = IconStoreState & Omit<IconStore, "get" | "set" | "getState" | "setState" | "subscribe">;

function shallowEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  return (
    ka.length === kb.length &&
    ka.every((k) => Object.is((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]))
  );
}

/**
 * Subscribes a component to a slice of the store; it re-renders when the
 * slice changes (compared shallowly, so a selector may build an object).
 */
export function useIconStore<T>(selector: (state: IconStoreState) => T, store: IconStore = iconStore): T {
  const cache = useRef<{ state: IconStoreState; value: T } | null>(null);
  const snapshot = () => {
    const state = store.getState();
    const last = cache.current;
    if (last !== null && last.state === state) return last.value;
    const value = selector(state);
    if (last !== null && shallowEqual(last.value, value)) {
      cache.current = { state, value: last.value };
      return last.value;
    }
    cache.current = { state, value };
    return value;
  };
  return useSyncExternalStore(store.subscribe, snapshot, snapshot);
}
