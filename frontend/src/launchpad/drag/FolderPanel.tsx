// The open folder: a modal panel over the page with the folder's name (a
// button that turns into a text field), a close button and the grid of its
// icons, which can be launched, reordered and dragged out. Focus stays in the
// dialog while it is open and returns to where it was when it closes.

import { X } from "lucide-react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useI18n } from "../../i18n";
import { IconTile } from "../grid/IconTile";
import { DRAG_HOLE_KEY } from "../../layout/slots";
import type { FolderLauncherItem, Slots } from "../../layout/types";
import { FOLDER_NAME_MAX, resolveFolderName } from "./folderPolicy";
import { FOLDER_SHELL_SPRING, folderShellLayoutId } from "./FolderTile";
import { folderPanelWidth } from "./folderGeometry";
import { useIndexSlides } from "./reorderAnimations";

const EASE = [0.22, 1, 0.36, 1] as const;

export interface FolderPanelProps {
  openFolder: FolderLauncherItem | null;
  sharedLayoutActive: boolean;
  /** The order to draw: the drag's working order while a drag runs in the panel. */
  renderOrder: Slots | null;
  /** How long an icon takes to slide to its new cell. */
  reorderAnimationMs: number;
  hiddenItemIds: ReadonlySet<string>;
  dragInside: boolean;
  selectionMode: boolean;
  selectedSet: ReadonlySet<string>;
  onToggleSelectIcon: (key: string) => void;
  folderColumns: number;
  cellWidth: number;
  cellHeight: number;
  /**
   * The width beside the content the folder panel is centred on, a CSS length (the scroll
   * view's sidebar); none centres it on the window.
   */
  contentInsetLeft?: string | null;
  bindPanel: (el: HTMLElement | null) => void;
  bindGrid: (el: HTMLElement | null) => void;
  onClose: (animated: boolean) => void;
  onRename: (folderId: string, name: string) => void;
  onActivateIcon: (path: string) => void;
  onTilePointerDown: (event: React.PointerEvent, folderId: string, childKey: string) => void;
  onTileClickCapture: (event: React.MouseEvent) => void;
  onEmptyAreaClick: () => void;
}

export function FolderPanel(props: FolderPanelProps) {
  const reduced = useReducedMotion() ?? false;
  return (
    <AnimatePresence>
      {props.openFolder !== null && <OpenPanel key={props.openFolder.id} {...props} folder={props.openFolder} reduced={reduced} />}
    </AnimatePresence>
  );
}

function OpenPanel(props: FolderPanelProps & { folder: FolderLauncherItem; reduced: boolean }) {
  const { t } = useI18n();
  const { folder, reduced } = props;
  const shellId = folderShellLayoutId(folder.id, props.sharedLayoutActive);
  const dialog = useRef<HTMLDivElement>(null);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(folder.name);
  const field = useRef<HTMLInputElement>(null);
  const returnFocus = useRef<Element | null>(null);

  useLayoutEffect(() => {
    returnFocus.current = document.activeElement;
    const frame = requestAnimationFrame(() => dialog.current?.focus());
    return () => {
      cancelAnimationFrame(frame);
      const back = returnFocus.current as HTMLElement | null;
      if (back && typeof back.focus === "function" && document.contains(back)) back.focus();
    };
  }, []);

  useEffect(() => {
    if (editing) {
      field.current?.focus();
      field.current?.select();
    }
  }, [editing]);

  const commit = () => {
    setEditing(false);
    const name = resolveFolderName(draft, folder.name);
    if (name !== folder.name) props.onRename(folder.id, name);
  };

  // Escape closes the folder wherever focus is; a drag running inside it keeps it open.
  const live = useRef({ editing, dragInside: props.dragInside, onClose: props.onClose });
  live.current = { editing, dragInside: props.dragInside, onClose: props.onClose };
  useEffect(() => {
    const onEscape = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || live.current.editing || event.defaultPrevented) return;
      event.preventDefault();
      (document.activeElement as HTMLElement | null)?.blur?.();
      if (!live.current.dragInside) live.current.onClose(true);
    };
    window.addEventListener("keydown", onEscape);
    return () => window.removeEventListener("keydown", onEscape);
  }, []);

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key !== "Tab" || dialog.current === null) return;
    const focusable = [...dialog.current.querySelectorAll<HTMLElement>("button, input, [tabindex]:not([tabindex='-1'])")].filter(
      (el) => !el.hasAttribute("disabled"),
    );
    if (focusable.length === 0) {
      event.preventDefault();
      dialog.current.focus();
      return;
    }
    const first = focusable[0]!;
    const last = focusable[focusable.length - 1]!;
    if (event.shiftKey && (document.activeElement === first || document.activeElement === dialog.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const order: Slots = props.renderOrder ?? folder.children.map((c) => c.key);
  const byKey = new Map(folder.children.map((c) => [c.key, c]));
  const grid = useRef<HTMLDivElement | null>(null);
  useIndexSlides(
    order,
    (key) => grid.current?.querySelector<HTMLElement>(`[data-folder-child="${CSS.escape(key)}"]`) ?? null,
    (index) => ({ x: (index % props.folderColumns) * (props.cellWidth + 8), y: Math.floor(index / props.folderColumns) * (props.cellHeight + 8) }),
    props.reorderAnimationMs,
  );
  const width = folderPanelWidth(props.folderColumns, props.cellWidth, window.innerWidth);
  const move = (y: number, scale = 1) => (reduced ? { opacity: 0 } : { opacity: 0, y, scale });
  const shown = reduced ? { opacity: 1 } : { opacity: 1, y: 0, scale: 1 };

  return (
    <motion.div
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/10 backdrop-blur-[2px]"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: reduced ? 0 : 0.2 }}
      onPointerDown={(e) => {
        if (e.target === e.currentTarget && !props.dragInside) props.onClose(true);
      }}
    >
      <motion.div
        ref={(el) => {
          dialog.current = el;
          props.bindPanel(el);
        }}
        role="dialog"
        aria-modal="true"
        aria-label={folder.name}
        data-folder-modal="true"
        data-no-window-drag="true"
        tabIndex={-1}
        layoutId={shellId}
        data-folder-shell={shellId}
        transition={FOLDER_SHELL_SPRING}
        onKeyDown={onKeyDown}
        onClick={(e) => {
          if (e.target === e.currentTarget) props.onEmptyAreaClick();
        }}
        className="launchpad-folder-panel flex flex-col border border-white/30 bg-white/35 text-zinc-900 shadow-2xl outline-none backdrop-blur-2xl dark:border-white/10 dark:bg-zinc-900/55 dark:text-zinc-100"
        style={{
          width,
          marginLeft: panelShift(props.contentInsetLeft, width),
          maxHeight: "min(80vh, 480px)",
          borderRadius: "calc(18px * var(--ui-corner-radius-scale, 1))",
          padding: 20,
        }}
      >
        <motion.div
          className="mb-3 flex items-center justify-between gap-2"
          initial={move(8)}
          animate={shown}
          exit={reduced ? { opacity: 0 } : { opacity: 0, y: 6 }}
          transition={{ duration: reduced ? 0 : 0.24, delay: reduced ? 0 : 0.06, ease: EASE }}
        >
          {editing ? (
            <input
              ref={field}
              value={draft}
              maxLength={FOLDER_NAME_MAX}
              aria-label={t("重命名文件夹 {name}", { name: folder.name })}
              onChange={(e) => setDraft(e.target.value)}
              onBlur={commit}
              onKeyDown={(e) => {
                e.stopPropagation();
                if (e.key === "Enter") commit();
                if (e.key === "Escape") {
                  setDraft(folder.name);
                  setEditing(false);
                }
              }}
              onPointerDown={(e) => e.stopPropagation()}
              className="rounded-md bg-white/80 px-2 py-0.5 text-base font-semibold text-zinc-900 outline-none dark:bg-zinc-800/80 dark:text-zinc-100"
              style={{ minWidth: 80, maxWidth: 240, width: `${Math.min(240, Math.max(80, draft.length * 10 + 24))}px` }}
            />
          ) : (
            <button
              type="button"
              aria-label={t("重命名文件夹 {name}", { name: folder.name })}
              onPointerDown={(e) => e.stopPropagation()}
              onClick={() => {
                setDraft(folder.name);
                setEditing(true);
              }}
              className="truncate rounded-md px-2 py-0.5 text-base font-semibold hover:bg-white/30 dark:hover:bg-white/10"
            >
              {folder.name}
            </button>
          )}
          <button
            type="button"
            aria-label={t("关闭文件夹")}
            title={t("关闭文件夹")}
            onPointerDown={(e) => e.stopPropagation()}
            onClick={() => props.onClose(true)}
            className="flex h-7 w-7 items-center justify-center rounded-full hover:bg-white/30 dark:hover:bg-white/10"
          >
            <X size={16} />
          </button>
        </motion.div>
        <motion.div
          className="overflow-y-auto overflow-x-hidden"
          initial={move(14, 0.985)}
          animate={shown}
          exit={reduced ? { opacity: 0 } : { opacity: 0, y: 10, scale: 0.99 }}
          transition={{ duration: reduced ? 0 : 0.24, delay: reduced ? 0 : 0.06, ease: EASE }}
        >
          <div
            ref={(el) => {
              grid.current = el;
              props.bindGrid(el);
            }}
            data-folder-grid=""
            className="grid"
            style={{ gridTemplateColumns: `repeat(${props.folderColumns}, ${props.cellWidth}px)`, gridAutoRows: `${props.cellHeight}px`, gap: 8 }}
          >
            {order.map((key, index) => {
              if (key === DRAG_HOLE_KEY) {
                return (
                  <div key="__hole" data-folder-hole="" className="flex items-start justify-center pt-1">
                    <div className="rounded-2xl border-2 border-dashed border-white/60" style={{ width: props.cellWidth - 24, height: props.cellWidth - 24 }} />
                  </div>
                );
              }
              const child = key === null ? undefined : byKey.get(key);
              if (child === undefined) return <div key={`empty-${index}`} />;
              return (
                <div
                  key={child.key}
                  data-folder-child={child.key}
                  onPointerDown={(e) => props.onTilePointerDown(e, folder.id, child.key)}
                  onClickCapture={props.onTileClickCapture}
                  className="flex items-start justify-center"
                  style={{ opacity: props.hiddenItemIds.has(child.key) ? 0 : 1 }}
                >
                  <IconTile
                    icon={child.icon}
                    selectionKey={child.key}
                    selectionMode={props.selectionMode}
                    selected={props.selectedSet.has(child.key)}
                    onToggleSelect={props.onToggleSelectIcon}
                    onActivate={() => props.onActivateIcon(child.icon.path)}
                  />
                </div>
              );
            })}
          </div>
        </motion.div>
      </motion.div>
    </motion.div>
  );
}

/**
 * The panel stands centred on the content beside `insetLeft`: its margin moves its centre by
 * half of it, though never so far that the panel leaves the window on the right.
 */
export function panelShift(insetLeft: string | null | undefined, width: number): string | undefined {
  if (insetLeft === null || insetLeft === undefined) return undefined;
  return `max(0px, min(${insetLeft}, calc(100% - ${width}px)))`;
}
