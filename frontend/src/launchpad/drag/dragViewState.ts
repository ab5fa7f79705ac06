// What both grid views derive alike from the drag controller's snapshot and
// their arrangement: the tiles to hide, the icons trailing a multi-drag, the
// folder that is open, the window width the folder panel sizes against, and
// which publishes change nothing they draw.

import { useEffect, useMemo, useState } from "react";
import type { FolderLauncherItem, IconListItem, LauncherItem } from "../../layout/types";
import type { StackedIcon } from "./DragGhostLayer";
import type { Rect } from "../../layout/slots";
import { hasDragStateChanged, type DragGeometry, type DragSnapshot } from "./dragController";
import type { DragBindings } from "./useDragController";
import type { FolderOpening } from "./useFolderOpening";

// One query for the page: its `matches` follows the setting live, and a new query object on
// every frame and render costs more than the answer.
let reducedMotionQuery: MediaQueryList | null | undefined;

export function prefersReducedMotion(): boolean {
  if (typeof window === "undefined") return false;
  if (reducedMotionQuery === undefined) reducedMotionQuery = window.matchMedia?.("(prefers-reduced-motion: reduce)") ?? null;
  return reducedMotionQuery?.matches ?? false;
}

/** Tiles drawn invisible: the dragged ones and those whose drop flights still run. */
export function useHiddenTileIds(snapshot: DragSnapshot): ReadonlySet<string> {
  const dragState = snapshot.drag;
  return useMemo(() => {
    const hidden = new Set<string>(snapshot.hiddenOuterItemIds);
    if (dragState !== null) for (const id of dragState.draggingIds) hidden.add(id);
    return hidden;
  }, [dragState, snapshot.hiddenOuterItemIds]);
}

/** The icons that trail the ghost in a multi-drag, from where each started. */
export function useStackedIcons(snapshot: DragSnapshot, items: readonly LauncherItem[] | undefined): StackedIcon[] {
  const dragState = snapshot.drag;
  return useMemo<StackedIcon[]>(() => {
    if (dragState === null) return [];
    const found = new Map<string, IconListItem>();
    for (const item of items ?? []) {
      if (item.kind === "icon") found.set(item.key, item.icon);
      else for (const child of item.children) found.set(child.key, child.icon);
    }
    return dragState.draggingIds.slice(1).flatMap((id) => {
      const icon = found.get(id);
      const centre = dragState.initialCenters[id] ?? { x: dragState.pointerX, y: dragState.pointerY };
      return icon ? [{ id, icon, sourceCenter: centre }] : [];
    });
    // Only a new drag restarts the trail.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dragState?.dragStartedAt, dragState?.draggingIds]);
}

export function findFolder(items: readonly LauncherItem[] | undefined, id: string | null): FolderLauncherItem | null {
  if (id === null) return null;
  return items?.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === id) ?? null;
}

export function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

type ElementRef = { readonly current: Element | null };

/**
 * The controller's view of the screen, read from the view's elements when asked. The
 * container, the grid and the dock keep their boxes while the pointer moves, so theirs are
 * read once and kept until `invalidate` (the controller calls it when a drag begins, after a
 * change it published, when the page turns, the dock scrolls or the window is resized): a
 * rectangle read in a frame after a style change costs a style and layout pass. The folder
 * panel (which animates open) and the dock's slots (which scroll) are read each time.
 */
export function elementGeometry(refs: { container: ElementRef; grid: ElementRef; dock: ElementRef; folderPanel: ElementRef; folderGrid: ElementRef }): DragGeometry {
  const rectOf = (ref: ElementRef) => ref.current?.getBoundingClientRect() ?? null;
  const kept = new Map<ElementRef, { element: Element | null; rect: Rect | null }>();
  const keptRectOf = (ref: ElementRef) => {
    const entry = kept.get(ref);
    // A remounted element (the dock switched off and on) is measured afresh.
    if (entry !== undefined && entry.element === ref.current) return entry.rect;
    const rect = rectOf(ref);
    kept.set(ref, { element: ref.current, rect });
    return rect;
  };
  return {
    invalidate: () => kept.clear(),
    containerRect: () => keptRectOf(refs.container),
    gridRect: () => keptRectOf(refs.grid),
    dockRect: () => keptRectOf(refs.dock),
    dockSlots: () =>
      [...(refs.dock.current?.querySelectorAll("[data-dock-slot]") ?? [])].map((el) => ({
        key: el.querySelector("[data-dock-key]")?.getAttribute("data-dock-key") ?? null,
        rect: el.getBoundingClientRect(),
      })),
    folderPanelRect: () => rectOf(refs.folderPanel),
    folderGridRect: () => rectOf(refs.folderGrid),
  };
}

/** The dock's seams to the drag controller and the open folder, alike in both views. */
export function dockDragProps(drag: DragBindings, folders: Pick<FolderOpening, "openFolderId" | "sharedFolderId">) {
  const dragState = drag.snapshot.drag;
  return {
    openFolderId: folders.openFolderId,
    activeFolderSharedLayoutId: folders.sharedFolderId,
    dockPreviewIndex: dragState?.context === "dock" ? dragState.dockPreviewIndex : null,
    // The dock's own target while the pointer is over it, and a creation flight's frozen target
    // (a grid key never matches a dock icon).
    folderPreviewTargetId:
      (dragState?.context === "dock" ? dragState.folderPreviewTargetId : null) ?? drag.snapshot.folderPreviewFreezeTargetId,
    folderCreateTransitionTargetId: drag.snapshot.folderCreateTransitionTargetId,
    onDockItemPointerDown: (e: React.PointerEvent, key: string) => drag.pressItem(e, "dock", key),
    onDockItemClickCapture: drag.clickCapture,
    onDockAutoScroll: () => drag.controller.syncDockDragPreview(),
    dragContext: dragState?.context ?? null,
    dragPointerRef: drag.controller.pointer,
    reorderAnimationMs: drag.controller.config.reorderAnimationMs,
  };
}

type OuterDragField = "previewSlotIndex" | "folderPreviewTargetId";

/** Whether `next` differs from `shown` only in the given fields of a grid ("outer") drag. */
function onlyOuterDragFieldsMoved(shown: DragSnapshot, next: DragSnapshot, fields: readonly OuterDragField[]): boolean {
  if (shown === next) return true;
  for (const key of Object.keys(next) as Array<keyof DragSnapshot>) {
    if (key !== "drag" && shown[key] !== next[key]) return false;
  }
  const a = shown.drag;
  const b = next.drag;
  if (a === null || b === null || a.context !== "outer" || b.context !== "outer") return false;
  const moved = { ...a };
  for (const field of fields) Object.assign(moved, { [field]: b[field] });
  return !hasDragStateChanged(moved, b);
}

/**
 * Whether the drag snapshot `next` differs from `shown`, the one a view drew, only in a grid
 * drag's preview index. The scroll view draws nothing of that index; the paged grid draws the
 * drop's footprint and, where the index changes it, the order the drop would leave.
 */
export function onlyPreviewIndexMoved(shown: DragSnapshot, next: DragSnapshot): boolean {
  return onlyOuterDragFieldsMoved(shown, next, ["previewSlotIndex"]);
}

/**
 * Whether `next` differs from `shown` only in where a grid drag's drop would go: its preview
 * index and the icon or folder it would join. The paged grid's tiles follow that target
 * themselves, so such a change redraws the grid only where it moves tiles.
 */
export function onlyOuterDropTargetMoved(shown: DragSnapshot, next: DragSnapshot): boolean {
  return onlyOuterDragFieldsMoved(shown, next, ["previewSlotIndex", "folderPreviewTargetId"]);
}
