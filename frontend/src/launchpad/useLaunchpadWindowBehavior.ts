// The launchpad window's life: the start-up order (readiness is reported
// last, because the back end shows the window only after it), the re-sync
// when focus returns or the layout was reset elsewhere, the grace after
// focus during which a background click does not hide the window, and the
// window buttons.

import { useCallback, useEffect, useRef, useState } from "react";
import { getCurrentWindow, invoke, listen, type UnlistenFn } from "../ipc";
import {
  LAUNCHPAD_LAYOUT_RESET_EVENT,
  LAUNCHPAD_SHOWN_EVENT,
  MAIN_WINDOW_APPEARANCE_SYNC_EVENT,
  SETTINGS_RETURNED_TO_MAIN_EVENT,
  WINDOW_PERSISTENT_CHANGED_EVENT,
} from "../ipc/events";
import { applyWindowStyle } from "../appearance/appearance";
import { readSetting } from "../stores/settings";
import { iconStore } from "./iconStore";
import { openSettingsWindow } from "./settingsWindow";
import { iconValuesOf, reapplyAppearance } from "./launchpadSettings";

export const BACKGROUND_CLOSE_GRACE_MS = 350;
export { SETTINGS_DISPOSAL_CHECKS, SETTINGS_DISPOSAL_INTERVAL_MS } from "./settingsWindow";

/** Two animation frames, or 50 ms when frames are not delivered (hidden window). */
export function settleFrames(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 50);
    if (typeof requestAnimationFrame !== "function") return;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}

function subscribe(pending: Promise<UnlistenFn>, what: string): () => void {
  let unlisten: UnlistenFn | null = null;
  let gone = false;
  pending.then(
    (fn) => {
      if (gone) fn();
      else unlisten = fn;
    },
    (err: unknown) => console.error(`Failed to listen for ${what}:`, err),
  );
  return () => {
    gone = true;
    unlisten?.();
  };
}


export interface WindowBehaviorOptions {
  searchInputRef: React.RefObject<HTMLInputElement | null>;
  surfaceRef: React.RefObject<HTMLElement | null>;
  setLayoutResetToken: React.Dispatch<React.SetStateAction<number>>;
  onNewIconsImported: (keys: string[]) => void;
  onSettingsError: (err: unknown) => void;
  /** Runs at the end of every re-sync: what else the page reads from stored state. */
  onResynced?: () => Promise<void>;
}

export function useLaunchpadWindowBehavior(options: WindowBehaviorOptions) {
  const opts = useRef(options);
  opts.current = options;
  const [windowPersistentEnabled, setWindowPersistent] = useState(true);
  const [mainWindowAlwaysOnTopEnabled, setAlwaysOnTop] = useState(false);
  const closeDeadline = useRef(0);
  const skipNextGrace = useRef(false);

  const readWindowFlags = useCallback(async () => {
    setWindowPersistent(await readSetting("windowPersistent"));
    setAlwaysOnTop(Boolean(await invoke<boolean>("get_main_window_always_on_top_enabled")));
  }, []);

  // One chain: a focus that arrives while a re-sync runs queues behind it.
  const chain = useRef<Promise<void>>(Promise.resolve());
  const resync = useCallback(() => {
    chain.current = chain.current.then(async () => {
      try {
        iconStore.clearSelection();
        await iconStore.hydrateSettings();
        await iconStore.fetchIcons();
        await readWindowFlags();
        await reapplyAppearance();
        await opts.current.onResynced?.();
      } catch (err) {
        console.error("Failed to sync launchpad state:", err);
      }
    });
    return chain.current;
  }, [readWindowFlags]);

  useEffect(() => {
    void (async () => {
      try {
        await iconStore.hydrateSettings();
        await iconStore.applyWindowMode(iconStore.getState().windowMode);
        await settleFrames();
        await iconStore.fetchIcons();
        await readWindowFlags();
        await reapplyAppearance();
      } catch (err) {
        console.error("Failed to initialize launchpad settings:", err);
      }
      try {
        await invoke<null>("notify_main_window_ready");
      } catch (err) {
        console.error("Failed to notify launchpad readiness:", err);
      }
    })();
  }, [readWindowFlags]);

  useEffect(() => {
    const stops = [
      subscribe(
        listen<unknown>(MAIN_WINDOW_APPEARANCE_SYNC_EVENT, (e) => {
          const values = iconValuesOf(e.payload);
          if (Object.keys(values).length > 0) iconStore.setState(values);
          reapplyAppearance().catch((err: unknown) => console.error("Failed to apply launchpad appearance:", err));
        }),
        "appearance changes",
      ),
      subscribe(
        listen<{ placeNewIcons?: unknown } | null>(LAUNCHPAD_LAYOUT_RESET_EVENT, (e) => {
          const before = new Set(iconStore.getState().icons.map((icon) => icon.id));
          opts.current.setLayoutResetToken((n) => n + 1);
          void resync().then(() => {
            if (e.payload?.placeNewIcons !== true) return;
            const fresh = [...new Set(iconStore.getState().icons.map((icon) => icon.id))].filter((id) => !before.has(id));
            if (fresh.length > 0) opts.current.onNewIconsImported(fresh);
          });
        }),
        "layout resets",
      ),
      subscribe(
        listen<{ enabled?: unknown }>(WINDOW_PERSISTENT_CHANGED_EVENT, (e) => {
          const enabled = e.payload?.enabled;
          if (typeof enabled !== "boolean") return;
          setWindowPersistent(enabled);
          applyWindowStyle();
          if (!enabled) skipNextGrace.current = true;
        }),
        "window persistence changes",
      ),
      subscribe(
        listen<unknown>(SETTINGS_RETURNED_TO_MAIN_EVENT, () => {
          skipNextGrace.current = true;
          closeDeadline.current = 0;
        }),
        "the settings window's return",
      ),
      subscribe(
        listen<unknown>(LAUNCHPAD_SHOWN_EVENT, () => {
          void (async () => {
            try {
              const target = await readSetting("launchpadOpenFocusTarget");
              requestAnimationFrame(() => {
                if (target === "search") opts.current.searchInputRef.current?.focus({ preventScroll: true });
                else {
                  (document.activeElement as HTMLElement | null)?.blur?.();
                  opts.current.surfaceRef.current?.focus({ preventScroll: true });
                }
              });
            } catch (err) {
              console.error("Failed to apply launchpad open focus target:", err);
            }
          })();
        }),
        "launchpad shown",
      ),
    ];
    const unfocus = getCurrentWindow().onFocusChanged((e) => {
      if (!e.payload.focused) return;
      if (skipNextGrace.current) {
        skipNextGrace.current = false;
        closeDeadline.current = 0;
      } else {
        closeDeadline.current = performance.now() + BACKGROUND_CLOSE_GRACE_MS;
      }
      void resync();
    });
    return () => {
      for (const stop of stops) stop();
      unfocus();
    };
  }, [resync]);

  const isBackgroundCloseSuppressed = useCallback(() => performance.now() < closeDeadline.current, []);

  const requestCloseLaunchpad = useCallback(() => {
    invoke<null>("toggle_window").catch((err: unknown) => console.error("Failed to hide launchpad window:", err));
  }, []);

  const handleMinimizeWindow = useCallback(() => {
    getCurrentWindow()
      .minimize()
      .catch((err: unknown) => console.error("Failed to minimize launchpad window:", err));
  }, []);

  const handleToggleAlwaysOnTop = useCallback(() => {
    invoke<boolean>("set_main_window_always_on_top_enabled", { enabled: !mainWindowAlwaysOnTopEnabled }).then(
      (value) => setAlwaysOnTop(Boolean(value)),
      (err: unknown) => console.error("Failed to update launchpad always-on-top state:", err),
    );
  }, [mainWindowAlwaysOnTopEnabled]);

  const handleWindowTopDragStart = useCallback((event: React.PointerEvent) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (event.target.closest('button, a, input, textarea, select, [role="button"], [data-no-window-drag="true"]')) return;
    event.stopPropagation();
    getCurrentWindow()
      .startDragging()
      .catch((err: unknown) => console.error("Failed to start dragging launchpad window:", err));
  }, []);

  /** Replaces an open settings window: it is destroyed and awaited before the new one. */
  const openSettings = useCallback(async () => {
    try {
      await openSettingsWindow(null);
    } catch (err) {
      console.error("Failed to open settings window:", err);
      opts.current.onSettingsError(err);
    }
  }, []);

  return {
    handleMinimizeWindow,
    handleToggleAlwaysOnTop,
    handleWindowTopDragStart,
    isBackgroundCloseSuppressed,
    mainWindowAlwaysOnTopEnabled,
    openSettings,
    requestCloseLaunchpad,
    windowPersistentEnabled,
  };
}
