// The drag kit: pure pieces of the drag engine shared by both grid views.
// Hit tests, nearest slots, the dock insertion index, the pending-press rule,
// the list of dragged ids and the change test that decides when to render.
// Rectangles are in client px and come from the caller.

import { DRAG_HOLE_KEY, canOccupy, clampNumber, dropZoneOf, intersectRects, isFreeSlot, itemSpan, occupyCells, rectArea, type DropZone, type Rect } from "../../layout/slots";
import type { LauncherItem, Slots, Span } from "../../layout/types";
import { DOCK_HIT_MARGIN, HIT_STICKY_AREA, HIT_STICKY_IOU } from "./dragConfig";

export type DragContext = "outer" | "dock" | "folder";

export interface OverlapHit {
  targetId: string;
  targetIndex: number;
  targetRect: Rect;
  overlapRect: Rect;
  /** Intersection over the dragged rectangle's own area. */
  iou: number;
  intersectionArea: number;
  centerManhattanDistance: number;
  zone: DropZone;
}

export interface OverlapCandidate {
  id: string;
  index: number;
  rect: Rect;
}

export const containsPoint = (rect: Rect, x: number, y: number) =>
  x >= rect.left && x <= rect.left + rect.width && y >= rect.top && y <= rect.top + rect.height;

export const grow = (rect: Rect, by: number): Rect => ({
  left: rect.left - by,
  top: rect.top - by,
  width: rect.width + 2 * by,
  height: rect.height + 2 * by,
});

export const centreOf = (rect: Rect) => ({ x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 });

export function draggedRect(x: number, y: number, width: number, height: number): Rect {
  return { left: x - width / 2, top: y - height / 2, width, height };
}

/**
 * The candidate the dragged rectangle covers most. The current hover target
 * is kept while it stays close to the best, so the hit does not flicker
 * between two neighbours.
 */
export function findMaxOverlapHit(
  dragged: Rect,
  pointer: { x: number; y: number },
  candidates: readonly OverlapCandidate[],
  currentHoverId: string | null,
  stickyDistance: number,
): OverlapHit | null {
  const area = rectArea(dragged);
  if (area <= 0) return null;
  const hits: OverlapHit[] = [];
  for (const c of candidates) {
    const overlap = intersectRects(dragged, c.rect);
    if (overlap === undefined) continue;
    const intersectionArea = rectArea(overlap);
    const centre = centreOf(c.rect);
    hits.push({
      targetId: c.id,
      targetIndex: c.index,
      targetRect: c.rect,
      overlapRect: overlap,
      iou: intersectionArea / area,
      intersectionArea,
      centerManhattanDistance: Math.abs(pointer.x - centre.x) + Math.abs(pointer.y - centre.y),
      zone: dropZoneOf(c.rect, pointer.x, pointer.y),
    });
  }
  if (hits.length === 0) return null;
  hits.sort(
    (a, b) =>
      b.iou - a.iou ||
      b.intersectionArea - a.intersectionArea ||
      a.centerManhattanDistance - b.centerManhattanDistance ||
      a.targetIndex - b.targetIndex,
  );
  const best = hits[0]!;
  if (currentHoverId !== null && currentHoverId !== best.targetId) {
    const current = hits.find((h) => h.targetId === currentHoverId);
    if (
      current !== undefined &&
      current.iou >= best.iou - HIT_STICKY_IOU &&
      current.intersectionArea >= HIT_STICKY_AREA * best.intersectionArea &&
      current.centerManhattanDistance <= best.centerManhattanDistance + stickyDistance
    ) {
      return current;
    }
  }
  return best;
}

export interface CellGrid {
  rect: Rect;
  columns: number;
  rows: number;
  itemWidth: number;
  itemHeight: number;
  gap: number;
  pageOffset: number;
  orderLength: number;
}

/** The cell under a point; a point in a gap hits nothing. */
export function hitGridCell(grid: CellGrid, x: number, y: number): number | null {
  if (!containsPoint(grid.rect, x, y) || grid.columns < 1 || grid.rows < 1 || grid.itemWidth <= 0 || grid.itemHeight <= 0) return null;
  const ox = x - grid.rect.left;
  const oy = y - grid.rect.top;
  const col = Math.floor(ox / (grid.itemWidth + grid.gap));
  const row = Math.floor(oy / (grid.itemHeight + grid.gap));
  if (ox - col * (grid.itemWidth + grid.gap) > grid.itemWidth || oy - row * (grid.itemHeight + grid.gap) > grid.itemHeight) return null;
  if (col >= grid.columns || row >= grid.rows) return null;
  return grid.pageOffset + row * grid.columns + col;
}

export function nearestSlotIndex(grid: CellGrid, x: number, y: number, allowOutside: boolean, span: Span = { cols: 1, rows: 1 }): number | null {
  if (grid.columns < 1 || grid.rows < 1 || grid.itemWidth <= 0 || grid.itemHeight <= 0 || grid.orderLength <= 0) return null;
  if (!allowOutside && !containsPoint(grid.rect, x, y)) return null;
  const cx = clampNumber(x, grid.rect.left, grid.rect.left + grid.rect.width);
  const cy = clampNumber(y, grid.rect.top, grid.rect.top + grid.rect.height);
  const extentW = span.cols * grid.itemWidth + (span.cols - 1) * grid.gap;
  const extentH = span.rows * grid.itemHeight + (span.rows - 1) * grid.gap;
  const col = clampNumber(Math.round((cx - grid.rect.left - extentW / 2) / (grid.itemWidth + grid.gap)), 0, Math.max(0, grid.columns - span.cols));
  const row = clampNumber(Math.round((cy - grid.rect.top - extentH / 2) / (grid.itemHeight + grid.gap)), 0, Math.max(0, grid.rows - span.rows));
  return clampNumber(grid.pageOffset + row * grid.columns + col, 0, grid.orderLength - 1);
}

export const nearestSpanAnchorIndex = (grid: CellGrid, x: number, y: number, span: Span, allowOutside: boolean) =>
  nearestSlotIndex(grid, x, y, allowOutside, span);

export interface DockSlotGeometry {
  key: string | null;
  rect: Rect;
}

/** Where a drop in the dock goes: between the item centres the pointer passed. */
export function dockInsertionIndex(
  container: Rect | null,
  slots: readonly DockSlotGeometry[],
  x: number,
  y: number,
  allowOutside: boolean,
): number | null {
  if (!allowOutside && (container === null || !containsPoint(grow(container, DOCK_HIT_MARGIN), x, y))) return null;
  if (slots.length === 0) return 0;
  let before = 0;
  for (const slot of slots) {
    if (slot.key === null && containsPoint(slot.rect, x, y)) return before;
    if (slot.key !== null) before += 1;
  }
  const centres = slots.filter((s) => s.key !== null).map((s) => centreOf(s.rect).x);
  if (centres.length === 0 || x <= centres[0]!) return 0;
  let index = 1;
  for (let i = 0; i + 1 < centres.length; i += 1) if ((centres[i]! + centres[i + 1]!) / 2 <= x) index += 1;
  return index;
}

export function topLevelContextAt(dockRect: Rect | null, x: number, y: number): "dock" | "outer" {
  return dockRect !== null && containsPoint(grow(dockRect, DOCK_HIT_MARGIN), x, y) ? "dock" : "outer";
}

export type PendingDecision = "wait" | "begin" | "abort";

export function resolvePendingPress(
  press: { startX: number; startY: number; activateOnMove?: boolean },
  x: number,
  y: number,
  tolerance: number,
): PendingDecision {
  if (Math.hypot(x - press.startX, y - press.startY) <= tolerance) return "wait";
  return press.activateOnMove ? "begin" : "abort";
}

export interface DragIdSources {
  context: DragContext;
  leadId: string;
  leadIsFolder: boolean;
  selectionMode: boolean;
  selected: ReadonlySet<string>;
  gridOrder: readonly (string | null)[];
  dockOrder: readonly (string | null)[];
  /** Folder id → its children's keys, in item order. */
  folders: ReadonlyArray<{ id: string; children: readonly string[] }>;
  sourceFolderId: string | null;
  openFolderId: string | null;
}

/** The lead, then the selected icons in the order the starting context sets. */
export function resolveDragIds(s: DragIdSources): string[] {
  if (!s.selectionMode || s.leadIsFolder) return [s.leadId];
  const out: string[] = [s.leadId];
  const add = (key: string | null | undefined) => {
    if (typeof key === "string" && key !== DRAG_HOLE_KEY && s.selected.has(key) && !key.startsWith("folder:") && !out.includes(key)) out.push(key);
  };
  const fromGrid = () => s.gridOrder.forEach(add);
  const fromDock = () => s.dockOrder.forEach(add);
  const fromFolders = () => {
    const first = s.sourceFolderId ?? s.openFolderId;
    const ordered = [...s.folders.filter((f) => f.id === first), ...s.folders.filter((f) => f.id !== first)];
    for (const folder of ordered) folder.children.forEach(add);
  };
  const sequence =
    s.context === "folder" ? [fromFolders, fromDock, fromGrid] : s.context === "dock" ? [fromDock, fromFolders, fromGrid] : [fromGrid, fromDock, fromFolders];
  for (const step of sequence) step();
  return out;
}

export const evasionSignature = (targetId: string, zone: DropZone) => `${targetId}:${zone}`;

export function computeEvasionWait(now: number, dwellStartedAt: number, lastEvasionAt: number | null, dwellMs: number, cooldownMs: number): number {
  const dwellLeft = Math.max(0, dwellMs - (now - dwellStartedAt));
  const cooldownLeft = lastEvasionAt === null ? 0 : Math.max(0, cooldownMs - (now - lastEvasionAt));
  return Math.ceil(Math.max(dwellLeft, cooldownLeft));
}

export function sameOrder(a: readonly (string | null)[] | null, b: readonly (string | null)[] | null): boolean {
  if (a === b) return true;
  if (a === null || b === null || a.length !== b.length) return false;
  return a.every((v, i) => v === b[i]);
}

/** The step a folder-panel hole takes: at most one along the order. */
export function moveHole(order: Slots, to: number): Slots {
  const from = order.indexOf(DRAG_HOLE_KEY);
  if (from < 0) return order;
  const out = [...order];
  out.splice(from, 1);
  out.splice(clampNumber(to, 0, out.length), 0, DRAG_HOLE_KEY);
  return out;
}

/**
 * Whether `span` fits at `index`, as `canPlaceAt` answers, from the cells of the index's page
 * alone (spans never cross pages): a drag asks every frame, and the whole order's cover costs
 * a pass over every item.
 */
export function canPlaceOnPage(order: Slots, byKey: ReadonlyMap<string, LauncherItem>, index: number, span: Span, columns: number, pageSize: number): boolean {
  const value = order[index];
  if (!(value === undefined || isFreeSlot(value))) return false;
  const size = Math.max(1, pageSize);
  const start = Math.floor(index / size) * size;
  const occupancy: Slots = new Array<string | null>(size).fill(null);
  for (let i = 0; i < size; i += 1) {
    const key = order[start + i];
    if (typeof key !== "string") continue;
    const item = byKey.get(key);
    if (item !== undefined) occupyCells(occupancy, i, key, itemSpan(item), columns, size);
  }
  return canOccupy(occupancy, index - start, span, columns, size);
}
