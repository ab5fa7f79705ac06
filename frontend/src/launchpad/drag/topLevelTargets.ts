// Targets at the top level: the nearest slot and candidate anchor of a point,
// the overlap hit of the dragged rectangle on the grid's shown page or in the
// dock, whether it qualifies for a folder preview, and the previewed cell.

import { DRAG_HOLE_KEY, dropSlotAnchors, findDropSlot, itemSpan } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";
import { dragPolicy } from "./dragConfig";
import {
  canPlaceOnPage,
  centreOf,
  containsPoint,
  dockInsertionIndex,
  draggedRect,
  findMaxOverlapHit,
  nearestSlotIndex,
  type OverlapCandidate,
  type OverlapHit,
} from "./dragKit";
import { draggedSize, folderGrid, outerGrid, targetRect } from "./dragGrids";
import type { DragSession } from "./dragSession";
import { pageSlots, type DragState } from "./dragTypes";

export class TopLevelTargets {
  /** The shown page's cells where the dragged item fits, for the order they were found in. */
  private dropAnchors: {
    order: Slots;
    pageOffset: number;
    item: LauncherItem;
    items: readonly LauncherItem[];
    pageSize: number;
    columns: number;
    rows: number;
    anchors: readonly number[];
  } | null = null;

  constructor(private readonly s: DragSession) {}

  nearestSlot(drag: DragState, x: number, y: number, allowOutside: boolean): number | null {
    const s = this.s;
    if (drag.context === "dock") {
      const slots = s.geometry.dockSlots().filter((sl) => !drag.draggingIds.includes(sl.key ?? ""));
      return dockInsertionIndex(s.geometry.dockRect(), slots, x, y, allowOutside);
    }
    if (drag.context === "folder") {
      const grid = folderGrid(s, drag.workingOrder);
      return grid === null ? null : nearestSlotIndex(grid, x, y, allowOutside);
    }
    const grid = outerGrid(s, drag.workingOrder);
    if (grid === null) return null;
    const items = s.outerItems();
    const span = itemSpan(drag.draggingItem);
    const pageSize = s.host.getPageSize();
    if (span.cols === 1 && span.rows === 1) {
      const index = nearestSlotIndex(grid, x, y, allowOutside);
      if (index !== null && canPlaceOnPage(drag.workingOrder, s.itemsByKeyOf(), index, span, grid.columns, pageSize)) return index;
    }
    // The shown page's cells alone: spans never cross pages, and covering the whole order
    // for every move would cost a pass over every item. Where the item fits is kept while the
    // order, the page and the item stay: the pointer only picks the nearest of those cells.
    const kept = this.dropAnchors;
    const anchors =
      kept !== null && kept.order === drag.workingOrder && kept.pageOffset === grid.pageOffset && kept.item === drag.draggingItem && kept.items === items && kept.pageSize === pageSize && kept.columns === grid.columns && kept.rows === grid.rows
        ? kept.anchors
        : null;
    const query = {
      pointerX: x,
      pointerY: y,
      gridRect: grid.rect,
      slots: anchors === null ? pageSlots(drag.workingOrder, grid.pageOffset, pageSize) : [],
      items,
      draggingItem: drag.draggingItem,
      columns: grid.columns,
      rows: grid.rows,
      itemWidth: grid.itemWidth,
      itemHeight: grid.itemHeight,
      pageOffset: 0,
      pageSize,
      gridGap: grid.gap,
      allowOutside,
    };
    let found = anchors;
    if (found === null) {
      found = dropSlotAnchors(query);
      this.dropAnchors = { order: drag.workingOrder, pageOffset: grid.pageOffset, item: drag.draggingItem, items, pageSize, columns: grid.columns, rows: grid.rows, anchors: found };
    }
    const local = findDropSlot(query, found);
    return local === undefined ? null : grid.pageOffset + local;
  }

  /** `nearest` is nearestSlot(drag, x, y, true), which a single cell's candidate is. */
  candidateAnchor(drag: DragState, x: number, y: number, nearest: number | null): number | null {
    const span = itemSpan(drag.draggingItem);
    if (drag.context === "outer" && (span.cols > 1 || span.rows > 1)) {
      const grid = outerGrid(this.s, drag.workingOrder);
      return grid === null ? null : nearestSlotIndex(grid, x, y, true, span);
    }
    return nearest;
  }

  findTopLevelHit(drag: DragState, x: number, y: number): OverlapHit | null {
    const s = this.s;
    const size = draggedSize(s, drag.draggingItem);
    const dragged = draggedRect(x, y, size.width, size.height);
    const m = s.host.getMetrics();
    if (drag.context === "dock") {
      const candidates: OverlapCandidate[] = [];
      const slots = s.geometry.dockSlots();
      slots.forEach((slot) => {
        if (slot.key === null || drag.draggingIds.includes(slot.key)) return;
        const index = drag.workingOrder.indexOf(slot.key);
        const c = centreOf(slot.rect);
        candidates.push({ id: slot.key, index: index >= 0 ? index : slots.indexOf(slot), rect: draggedRect(c.x, c.y, m.imageSize, m.imageSize) });
      });
      const square = draggedRect(x, y, m.imageSize, m.imageSize);
      return findMaxOverlapHit(square, { x, y }, candidates, drag.hoverTargetId, Math.max(1, m.imageSize));
    }
    const grid = outerGrid(s, drag.workingOrder);
    if (grid === null) return null;
    const byKey = s.itemsByKeyOf();
    const candidates: OverlapCandidate[] = [];
    const pageEnd = grid.pageOffset + s.host.getPageSize();
    for (let i = grid.pageOffset; i < pageEnd && i < drag.workingOrder.length; i += 1) {
      const key = drag.workingOrder[i];
      if (typeof key !== "string" || key === DRAG_HOLE_KEY || drag.draggingIds.includes(key)) continue;
      const rect = targetRect(grid, i, byKey.get(key), m.imageSize);
      if (rect !== null) candidates.push({ id: key, index: i, rect });
    }
    return findMaxOverlapHit(dragged, { x, y }, candidates, drag.hoverTargetId, Math.max(m.itemWidth, m.itemHeight));
  }

  qualifiesForFolder(drag: DragState, hit: OverlapHit): boolean {
    if (drag.draggingItem.kind === "folder" || hit.iou < dragPolicy.folderOverlapThreshold) return false;
    const target = this.s.itemOf(hit.targetId);
    if (target === undefined) return false;
    if (target.kind === "folder") return drag.draggingIds.every((id) => !id.startsWith("folder:"));
    return drag.draggingIds.length === 1;
  }

  overlapPreviewIndex(drag: DragState, hit: OverlapHit, x: number, y: number, candidate: number | null): number {
    const grid = outerGrid(this.s, drag.workingOrder);
    if (grid === null || !containsPoint(grid.rect, x, y)) return hit.targetIndex;
    const draggedSpan = itemSpan(drag.draggingItem);
    if (draggedSpan.cols > 1 || draggedSpan.rows > 1) return candidate ?? hit.targetIndex;
    const span = itemSpan(this.s.itemOf(hit.targetId));
    if (span.cols === 1 && span.rows === 1) return hit.targetIndex;
    const fx = Math.min(0.999999, Math.max(0, (x - hit.targetRect.left) / hit.targetRect.width));
    const fy = Math.min(0.999999, Math.max(0, (y - hit.targetRect.top) / hit.targetRect.height));
    let col = Math.floor(fx * span.cols);
    let row = Math.floor(fy * span.rows);
    if (hit.zone === "left") col = 0;
    if (hit.zone === "right") col = span.cols - 1;
    if (hit.zone === "up") row = 0;
    if (hit.zone === "down") row = span.rows - 1;
    return hit.targetIndex + row * grid.columns + col;
  }
}
