// The page-wide usage store and the hook that keeps a component's copy of the
// usage state current (change events from other windows, focus re-reads).

import { useCallback, useEffect, useRef, useState } from "react";
import { emit, getCurrentWindow, listen } from "../ipc";
import { SHORTCUT_USAGE_CHANGED_EVENT } from "../ipc/events";
import { errorText } from "../lib/errors";
import { storeFiles } from "./storeFiles";
import {
  SHORTCUT_USAGE_FILE,
  ShortcutUsageStore,
  defaultUsageState,
  normalizeUsageState,
  type ShortcutUsageState,
} from "./shortcutUsage";

export const shortcutUsageStore = new ShortcutUsageStore({
  getStore: () => storeFiles.get(SHORTCUT_USAGE_FILE),
  broadcast: (state) => emit(SHORTCUT_USAGE_CHANGED_EVENT, state),
  now: () => Date.now(),
});

export function loadShortcutUsage(): Promise<ShortcutUsageState> {
  return shortcutUsageStore.load();
}
export function recordShortcutLaunch(id: string): Promise<ShortcutUsageState> {
  return shortcutUsageStore.recordLaunch(id);
}
export function setShortcutUsageEnabled(enabled: boolean): Promise<ShortcutUsageState> {
  return shortcutUsageStore.setEnabled(enabled);
}
export function clearShortcutUsage(): Promise<ShortcutUsageState> {
  return shortcutUsageStore.clear();
}

export function useShortcutUsage() {
  const [state, setState] = useState<ShortcutUsageState>(defaultUsageState);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  // Loads can overlap (mount, focus, reload); only the newest may land.
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    setLoading(true);
    try {
      const next = await loadShortcutUsage();
      if (mine !== generation.current) return;
      setState(next);
      setLoadError(null);
    } catch (err) {
      console.error("Failed to load shortcut usage:", err);
      if (mine === generation.current) setLoadError(errorText(err));
    } finally {
      if (mine === generation.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void reload();
    let disposed = false;
    let unlisten: (() => void) | null = null;
    listen<unknown>(SHORTCUT_USAGE_CHANGED_EVENT, (e) => {
      generation.current++;
      setState(normalizeUsageState(e.payload));
    }).then(
      (fn) => {
        if (disposed) fn();
        else unlisten = fn;
      },
      (err: unknown) => console.error("Failed to listen for shortcut usage changes:", err),
    );
    const unfocus = getCurrentWindow().onFocusChanged((e) => {
      if (e.payload.focused) void reload();
    });
    return () => {
      disposed = true;
      unlisten?.();
      unfocus();
    };
  }, [reload]);

  const recordLaunch = useCallback(async (id: string) => {
    try {
      setState(await recordShortcutLaunch(id));
    } catch (err) {
      console.error("Failed to record shortcut launch:", err);
    }
  }, []);
  const setEnabled = useCallback(async (enabled: boolean) => {
    setState(await setShortcutUsageEnabled(enabled));
  }, []);
  const clear = useCallback(async () => {
    setState(await clearShortcutUsage());
  }, []);

  return { state, loading, loadError, reload, recordLaunch, setEnabled, clear };
}
