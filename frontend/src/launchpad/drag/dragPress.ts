// The press: a primary-button press on a tile waits for the long-press time
// (or, where the view asks for it, a move) and then begins the drag from the
// source context's order, with its dragged ids and start centres.

import { DRAG_HOLE_KEY } from "../../layout/slots";
import type { FolderLauncherItem, Slots } from "../../layout/types";
import { CLICK_SUPPRESS_MS } from "./dragConfig";
import { resolveDragIds, resolvePendingPress, sameOrder } from "./dragKit";
import type { DragSession } from "./dragSession";
import { NO_HOVER, type DragLayout, type DragState, type PendingPress, type Point } from "./dragTypes";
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
    s.panelCentresPending = false;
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
      initialCenters: {},
      scrollGroupOrder: null,
    };
    if (compactOuter) drag.scrollGroupOrder = compact.activeScrollGroupOrder(draggingIds, lead, layout);
    drag.initialCenters = this.startCentres(drag, source, layout);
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

  /** Centres of the source context's tiles, completed for the dragged ids that stand elsewhere. */
  private startCentres(drag: DragState, source: Slots, layout: DragLayout): Record<string, Point> {
    const s = this.s;
    const { centres, compact } = s.rules;
    const fromGrid = drag.context === "outer";
    const gridOrder = fromGrid && !s.compact ? source : s.packedOuterSlots(layout);
    const gridTiles = s.compact
      ? compact.tileCentres(fromGrid ? drag : { ...drag, scrollGroupOrder: compact.activeScrollGroupOrder(drag.draggingIds, drag.draggingItem, layout) })
      : centres.contextTiles("outer", gridOrder);
    const own = fromGrid ? gridTiles : centres.contextTiles(drag.context, source);
    return centres.complete({ ...own }, drag.draggingIds, drag.pointerX, drag.pointerY, { order: gridOrder, tiles: gridTiles, beside: fromGrid && !s.compact });
  }
}
