// The press: a primary-button press on a tile waits for the long-press time
// (or, where the view asks for it, a move) and then begins the drag from the
// source context's order, with its dragged ids and start centres.

import { DRAG_HOLE_KEY } from "../layout/slots";
import type { FolderLauncherItem, Slots } from "../layout/types";
import { CLICK_SUPPRESS_MS } from "./dragConfig";
import { centreOf, resolveDragIds, resolvePendingPress, sameOrder, type DragContext } from "./dragKit";
import { cellCentre, folderGrid, outerGrid } from "./dragGrids";
import type { DragSession } from "./dragSession";
import { NO_HOVER, type DragState, type PendingPress, type Point } from "./dragTypes";
import { findFolderIdOfKey } from "./folderPolicy";

export type PressDown = Omit<PendingPress, "activateOnMove"> & { button: number; activateOnMove?: boolean };

export class DragPress {
  constructor(private readonly s: DragSession) {}

  pointerDown(press: PressDown): void {
    const s = this.s;
    if (press.button !== 0 || s.drag !== null) return;
    const { button: _button, ...rest } = press;
    s.pendingPress = rest;
    s.emit({ pending: true });
    s.startTimer("longPress", s.config.dragLongPressMs, () => {
      const pending = s.pendingPress;
      if (pending !== null && pending.pointerId === press.pointerId) this.begin(pending, pending.startX, pending.startY);
    });
  }

  /** A window pointermove of the pending pointer: wait, begin or abort. */
  pendingMove(pointerId: number, x: number, y: number): void {
    const pending = this.s.pendingPress;
    if (pending === null || pending.pointerId !== pointerId) return;
    const decision = resolvePendingPress(pending, x, y, this.s.config.dragPendingMoveTolerance);
    if (decision === "begin") this.begin(pending, x, y);
    else if (decision === "abort") this.abortPress();
  }

  clearPress(): void {
    this.s.clearTimer("longPress");
    this.s.pendingPress = null;
    this.s.emit({ pending: false });
  }

  private abortPress(): void {
    this.clearPress();
    this.s.suppressClicksUntil = this.s.scheduler.now() + CLICK_SUPPRESS_MS;
  }

  private begin(press: PendingPress, x: number, y: number): void {
    const s = this.s;
    const { compact } = s.rules;
    s.invalidateGeometry();
    s.clearDragTimers();
    s.pendingPress = null;
    s.enteredFolderContent = false;
    s.rules.finish.resetDropVisuals();
    let layout = s.host.getLayout();
    let source: Slots;
    if (press.context === "folder") {
      source = (layout.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === press.sourceFolderId)?.children ?? []).map((c) => c.key);
    } else if (press.context === "dock") {
      source = layout.dockKeys.filter((k) => typeof k === "string");
    } else if (s.compact) {
      source = compact.topLevelOrder(layout);
    } else {
      source = s.packedOuterSlots(layout);
      if (!sameOrder(source, layout.outerSlots)) {
        layout = { ...layout, outerSlots: source };
        s.host.setLayout(layout);
      }
    }
    const lead = s.itemOf(press.itemId, layout);
    const leadIndex = source.indexOf(press.itemId);
    if (lead === undefined || leadIndex < 0) {
      s.emit({ pending: false });
      return;
    }
    s.layoutAtStart = layout;
    const selection = s.host.getSelection();
    const folders = layout.items
      .filter((i): i is FolderLauncherItem => i.kind === "folder")
      .map((f) => ({ id: f.id, children: f.children.map((c) => c.key) }));
    const draggingIds = resolveDragIds({
      context: press.context,
      leadId: press.itemId,
      leadIsFolder: lead.kind === "folder",
      selectionMode: selection.mode,
      selected: new Set(selection.keys),
      gridOrder: press.context === "outer" ? source : s.packedOuterSlots(layout),
      dockOrder: layout.dockKeys,
      folders,
      sourceFolderId: press.sourceFolderId,
      openFolderId: s.host.getOpenFolderId(),
    });
    compact.resetCaches();
    let working = [...source];
    working[leadIndex] = press.context === "folder" ? DRAG_HOLE_KEY : null;
    const compactOuter = s.compact && press.context === "outer";
    if (compactOuter) working = compact.startFrom(source, draggingIds, layout);
    const now = s.scheduler.now();
    s.pointer.pointerX = x;
    s.pointer.pointerY = y;
    const drag: DragState = {
      context: press.context,
      sourceFolderId: press.context === "folder" ? press.sourceFolderId : null,
      pointerId: press.pointerId,
      dragStartedAt: now,
      draggingId: press.itemId,
      draggingItem: lead,
      draggingIds,
      pointerX: x,
      pointerY: y,
      offsetX: press.offsetX,
      offsetY: press.offsetY,
      workingOrder: working,
      sourceSlotIndex: press.context === "folder" ? null : leadIndex,
      previewSlotIndex: press.context === "folder" || compactOuter ? null : leadIndex,
      dockPreviewIndex: press.context === "dock" ? leadIndex : null,
      ...NO_HOVER,
      lastEvasionTriggerPointer: null,
      lastEvasionAt: null,
      initialCenters: this.centresFor(press.context, compactOuter ? source : working, draggingIds, x, y),
      scrollGroupOrder: null,
    };
    if (compactOuter) drag.scrollGroupOrder = compact.activeScrollGroupOrder(draggingIds, lead, layout);
    if (draggingIds.length > 1 && press.context === "folder") {
      s.drag = drag;
      s.rules.contexts.moveToTopLevel("outer", x, y);
      s.host.capturePointer?.(press.pointerId);
      s.emit({ drag: s.drag, pending: false });
      return;
    }
    if (draggingIds.some((id) => id !== press.itemId && findFolderIdOfKey(layout.items, id) !== null) && s.host.getOpenFolderId() !== null) {
      s.host.setOpenFolderId(null);
    }
    s.host.capturePointer?.(press.pointerId);
    if (press.context === "outer") s.host.onBeforeOuterPreviewChange?.();
    s.drag = drag;
    s.emit({ drag, pending: false });
  }

  /** Centres of the dragged ids by their cells; ids elsewhere sit around the pointer. */
  private centresFor(context: DragContext, order: Slots, ids: readonly string[], x: number, y: number): Record<string, Point> {
    const s = this.s;
    const out: Record<string, Point> = {};
    const grid = context === "outer" ? outerGrid(s, order) : context === "folder" ? folderGrid(s, order) : null;
    const dockSlots = context === "dock" ? s.geometry.dockSlots() : [];
    const sources = context === "outer" ? order : [];
    ids.forEach((id, i) => {
      let point: Point | null = null;
      const index = id === ids[0] ? null : sources.indexOf(id);
      if (grid !== null && index !== null && index >= 0) point = cellCentre(grid, index);
      const slot = dockSlots.find((sl) => sl.key === id);
      if (slot) point = centreOf(slot.rect);
      out[id] = point ?? (i === 0 ? { x, y } : { x: x + ((i % 2) - 0.5) * 12, y: y + Math.floor(i / 2) * 6 });
    });
    return out;
  }
}
