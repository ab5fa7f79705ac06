// The end of a drag. A drop commits the layout it leaves: reordered in the
// folder panel, into a folder, a new folder from two icons, or placed in the
// grid or the dock; folders that lost icons collapse, and the grid is packed.
// The drop visuals (flights, the impact) outlive the drag until the next one.

import { DRAG_HOLE_KEY, compactEmptyPages, filterDockKeys, packSlots, slotKeyOf } from "../../layout/slots";
import type { FolderLauncherItem, IconLauncherItem, LauncherItem, Slots } from "../../layout/types";
import { compactOuterSlots, insertIntoCompactPage } from "../scroll/compactSlots";
import {
  CLICK_SUPPRESS_MS,
  DROP_FLIGHT_HIDE_EXTRA_MS,
  DROP_FLIGHT_LINGER_MS,
  FOLDER_CREATE_DELAY_EXTRA_MS,
  FOLDER_CREATE_TRANSITION_MS,
  dragPolicy,
} from "./dragConfig";
import { containsPoint, moveHole, nearestSlotIndex } from "./dragKit";
import { folderGrid } from "./dragGrids";
import type { DragSession } from "./dragSession";
import {
  EMPTY_SET,
  type DragLayout,
  type DragSnapshot,
  type DragState,
  type DropImpact,
  type FolderDropFlight,
  type MultiDropFlightRecord,
} from "./dragTypes";
import { placeDroppedItem, placeDroppedItems, type DropMode } from "./dropPlacement";
import { addIconsToFolder, collapseFolderInLayout, createFolderFromDrop, draggedChildrenByFolder, folderKeyOf, setFolderChildren } from "./folderPolicy";

export class DropFinish {
  private flightCounter = 0;
  private impactCounter = 0;
  /** Set by a grid drop that the placement put in cells: the ids that fly there. */
  private placedIds: string[] | null = null;
  /** Set by a dock drop that made a folder: its slot key, shown as just created. */
  private createdFolderKey: string | null = null;

  constructor(private readonly s: DragSession) {}

  /** Pointerup of the dragging pointer, after its latest position was processed. */
  finish(): void {
    const s = this.s;
    let drag = s.drag;
    if (drag === null) return;
    if (drag.context === "folder") {
      const panel = s.geometry.folderPanelRect();
      const { pointerX: x, pointerY: y } = s.pointer;
      if (panel === null || !containsPoint(panel, x, y)) {
        s.rules.contexts.moveToTopLevelAtPointer();
        drag = s.drag!;
      }
    }
    const impact: DropImpact | null =
      drag.context === "outer" && (drag.previewSlotIndex !== null || drag.hoverTargetId !== null)
        ? { itemId: drag.draggingId, targetId: drag.folderPreviewTargetId ?? drag.draggingId, sequence: ++this.impactCounter }
        : null;
    s.clearDragTimers();
    s.host.releasePointer?.(drag.pointerId);
    if (drag.context === "outer") s.host.onBeforeOuterPreviewChange?.();
    const before = s.layoutAtStart;
    this.placedIds = null;
    this.createdFolderKey = null;
    const result = this.finishDrag(drag);
    s.drag = null;
    s.layoutAtStart = null;
    let flights: Partial<DragSnapshot> = {};
    if (result !== null) {
      if (before !== null && this.wouldLoseLead(drag, result)) s.host.setLayout(before);
      else {
        s.host.setLayout(result);
        if (s.compact && drag.context === "outer") s.host.onOuterDragFinished?.(drag, null, s.rules.compact.singleChildLeft(drag, before, result));
        flights = this.startDropFlights(drag);
        if (this.createdFolderKey !== null) flights = { ...flights, ...this.startCreateTransition(this.createdFolderKey) };
      }
    }
    this.placedIds = null;
    this.createdFolderKey = null;
    s.rules.compact.resetCaches();
    s.host.unselect(drag.draggingIds);
    s.suppressClicksUntil = s.scheduler.now() + CLICK_SUPPRESS_MS;
    s.emit({ drag: null, pending: false, edgeDirection: null, dropImpact: impact ?? s.snapshot.dropImpact, ...flights });
  }

  /**
   * Items the placement put in grid cells fly there from the pointer; their tiles stay hidden
   * until the flights have landed, and the flights go a little after that.
   */
  private startDropFlights(drag: DragState): Partial<DragSnapshot> {
    const s = this.s;
    const ids = this.placedIds;
    if (ids === null || ids.length === 0 || s.host.reducedMotion()) return {};
    const record: MultiDropFlightRecord = { id: ++this.flightCounter, itemIds: ids, pointerX: drag.pointerX, pointerY: drag.pointerY };
    s.startTimer("flights", s.config.reorderAnimationMs + DROP_FLIGHT_HIDE_EXTRA_MS, () => {
      s.emit({ hiddenOuterItemIds: EMPTY_SET });
      s.startTimer("flights", DROP_FLIGHT_LINGER_MS, () => s.emit({ multiDropFlight: null }));
    });
    return { multiDropFlight: record, hiddenOuterItemIds: new Set(ids) };
  }

  /** A folder made by a drop shows its receiving state a moment longer, then settles. */
  private startCreateTransition(folderKey: string): Partial<DragSnapshot> {
    this.s.startTimer("transition", FOLDER_CREATE_TRANSITION_MS, () => this.s.emit({ folderCreateTransitionTargetId: null }));
    return { folderCreateTransitionTargetId: folderKey };
  }

  private wouldLoseLead(drag: DragState, layout: DragLayout): boolean {
    const s = this.s;
    if (drag.draggingItem.kind !== "icon") return false;
    const key = drag.draggingId;
    const inItems = layout.items.some((item) => (item.kind === "icon" ? item.key === key : item.children.some((c) => c.key === key)));
    return !inItems && !s.snapshot.folderDropFlight;
  }

  /** The layout after the drop, or null for no change. */
  private finishDrag(drag: DragState): DragLayout | null {
    const s = this.s;
    const layout = s.host.getLayout();
    if (drag.context === "folder") return this.finishInFolder(drag, layout);

    const place = layout.dockKeys.includes(drag.draggingId) ? "dock" : layout.outerSlots.includes(drag.draggingId) ? "outer" : null;
    const showsNothing = drag.previewSlotIndex === null && drag.hoverTargetId === null && drag.folderPreviewTargetId === null;
    if ((drag.sourceFolderId !== null || place !== drag.context) && showsNothing) return null;

    const folderTarget =
      drag.folderPreviewTargetId ?? (drag.hoverTargetId !== null && drag.hoverIou >= dragPolicy.folderOverlapThreshold ? drag.hoverTargetId : null);
    const draggedIcons = drag.draggingIds
      .map((id) => s.itemOf(id, layout))
      .filter((item): item is IconLauncherItem => item !== undefined && item.kind === "icon");
    const lostChildren = [...draggedChildrenByFolder(layout.items, drag.draggingIds).keys()];
    let working = this.takeOutOfFolders(layout, draggedIcons);

    const target = folderTarget === null ? undefined : s.itemOf(folderTarget, working);
    if (target?.kind === "folder" && drag.draggingItem.kind === "icon") {
      working = addIconsToFolder(working, target.id, draggedIcons);
      return this.commit(working, lostChildren);
    }

    if (target?.kind === "icon" && drag.draggingItem.kind === "icon" && drag.draggingIds.length === 1) {
      const name = s.host.newFolderName();
      if (drag.context === "dock") {
        const made = createFolderFromDrop(working, target.key, drag.draggingId, name);
        if (made === null) return null;
        const committed = this.commit(made, lostChildren);
        const folderId = madeFolderId(committed, target.key, drag.draggingId);
        this.createdFolderKey = folderId === undefined ? null : folderKeyOf(folderId);
        return committed;
      }
      // The grid: the icon flies into the target first; the folder is made behind the flight.
      const frozen = drag.workingOrder;
      const flight: FolderDropFlight = {
        id: ++this.flightCounter,
        icon: drag.draggingItem,
        targetId: target.key,
        startX: drag.pointerX,
        startY: drag.pointerY,
      };
      const targetKey = target.key;
      const droppedKey = drag.draggingId;
      s.emit({ folderDropFlight: flight, folderPreviewFreezeTargetId: targetKey, frozenOuterOrder: frozen, hiddenOuterItemIds: new Set([droppedKey]) });
      const delay = s.host.reducedMotion() ? 0 : s.config.reorderAnimationMs + FOLDER_CREATE_DELAY_EXTRA_MS;
      s.startTimer("create", delay, () => {
        const now = this.takeOutOfFolders(s.host.getLayout(), draggedIcons);
        const made = createFolderFromDrop(now, targetKey, droppedKey, name);
        if (made !== null) {
          const committed = this.commit(made, lostChildren);
          s.host.setLayout(committed);
          const folderId = madeFolderId(committed, targetKey, droppedKey);
          if (folderId !== undefined) {
            if (s.compact) s.host.onFolderCreateCommitted?.(drag, folderKeyOf(folderId), targetKey);
            s.emit(this.startCreateTransition(folderKeyOf(folderId)));
          }
        }
        s.emit({ folderDropFlight: null, folderPreviewFreezeTargetId: null, frozenOuterOrder: null, hiddenOuterItemIds: EMPTY_SET });
      });
      return null;
    }

    const m = s.host.getMetrics();
    if (s.compact && drag.context === "outer") {
      const outer = s.outerItems(working);
      const keys = new Set(outer.map(slotKeyOf));
      const order = drag.workingOrder.map((k) => (k === DRAG_HOLE_KEY ? null : k));
      const present = order.filter((k): k is string => k !== null);
      const holdsAll =
        drag.draggingIds.every((id) => present.includes(id)) && present.length === keys.size && new Set(present).size === present.length && present.every((k) => keys.has(k));
      if (drag.previewSlotIndex !== null && holdsAll) {
        this.placedIds = [...drag.draggingIds];
        return this.commit({ ...working, outerSlots: order, dockKeys: working.dockKeys.filter((k) => !drag.draggingIds.includes(k)) }, lostChildren);
      }
      const dropAt = drag.previewSlotIndex ?? drag.sourceSlotIndex;
      if (dropAt === null) return this.commit({ ...working, dockKeys: working.dockKeys.filter((k) => !drag.draggingIds.includes(k)) }, lostChildren);
    }
    const mode: DropMode = drag.context === "dock" ? "linear" : s.config.gridDropMode;
    const items = drag.context === "dock" ? working.items.filter((item) => working.dockKeys.includes(slotKeyOf(item))) : s.outerItems(working);
    const query = {
      baseItems: items,
      drag,
      pageSize: s.host.getPageSize(),
      columns: m.columns,
      nearestSlot: (x: number, y: number) => s.rules.targets.nearestSlot(drag, x, y, false),
      mode,
      sourceSlots: drag.context === "dock" ? working.dockKeys : working.outerSlots,
      previewSlots: drag.context === "outer" ? drag.workingOrder : null,
      compactPage: (slots: Slots, items: readonly LauncherItem[], ids: readonly string[], dropIndex: number) =>
        insertIntoCompactPage(slots, items, s.host.getPageSize(), m.columns, dropIndex, ids, s.minPages()),
    };
    if (s.compact && drag.context === "outer") query.nearestSlot = () => null;
    const placed = drag.draggingIds.length > 1 ? placeDroppedItems(query) : placeDroppedItem(query);
    const dragged = new Set(drag.draggingIds);
    if (drag.context === "dock") {
      working = { ...working, dockKeys: placed.slots.filter((k): k is string => k !== null), outerSlots: working.outerSlots.map((k) => (k !== null && dragged.has(k) ? null : k)) };
    } else {
      working = { ...working, outerSlots: placed.slots, dockKeys: working.dockKeys.filter((k) => !dragged.has(k)) };
      this.placedIds = [...drag.draggingIds];
    }
    return this.commit(working, lostChildren);
  }

  private finishInFolder(drag: DragState, layout: DragLayout): DragLayout | null {
    const s = this.s;
    const folderId = drag.sourceFolderId;
    if (folderId === null) return null;
    let order = drag.workingOrder;
    if (drag.hoverTargetId !== null && drag.hoverZone === "center") {
      const target = s.itemOf(drag.hoverTargetId, layout);
      if (target?.kind === "icon") order = moveHole(order, order.indexOf(drag.hoverTargetId));
    } else if (drag.hoverTargetId === null) {
      const grid = folderGrid(s, order);
      const nearest = grid === null ? null : nearestSlotIndex(grid, drag.pointerX, drag.pointerY, true);
      if (nearest !== null) order = moveHole(order, nearest);
    }
    const children = layout.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === folderId)?.children ?? [];
    const byKey = new Map(children.map((c) => [c.key, c]));
    const lead = drag.draggingItem as IconLauncherItem;
    const next = order.map((k) => (k === DRAG_HOLE_KEY ? lead : byKey.get(k ?? ""))).filter((c): c is IconLauncherItem => c !== undefined);
    if (next.length !== children.length) return null;
    return { ...layout, items: setFolderChildren(layout.items, folderId, next) };
  }

  /** Dragged icons leave the folders they sit in; those folders keep their other icons for now. */
  takeOutOfFolders(layout: DragLayout, icons: readonly IconLauncherItem[]): DragLayout {
    const keys = new Set(icons.map((i) => i.key));
    const byFolder = draggedChildrenByFolder(layout.items, keys);
    if (byFolder.size === 0) return layout;
    let items = layout.items.map((item) =>
      item.kind === "folder" && byFolder.has(item.id) ? { ...item, children: item.children.filter((c) => !keys.has(c.key)) } : item,
    );
    const present = new Set(items.filter((i) => i.kind === "icon").map((i) => (i as IconLauncherItem).key));
    items = [...items, ...icons.filter((icon) => !present.has(icon.key) && [...byFolder.values()].some((list) => list.some((c) => c.key === icon.key)))];
    return { ...layout, items };
  }

  /** Collapses the folders that lost icons, then filters the dock, packs the grid and drops empty pages. */
  private commit(layout: DragLayout, lostChildren: readonly string[]): DragLayout {
    let out = layout;
    for (const id of lostChildren) out = collapseFolderInLayout(out, id);
    return this.finalizeLayout(out);
  }

  finalizeLayout(layout: DragLayout): DragLayout {
    const s = this.s;
    const dockKeys = filterDockKeys(layout.dockKeys, layout.items.map(slotKeyOf));
    const withDock = { ...layout, dockKeys };
    const pageSize = s.host.getPageSize();
    const columns = s.host.getMetrics().columns;
    const outer = s.outerItems(withDock);
    const packed = packSlots(layout.outerSlots, outer, pageSize, columns);
    const outerSlots = s.compact ? compactOuterSlots(packed, outer, pageSize, columns, s.minPages()) : compactEmptyPages(packed, pageSize);
    return { ...withDock, outerSlots };
  }

  /** Clears what the last drop left on screen, unless a folder is still being made behind its flight. */
  resetDropVisuals(): void {
    const s = this.s;
    s.clearTimer("flights");
    s.clearTimer("transition");
    if (s.timers.has("create")) return;
    const shown = s.snapshot;
    if (shown.hiddenOuterItemIds.size > 0 || shown.dropImpact !== null || shown.folderCreateTransitionTargetId !== null || shown.multiDropFlight !== null) {
      s.emit({ hiddenOuterItemIds: EMPTY_SET, multiDropFlight: null, dropImpact: null, folderCreateTransitionTargetId: null });
    }
  }
}

/** The id of the folder a drop made of `targetKey` and `droppedKey`, in that order. */
function madeFolderId(layout: DragLayout, targetKey: string, droppedKey: string): string | undefined {
  return layout.items.find(
    (i): i is FolderLauncherItem => i.kind === "folder" && i.children[0]?.key === targetKey && i.children[1]?.key === droppedKey,
  )?.id;
}
