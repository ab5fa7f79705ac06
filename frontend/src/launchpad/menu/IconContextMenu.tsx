// The icon context menu: the launcher's own icon commands, or the Windows
// shell menu of the icon's target. The mode setting picks the one a plain
// right-click opens; Shift opens the other.

import * as ContextMenu from "@radix-ui/react-context-menu";
import { EyeOff, FolderCog, Pencil, Play, Trash2 } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { CONTEXT_MENU_TRIGGER_ATTRIBUTE } from "../../controls/contextMenuGuard";
import { useI18n } from "../../i18n";
import { readSettings } from "../../stores/settings";
import { iconStore, useIconStore } from "../iconStore";
import type { IconListItem } from "../../layout/types";
import { MENU_ITEM_CLASS, MENU_PANEL_CLASS } from "./menuClasses";

export { Play as PlayGlyph };

export type IconContextMenuMode = "custom" | "system";

export function shouldOpenCustomMenu(mode: IconContextMenuMode, shiftHeld: boolean): boolean {
  return mode === "system" ? shiftHeld : !shiftHeld;
}

export interface DeleteSourceSettings {
  deleteIconSourceFile: boolean;
  deleteNewFileSource: boolean;
}

// The store's own defaults: a "new" icon's source is recycled unless the user
// turned that off, so the menu must not promise otherwise before it has read.
export const DEFAULT_DELETE_SOURCE_SETTINGS: DeleteSourceSettings = { deleteIconSourceFile: false, deleteNewFileSource: true };

export function deletesSource(icon: Pick<IconListItem, "origin">, settings: DeleteSourceSettings): boolean {
  return settings.deleteIconSourceFile || (settings.deleteNewFileSource && icon.origin === "new");
}

async function readDeleteSourceSettings(): Promise<DeleteSourceSettings> {
  return readSettings(["deleteIconSourceFile", "deleteNewFileSource"] as const);
}

// Every tile has a menu, and a page turn mounts a page of them: they share one read of the
// delete settings instead of each reading them when it mounts. A menu reads them afresh when
// it opens, since the settings window may have changed them since.
let sharedSources: DeleteSourceSettings | null = null;
let sharedRead: Promise<DeleteSourceSettings> | null = null;

function loadSharedSources(): Promise<DeleteSourceSettings> {
  sharedRead ??= readDeleteSourceSettings().then(
    (value) => {
      sharedSources = value;
      sharedRead = null;
      return value;
    },
    (err: unknown) => {
      sharedRead = null;
      throw err;
    },
  );
  return sharedRead;
}

export interface IconContextMenuProps {
  icon: IconListItem;
  children: ReactNode;
  disabled?: boolean;
  onOpen?: () => void;
}

// A fixed width: a long English label wraps inside it rather than widening the menu.
export const ICON_MENU_WIDTH = "14rem";
const itemClass = `${MENU_ITEM_CLASS.replace("whitespace-nowrap", "whitespace-normal")} [&>svg]:shrink-0`;

export function IconContextMenu({ icon, children, disabled = false, onOpen }: IconContextMenuProps) {
  const mode = useIconStore((s) => s.iconContextMenuMode);
  const [sources, setSources] = useState<DeleteSourceSettings>(sharedSources ?? DEFAULT_DELETE_SOURCE_SETTINGS);
  // A page turn mounts a page of tiles, and few of them are ever right-clicked: the menu itself
  // is mounted at a tile's first right-click and stays mounted after it. It opens from a
  // right-click on its own hidden trigger, which this wrapper sends at the pointer's point.
  const [armed, setArmed] = useState(false);
  const anchor = useRef<HTMLSpanElement>(null);
  const pendingPoint = useRef<{ x: number; y: number } | null>(null);
  const mounted = useRef(true);

  const loadSources = (fresh: boolean) => {
    if (fresh) sharedSources = null;
    if (sharedSources !== null && !fresh) return;
    loadSharedSources().then(
      (value) => mounted.current && setSources(value),
      (err: unknown) => console.error("Failed to load delete source settings:", err),
    );
  };
  useEffect(() => {
    mounted.current = true;
    loadSources(false);
    return () => void (mounted.current = false);
  }, []);

  const openAt = (point: { x: number; y: number }) => {
    const target = anchor.current;
    if (target === null) return;
    target.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2, clientX: point.x, clientY: point.y }));
  };
  useLayoutEffect(() => {
    const point = pendingPoint.current;
    if (!armed || point === null) return;
    pendingPoint.current = null;
    openAt(point);
  }, [armed]);

  const onContextMenuCapture = (event: React.MouseEvent) => {
    // The right-click this wrapper sent to the menu's trigger goes on to the menu.
    if (anchor.current !== null && event.target === anchor.current) return;
    if (disabled) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (!shouldOpenCustomMenu(mode, event.shiftKey)) {
      event.preventDefault();
      event.stopPropagation();
      void iconStore.showShellContextMenu(icon);
      return;
    }
    // Handled: neither the web view's menu nor an enclosing menu (the page's background
    // menu) opens for it.
    event.preventDefault();
    const point = { x: event.clientX, y: event.clientY };
    if (armed) openAt(point);
    else {
      pendingPoint.current = point;
      setArmed(true);
    }
  };

  return (
    <div {...{ [CONTEXT_MENU_TRIGGER_ATTRIBUTE]: "true" }} onContextMenuCapture={onContextMenuCapture} className="contents">
      {children}
      {armed && (
        <IconMenuBody
          icon={icon}
          mode={mode}
          sources={sources}
          disabled={disabled}
          anchor={anchor}
          onOpen={onOpen}
          onOpened={() => loadSources(true)}
        />
      )}
    </div>
  );
}

function IconMenuBody(props: {
  icon: IconListItem;
  mode: IconContextMenuMode;
  sources: DeleteSourceSettings;
  disabled: boolean;
  anchor: RefObject<HTMLSpanElement | null>;
  onOpen?: () => void;
  onOpened: () => void;
}) {
  const { icon, mode, sources } = props;
  const { t } = useI18n();
  const pendingShellMenu = useRef(false);

  const open = () => {
    if (props.onOpen) props.onOpen();
    else iconStore.launchApp(icon.path).catch(() => {});
  };

  const remove = () => {
    const recycles = deletesSource(icon, sources);
    const question = recycles
      ? t("确定要删除“{name}”吗？其源文件将被移入回收站。", { name: icon.name })
      : t("确定要删除“{name}”吗？此操作无法撤销。", { name: icon.name });
    if (window.confirm(question)) void iconStore.deleteIcon(icon);
  };

  return (
    <ContextMenu.Root
      modal={false}
      onOpenChange={(isOpen) => {
        if (isOpen) props.onOpened();
        else if (pendingShellMenu.current) {
          pendingShellMenu.current = false;
          void iconStore.showShellContextMenu(icon);
        }
      }}
    >
      <ContextMenu.Trigger asChild disabled={props.disabled}>
        <span ref={props.anchor} hidden />
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content data-icon-context-menu="true" className={MENU_PANEL_CLASS} style={{ width: ICON_MENU_WIDTH }}>
          <ContextMenu.Item className={itemClass} onSelect={open}>
            <Play size={15} /> {t("打开")}
          </ContextMenu.Item>
          <ContextMenu.Item className={itemClass} onSelect={() => iconStore.requestIconEdit(icon)}>
            <Pencil size={15} /> {t("编辑图标信息")}
          </ContextMenu.Item>
          <ContextMenu.Item className={itemClass} onSelect={() => void iconStore.hideIcon(icon)}>
            <EyeOff size={15} /> {t("从启动台隐藏")}
          </ContextMenu.Item>
          <ContextMenu.Item className={`${itemClass} text-red-600 dark:text-red-400`} onSelect={remove}>
            <Trash2 size={15} /> {deletesSource(icon, sources) ? t("删除（同时删除源文件）") : t("删除")}
          </ContextMenu.Item>
          <ContextMenu.Separator className="my-1 h-px bg-black/10 dark:bg-white/10" />
          <ContextMenu.Item
            className={itemClass}
            onSelect={() => {
              // The shell menu is modal to the window: open it after ours closed.
              pendingShellMenu.current = true;
            }}
          >
            <FolderCog size={15} />
            {/* The hint follows the label on its line, or moves under it when both do not fit. */}
            <span className="flex min-w-0 flex-1 flex-wrap items-baseline justify-between gap-x-2">
              <span className="whitespace-nowrap">{t("Windows 原生菜单")}</span>
              <span className="whitespace-nowrap text-[11px] opacity-60">{mode === "custom" ? t("Shift + 右键") : t("右键")}</span>
            </span>
          </ContextMenu.Item>
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}

export default IconContextMenu;
