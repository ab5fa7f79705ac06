// The launchpad window's page. It follows the settings the other windows
// change: the language (through the i18n provider), the appearance notices
// of the settings window, layout resets, and a re-read whenever the window
// regains focus. It reports readiness last, because the back end shows the
// window only after that notice.

import { useCallback, useEffect, useRef, useState } from "react";
import { useI18n } from "../i18n";
import { getCurrentWindow, invoke, listen, type UnlistenFn } from "../ipc";
import {
  LAUNCHPAD_LAYOUT_RESET_EVENT,
  MAIN_WINDOW_APPEARANCE_SYNC_EVENT,
  WINDOW_PERSISTENT_CHANGED_EVENT,
} from "../ipc/events";
import { errorText } from "../lib/errors";
import {
  applyIconVariables,
  iconValuesOf,
  readLaunchpadSettings,
  reapplyAppearance,
  type LaunchpadSettings,
} from "./launchpadSettings";
import { LAYOUT_KEY } from "./layout/layoutPayload";

type LayoutState =
  | { kind: "loading" }
  | { kind: "loaded"; payload: string | null }
  | { kind: "failed"; error: string };

export function layoutStatusText(payload: string | null): string {
  if (payload === null) return "no stored layout";
  // Byte count as stored by the back end, i.e. of the UTF-8 encoding.
  return `stored layout: ${new TextEncoder().encode(payload).length} bytes`;
}

/** Two animation frames, or 50 ms when frames are not delivered (hidden window). */
function settleFrames(): Promise<void> {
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

export function LaunchpadPage() {
  const { t } = useI18n();
  const [layout, setLayout] = useState<LayoutState>({ kind: "loading" });
  const [layoutResetToken, setLayoutResetToken] = useState(0);
  const [settings, setSettings] = useState<LaunchpadSettings | null>(null);
  const mounted = useRef(true);

  const hydrate = useCallback(async () => {
    const next = await readLaunchpadSettings();
    if (!mounted.current) return next;
    setSettings(next);
    applyIconVariables(next.iconCornerRadius, next.iconOpacity);
    return next;
  }, []);

  // One re-sync at a time: a focus that arrives while one runs queues behind it.
  const resyncChain = useRef<Promise<void>>(Promise.resolve());
  const resync = useCallback(() => {
    resyncChain.current = resyncChain.current.then(async () => {
      try {
        await hydrate();
        await reapplyAppearance();
      } catch (err) {
        console.error("Failed to sync launchpad state:", err);
      }
    });
    return resyncChain.current;
  }, [hydrate]);

  useEffect(() => {
    mounted.current = true;
    void (async () => {
      try {
        const initial = await hydrate();
        await invoke<null>("set_window_mode", { mode: initial.windowMode }).catch((err: unknown) =>
          console.error("Failed to apply window mode:", err),
        );
        await settleFrames();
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
    return () => {
      mounted.current = false;
    };
  }, [hydrate]);

  useEffect(() => {
    const stops = [
      subscribe(
        listen<unknown>(MAIN_WINDOW_APPEARANCE_SYNC_EVENT, (e) => {
          const values = iconValuesOf(e.payload);
          if (Object.keys(values).length > 0) {
            setSettings((current) => {
              if (current === null) return current;
              const next = { ...current, ...values };
              applyIconVariables(next.iconCornerRadius, next.iconOpacity);
              return next;
            });
          }
          reapplyAppearance().catch((err: unknown) => console.error("Failed to apply launchpad appearance:", err));
        }),
        "appearance changes",
      ),
      subscribe(
        listen<unknown>(LAUNCHPAD_LAYOUT_RESET_EVENT, () => {
          setLayoutResetToken((n) => n + 1);
          void resync();
        }),
        "layout resets",
      ),
      subscribe(
        listen<{ enabled?: unknown }>(WINDOW_PERSISTENT_CHANGED_EVENT, (e) => {
          const enabled = e.payload?.enabled;
          if (typeof enabled !== "boolean") return;
          setSettings((current) => (current === null ? current : { ...current, windowPersistent: enabled }));
        }),
        "window persistence changes",
      ),
    ];
    const unfocus = getCurrentWindow().onFocusChanged((e) => {
      if (e.payload.focused) void resync();
    });
    return () => {
      for (const stop of stops) stop();
      unfocus();
    };
  }, [resync]);

  useEffect(() => {
    let active = true;
    invoke<string | null>("get_layout_payload", { key: LAYOUT_KEY }).then(
      (payload) => {
        if (active) setLayout({ kind: "loaded", payload: typeof payload === "string" ? payload : null });
      },
      (err: unknown) => {
        const text = errorText(err);
        console.error("Failed to load layout:", text);
        if (active) setLayout({ kind: "failed", error: text });
      },
    );
    return () => {
      active = false;
    };
  }, [layoutResetToken]);

  return (
    <main
      data-testid="launchpad"
      data-icon-size={settings?.iconSize}
      data-title-lines={settings?.titleLineCount}
      data-window-mode={settings?.windowMode}
      data-dock={settings === null ? undefined : String(settings.dockEnabled)}
      data-grid-view={settings?.launchpadGridViewMode}
      data-focus-target={settings?.launchpadOpenFocusTarget}
      data-window-persistent={settings === null ? undefined : String(settings.windowPersistent)}
      className="launchpad-surface relative flex h-full flex-col items-center justify-center gap-4 overflow-hidden"
    >
      {/* The layers are drawn by the style sheet: see index.css. */}
      <div aria-hidden="true" className="launchpad-fill" />
      <div aria-hidden="true" data-testid="launchpad-wallpaper-bleed" className="launchpad-wallpaper-bleed" />
      <div aria-hidden="true" className="launchpad-wallpaper" />
      <div aria-hidden="true" data-testid="launchpad-scrim" className="launchpad-scrim" />
      <div className="relative flex flex-col items-center gap-4">
        <h1 className="launchpad-wallpaper-text text-4xl font-semibold tracking-tight">Pinnacove</h1>
        <p data-testid="launchpad-title" className="launchpad-wallpaper-text">
          {t("启动台")}
        </p>
        <input
          data-testid="launchpad-search"
          type="search"
          placeholder={t("搜索文件、文件夹和应用...")}
          aria-label={t("搜索")}
          className="w-80 rounded-lg border border-black/10 bg-white/70 px-3 py-2 text-zinc-900 outline-none placeholder:text-zinc-500 focus:ring-2 focus:ring-[var(--ring,#087eb0)] dark:border-white/10 dark:bg-zinc-900/60 dark:text-zinc-100 dark:placeholder:text-zinc-400"
        />
        {layout.kind === "loading" && <p className="launchpad-wallpaper-text opacity-80">{t("加载中...")}</p>}
        {layout.kind === "loaded" && (
          <p data-testid="layout-status" className="launchpad-wallpaper-text opacity-80">
            {layoutStatusText(layout.payload)}
          </p>
        )}
        {layout.kind === "failed" && (
          <p data-testid="layout-error" role="alert" className="text-red-600 dark:text-red-400">
            {layout.error}
          </p>
        )}
      </div>
    </main>
  );
}
