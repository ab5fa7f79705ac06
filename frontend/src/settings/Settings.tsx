// The settings window: a frameless window that draws its own sidebar, title
// bar and window buttons, hosts the tabs and runs the closing protocol.

import { useCallback, useEffect, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { Bot, Info, Library, Maximize2, Minimize2, Minus, RefreshCw, Search, Settings as Gear, X } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { getCurrentWindow, invoke } from "../ipc";
import { useI18n } from "../i18n";
import { AiSettingsTab } from "../assistant/AiSettingsTab";
import { AboutTab } from "./AboutTab";
import { GeneralTab } from "./GeneralTab";
import { IconLibraryTab } from "./IconLibraryTab";
import { SearchTab } from "./SearchTab";
import { UpdateTab } from "./UpdateTab";
import { FOCUS_RING } from "../controls/controls";
import { persistenceTurnedOff, waitForPendingPersistenceSave } from "./persistence";

export const SETTINGS_TABS = [
  { key: "settings", label: "设置", icon: Gear, width: 1120 },
  { key: "search", label: "搜索", icon: Search, width: 1180 },
  { key: "iconManager", label: "图标库", icon: Library, width: 1240 },
  { key: "ai", label: "AI 助手", icon: Bot, width: 1120 },
  { key: "update", label: "更新", icon: RefreshCw, width: 1240 },
  { key: "about", label: "关于", icon: Info, width: 1360 },
] as const;

export type SettingsTabKey = (typeof SETTINGS_TABS)[number]["key"];

export function initialTab(search: string): SettingsTabKey {
  const tab = new URLSearchParams(search).get("tab");
  return SETTINGS_TABS.some((t) => t.key === tab) ? (tab as SettingsTabKey) : "settings";
}

export function openedFromLaunchpad(search: string): boolean {
  return new URLSearchParams(search).get("returnToMain") === "1";
}

const NON_DRAG_SELECTOR = 'button, a, input, textarea, select, [role="button"], [data-no-window-drag="true"]';

/** Whether a press on the title bar or sidebar header may move the window. */
export function isWindowDragTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest(NON_DRAG_SELECTOR) === null;
}

export default function Settings({ search = window.location.search }: { search?: string }) {
  const { t } = useI18n();
  const [tab, setTab] = useState<SettingsTabKey>(() => initialTab(search));
  const [returnToMain] = useState(() => openedFromLaunchpad(search));
  const [maximized, setMaximized] = useState(false);
  const closing = useRef(false);
  const appWindow = getCurrentWindow();

  const syncMaximized = useCallback(() => {
    appWindow.isMaximized().then(setMaximized, (err: unknown) => console.error("Failed to sync settings window state:", err));
  }, [appWindow]);

  const close = useCallback(async () => {
    if (closing.current) return;
    closing.current = true;
    try {
      await waitForPendingPersistenceSave();
      await invoke<null>("close_settings_window", { returnToMain: returnToMain && !persistenceTurnedOff() });
    } catch (err) {
      console.error("Failed to close settings window:", err);
    } finally {
      closing.current = false;
    }
  }, [returnToMain]);

  useEffect(() => {
    syncMaximized();
    const unresize = appWindow.onResized(() => syncMaximized());
    const unclose = appWindow.onCloseRequested((e) => {
      if (closing.current) return;
      e.preventDefault();
      void close();
    });
    return () => {
      unresize();
      unclose();
    };
  }, [appWindow, close, syncMaximized]);

  const onDragPointerDown = (event: PointerEvent) => {
    if (event.button !== 0 || !isWindowDragTarget(event.target)) return;
    appWindow.startDragging().catch((err: unknown) => console.error("Failed to start dragging settings window:", err));
  };
  const onDragDoubleClick = (event: MouseEvent) => {
    if (!isWindowDragTarget(event.target)) return;
    appWindow
      .toggleMaximize()
      .then(syncMaximized)
      .catch((err: unknown) => console.error("Failed to toggle settings window size:", err));
  };
  const stop = (event: { stopPropagation: () => void }) => event.stopPropagation();

  const active = SETTINGS_TABS.find((item) => item.key === tab)!;

  return (
    <div
      data-testid="settings"
      data-window-expanded={maximized ? "true" : "false"}
      className="settings-shell flex h-full w-full overflow-hidden bg-zinc-100 text-zinc-900 dark:bg-zinc-950 dark:text-zinc-100"
    >
      <aside className="flex w-56 shrink-0 flex-col border-r border-black/5 bg-white/60 dark:border-white/10 dark:bg-zinc-900/60">
        <div className="flex h-14 items-center gap-2 px-4" onPointerDown={onDragPointerDown} onDoubleClick={onDragDoubleClick}>
          <img src="./logo.svg" alt="" className="size-7" draggable={false} />
          <span className="text-lg tracking-tight">
            <span className="font-semibold">Pinna</span>
            <span className="font-light">cove</span>
          </span>
        </div>
        <nav className="flex flex-col gap-1 p-2" aria-label={t("设置")}>
          {SETTINGS_TABS.map((item) => {
            const Icon = item.icon;
            const selected = item.key === tab;
            return (
              <button
                key={item.key}
                type="button"
                data-settings-tab={item.key}
                aria-current={selected ? "page" : undefined}
                onClick={() => setTab(item.key)}
                className={twMerge(
                  "flex items-center gap-2 rounded-lg px-3 py-2 text-left text-sm",
                  FOCUS_RING,
                  selected
                    ? "bg-[var(--primary,#087eb0)] text-[var(--primary-foreground,#fff)]"
                    : "hover:bg-black/5 dark:hover:bg-white/10",
                )}
              >
                <Icon className="size-4" aria-hidden />
                {t(item.label)}
              </button>
            );
          })}
        </nav>
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <header
          className="flex h-12 shrink-0 items-center justify-between pl-5"
          onPointerDown={onDragPointerDown}
          onDoubleClick={onDragDoubleClick}
        >
          <div data-testid="settings-title" className="text-sm font-medium text-zinc-600 dark:text-zinc-300">
            {/* The general tab shares the window's name: "设置 / 设置" would say it twice. */}
            {active.label === "设置" ? t("设置") : t("设置 / {label}", { label: t(active.label) })}
          </div>
          <div className="flex h-full" data-no-window-drag="true" onPointerDown={stop} onDoubleClick={stop}>
            <WindowButton
              label={t("最小化")}
              onClick={() => appWindow.minimize().catch((err: unknown) => console.error("Failed to minimize settings window:", err))}
            >
              <Minus className="size-4" aria-hidden />
            </WindowButton>
            <WindowButton
              label={maximized ? t("还原窗口") : t("最大化")}
              onClick={() =>
                appWindow
                  .toggleMaximize()
                  .then(syncMaximized)
                  .catch((err: unknown) => console.error("Failed to toggle settings window size:", err))
              }
            >
              {maximized ? <Minimize2 className="size-4" aria-hidden /> : <Maximize2 className="size-4" aria-hidden />}
            </WindowButton>
            <WindowButton label={t("关闭")} danger onClick={() => void close()}>
              <X className="size-4" aria-hidden />
            </WindowButton>
          </div>
        </header>
        <main className="min-h-0 flex-1 overflow-y-auto px-6 pb-8">
          <div className="mx-auto w-full" style={{ maxWidth: active.width }}>
            {tab === "settings" && <GeneralTab />}
            {tab === "iconManager" && <IconLibraryTab />}
            {tab === "about" && <AboutTab />}
            {tab === "search" && <SearchTab onManageIcons={() => setTab("iconManager")} />}
            {tab === "ai" && <AiSettingsTab />}
            {tab === "update" && <UpdateTab />}
          </div>
        </main>
      </div>
    </div>
  );
}

function WindowButton({
  label,
  onClick,
  danger,
  children,
}: {
  label: string;
  onClick: () => void;
  danger?: boolean;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      data-no-window-drag="true"
      onClick={onClick}
      className={twMerge(
        "inline-flex h-full w-11 items-center justify-center text-zinc-600 hover:bg-black/5 dark:text-zinc-300 dark:hover:bg-white/10",
        danger && "hover:bg-red-600 hover:text-white dark:hover:bg-red-600",
      )}
    >
      {children}
    </button>
  );
}
