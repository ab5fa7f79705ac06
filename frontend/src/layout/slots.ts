// The grid slot engine: pure functions that place launcher items on pages of
// a fixed grid. A slots array has one element per global cell index
// (page × pageSize + row × columns + column) holding the slot key of the
// item anchored there; the rest of a larger item's cells stay null. Nothing
// here keeps state, calls the back end or touches the page, and every search
// is bounded so that a degenerate grid (one column, a one-cell page) cannot
// make it run without end.

import type { GridCell, IconListItem, ItemCoordinates, LauncherItem, Slots, Span } from "./types";

export const DRAG_HOLE_KEY = "__pinnacove.drag-hole__";
export const SEARCH_CELL_BOUND = 100_000;
export const NEAREST_SEARCH_ROUNDS = 64;
export const DROP_ZONE_CENTER_SHARE = 0.45;
export const DOCK_ITEM_GAP = 14;

type SlotValue = string | null | undefined;

export function isFreeSlot(value: SlotValue): boolean {
  return value === null || value === DRAG_HOLE_KEY;
}

/** Empty for writing: free, or past the end of the array. */
function isOpen(value: SlotValue): boolean {
  return value === undefined || isFreeSlot(value);
}

function atLeastOne(value: number): number {
  return Number.isFinite(value) && value >= 1 ? Math.floor(value) : 1;
}

export function rowsPerPage(columns: number, pageSize: number): number {
  return Math.ceil(atLeastOne(pageSize) / atLeastOne(columns));
}

export function clampNumber(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export function slotKeyOf(item: LauncherItem): string {
  return item.kind === "icon" ? item.key : `folder:${item.id}`;
}

export function iconKeyOf(icon: IconListItem): string {
  return icon.id;
}

export function itemSpan(item: LauncherItem | undefined): Span {
  if (item === undefined || item.kind !== "folder") return { cols: 1, rows: 1 };
  switch (item.size) {
    case "1x2":
      return { cols: 1, rows: 2 };
    case "2x1":
      return { cols: 2, rows: 1 };
    case "2x2":
      return { cols: 2, rows: 2 };
    default:
      return { cols: 1, rows: 1 };
  }
}

export function itemsByKey(items: readonly LauncherItem[]): Map<string, LauncherItem> {
  const map = new Map<string, LauncherItem>();
  for (const item of items) map.set(slotKeyOf(item), item);
  return map;
}

// An arrangement's item list stays the same array for a whole drag, which asks for its map
// at every pointer move and render: made once per list.
const sharedMaps = new WeakMap<readonly LauncherItem[], ReadonlyMap<string, LauncherItem>>();

/** `itemsByKey`, kept per item list; the map must not be changed. */
export function sharedItemsByKey(items: readonly LauncherItem[]): ReadonlyMap<string, LauncherItem> {
  let map = sharedMaps.get(items);
  if (map === undefined) sharedMaps.set(items, (map = itemsByKey(items)));
  return map;
}

// ---- Index and cell arithmetic ----

export function indexToCell(index: number, columns: number, pageSize: number): GridCell {
  const cols = atLeastOne(columns);
  const size = atLeastOne(pageSize);
  const i = Math.max(0, Math.floor(index));
  const page = Math.floor(i / size);
  const local = i - page * size;
  return { page, row: Math.floor(local / cols), col: local % cols };
}

const isCellNumber = (n: unknown): n is number => typeof n === "number" && Number.isInteger(n) && n >= 0;

export function cellToIndex(cell: GridCell, columns: number, pageSize: number): number | undefined {
  const cols = atLeastOne(columns);
  const size = atLeastOne(pageSize);
  if (!isCellNumber(cell.page) || !isCellNumber(cell.row) || !isCellNumber(cell.col)) return undefined;
  if (cell.col >= cols || cell.row >= rowsPerPage(cols, size)) return undefined;
  const local = cell.row * cols + cell.col;
  if (local >= size) return undefined;
  return cell.page * size + local;
}

export function cellToIndexClamped(cell: GridCell, columns: number, pageSize: number): number | undefined {
  const cols = atLeastOne(columns);
  const size = atLeastOne(pageSize);
  if (!isCellNumber(cell.page) || !isCellNumber(cell.row) || !isCellNumber(cell.col)) return undefined;
  const row = Math.min(cell.row, rowsPerPage(cols, size) - 1);
  const col = Math.min(cell.col, cols - 1);
  return cell.page * size + Math.min(row * cols + col, size - 1);
}

export function compareCells(a: GridCell, b: GridCell): number {
  return a.page - b.page || a.row - b.row || a.col - b.col;
}

export function firstCell(cells: readonly GridCell[]): GridCell | undefined {
  let best: GridCell | undefined;
  for (const cell of cells) if (best === undefined || compareCells(cell, best) < 0) best = cell;
  return best;
}

export function pageStartIndex(index: number, pageSize: number): number {
  const size = atLeastOne(pageSize);
  return Math.floor(Math.max(0, index) / size) * size;
}

export function pagePosition(index: number, pageStart: number, columns: number): { row: number; col: number } {
  const cols = atLeastOne(columns);
  const local = index - pageStart;
  return { row: Math.floor(local / cols), col: local % cols };
}

export function pageCount(slots: readonly SlotValue[], pageSize: number): number {
  return Math.max(1, Math.ceil(slots.length / atLeastOne(pageSize)));
}

const holdsKey = (value: SlotValue): boolean => typeof value === "string" && value !== DRAG_HOLE_KEY;

export function usedPageCount(slots: readonly SlotValue[], pageSize: number): number {
  for (let i = slots.length - 1; i >= 0; i -= 1) {
    if (holdsKey(slots[i])) return Math.floor(i / atLeastOne(pageSize)) + 1;
  }
  return 1;
}

export function isPageEmpty(slots: readonly SlotValue[], page: number, pageSize: number): boolean {
  const size = atLeastOne(pageSize);
  for (let i = page * size; i < (page + 1) * size && i < slots.length; i += 1) if (holdsKey(slots[i])) return false;
  return true;
}

export function isLastPageEmpty(slots: readonly SlotValue[], pageSize: number): boolean {
  const pages = pageCount(slots, pageSize);
  return pages > 1 && isPageEmpty(slots, pages - 1, pageSize);
}

export function compactEmptyPages(slots: readonly SlotValue[], pageSize: number): Slots {
  const size = atLeastOne(pageSize);
  const out: Slots = [];
  for (let start = 0; start < slots.length; start += size) {
    const page: Slots = [];
    for (let i = start; i < start + size; i += 1) page.push(i < slots.length ? (slots[i] ?? null) : null);
    if (page.some(holdsKey)) out.push(...page);
  }
  return out.length > 0 ? out : new Array<string | null>(size).fill(null);
}

export function sameSlots(a: readonly SlotValue[], b: readonly SlotValue[]): boolean {
  return a.length === b.length && a.every((value, i) => value === b[i]);
}

// ---- Spans and occupancy ----

export function spanCells(anchor: number, span: Span, columns: number, pageSize: number): number[] | undefined {
  if (!Number.isInteger(anchor) || anchor < 0) return undefined;
  const cols = atLeastOne(columns);
  const size = atLeastOne(pageSize);
  const { page, row, col } = indexToCell(anchor, cols, size);
  if (col + span.cols > cols || row + span.rows > rowsPerPage(cols, size)) return undefined;
  const cells: number[] = [];
  for (let r = 0; r < span.rows; r += 1) {
    for (let c = 0; c < span.cols; c += 1) {
      const local = (row + r) * cols + col + c;
      if (local >= size) return undefined;
      cells.push(page * size + local);
    }
  }
  return cells;
}

export function canOccupy(
  occupancy: readonly SlotValue[],
  anchor: number,
  span: Span,
  columns: number,
  pageSize: number,
): boolean {
  const cells = spanCells(anchor, span, columns, pageSize);
  return cells !== undefined && cells.every((i) => isOpen(occupancy[i]));
}

function growToCover(array: Slots, index: number, pageSize: number): void {
  const size = atLeastOne(pageSize);
  while (array.length <= index) for (let i = 0; i < size; i += 1) array.push(null);
}

/** Writes the key into every cell of the span; changes the array it is given. */
export function occupyCells(
  occupancy: Slots,
  anchor: number,
  key: string,
  span: Span,
  columns: number,
  pageSize: number,
): boolean {
  const cells = spanCells(anchor, span, columns, pageSize);
  if (cells === undefined) return false;
  growToCover(occupancy, cells[cells.length - 1]!, pageSize);
  for (const i of cells) occupancy[i] = key;
  return true;
}

export function buildOccupancy(
  slots: readonly SlotValue[],
  items: readonly LauncherItem[],
  columns: number,
  pageSize: number,
): { occupancy: Slots; anchors: Map<string, number> } {
  // A drag asks for the shown page's occupancy at every move, over the same item list.
  const byKey = sharedItemsByKey(items);
  const occupancy: Slots = new Array<string | null>(atLeastOne(pageSize)).fill(null);
  const anchors = new Map<string, number>();
  slots.forEach((key, index) => {
    if (typeof key !== "string" || key === DRAG_HOLE_KEY) return;
    const item = byKey.get(key);
    if (item === undefined) return;
    growToCover(occupancy, index, pageSize);
    if (occupyCells(occupancy, index, key, itemSpan(item), columns, pageSize)) anchors.set(key, index);
  });
  return { occupancy, anchors };
}

export function canPlaceAt(
  slots: readonly SlotValue[],
  items: readonly LauncherItem[],
  index: number,
  span: Span,
  columns: number,
  pageSize: number,
): boolean {
  if (!isOpen(slots[index])) return false;
  const { occupancy } = buildOccupancy(slots, items, columns, pageSize);
  return canOccupy(occupancy, index, span, columns, pageSize);
}

export function buildCoordinates(
  slots: readonly SlotValue[],
  items: readonly LauncherItem[],
  pageSize: number,
  columns: number,
): ItemCoordinates[] {
  const byKey = itemsByKey(items);
  const seen = new Set<string>();
  const out: ItemCoordinates[] = [];
  slots.forEach((key, index) => {
    if (typeof key !== "string" || key === DRAG_HOLE_KEY || seen.has(key)) return;
    const item = byKey.get(key);
    if (item === undefined) return;
    seen.add(key);
    const cells = spanCells(index, itemSpan(item), columns, pageSize) ?? [index];
    out.push({ id: key, cells: cells.map((i) => indexToCell(i, columns, pageSize)) });
  });
  return out;
}

export interface PageEntry {
  id: string;
  item: LauncherItem;
  index: number;
  localIndex: number;
  row: number;
  col: number;
  span: Span;
}

export function pageEntries(
  slots: readonly SlotValue[],
  items: readonly LauncherItem[],
  page: number,
  pageSize: number,
  columns: number,
): PageEntry[] {
  const size = atLeastOne(pageSize);
  const cols = atLeastOne(columns);
  const byKey = sharedItemsByKey(items);
  const start = Math.max(0, Math.floor(page)) * size;
  const out: PageEntry[] = [];
  for (let index = start; index < start + size && index < slots.length; index += 1) {
    const key = slots[index];
    if (typeof key !== "string" || key === DRAG_HOLE_KEY) continue;
    const item = byKey.get(key);
    if (item === undefined) continue;
    const localIndex = index - start;
    out.push({
      id: key,
      item,
      index,
      localIndex,
      row: Math.floor(localIndex / cols),
      col: localIndex % cols,
      span: itemSpan(item),
    });
  }
  return out;
}

// ---- Placement ----

let clampWarnings = 0;

/** A span limited to the grid; a reduction is reported a few times per page load. */
export function clampSpan(span: Span, columns: number, pageSize: number): Span {
  const cols = atLeastOne(columns);
  const rows = rowsPerPage(cols, pageSize);
  const clamped = { cols: clampNumber(span.cols, 1, cols), rows: clampNumber(span.rows, 1, rows) };
  if ((clamped.cols !== span.cols || clamped.rows !== span.rows) && clampWarnings < 5) {
    clampWarnings += 1;
    console.error(
      `[layout] item span ${span.cols}x${span.rows} does not fit grid columns=${cols} pageSize=${atLeastOne(pageSize)}; clamping (grid metrics degenerated?)`,
    );
  }
  return clamped;
}

/** Page difference, then in-page Manhattan distance, then index difference. */
export function anchorDistance(origin: number, candidate: number, columns: number, pageSize: number): [number, number, number] {
  const a = indexToCell(origin, columns, pageSize);
  const b = indexToCell(candidate, columns, pageSize);
  return [Math.abs(a.page - b.page), Math.abs(a.row - b.row) + Math.abs(a.col - b.col), Math.abs(origin - candidate)];
}

function isCloser(a: [number, number, number], b: [number, number, number]): boolean {
  return a[0] !== b[0] ? a[0] < b[0] : a[1] !== b[1] ? a[1] < b[1] : a[2] < b[2];
}

export interface PackOptions {
  preferredAnchorById?: ReadonlyMap<string, number> | Record<string, number>;
  fallbackOriginAnchorById?: ReadonlyMap<string, number> | Record<string, number>;
  preserveSourceAnchors?: boolean;
  spillStrategy?: "nearest" | "row-major-forward";
}

function entriesOf(map: PackOptions["preferredAnchorById"]): Array<[string, number]> {
  if (map === undefined) return [];
  return map instanceof Map ? [...map.entries()] : Object.entries(map);
}

function trimTrailingEmptyPages(slots: Slots, pageSize: number): Slots {
  const size = atLeastOne(pageSize);
  if (slots.length === 0) return new Array<string | null>(size).fill(null);
  const padded = [...slots];
  while (padded.length % size !== 0) padded.push(null);
  while (padded.length > size && isPageEmpty(padded, padded.length / size - 1, size)) padded.length -= size;
  return padded;
}

/** Places keys into a result array that grows by whole pages. */
class Packer {
  readonly result: Slots = [];
  readonly occupancy: Slots = [];
  readonly placed = new Set<string>();
  cursor = 0;

  constructor(
    readonly byKey: Map<string, LauncherItem>,
    readonly columns: number,
    readonly pageSize: number,
  ) {}

  span(key: string): Span {
    return clampSpan(itemSpan(this.byKey.get(key)), this.columns, this.pageSize);
  }

  fits(key: string, anchor: number): boolean {
    return anchor >= 0 && isOpen(this.result[anchor]) && canOccupy(this.occupancy, anchor, this.span(key), this.columns, this.pageSize);
  }

  tryPlace(key: string, anchor: number): boolean {
    if (!this.byKey.has(key) || this.placed.has(key) || !Number.isInteger(anchor) || !this.fits(key, anchor)) return false;
    this.write(key, anchor);
    return true;
  }

  write(key: string, anchor: number): void {
    growToCover(this.result, anchor, this.pageSize);
    this.result[anchor] = key;
    occupyCells(this.occupancy, anchor, key, this.span(key), this.columns, this.pageSize);
    this.placed.add(key);
    this.cursor = Math.max(this.cursor, anchor + 1);
  }

  firstFitFrom(key: string, start: number): number | undefined {
    for (let i = Math.max(0, start); i < SEARCH_CELL_BOUND; i += 1) if (this.fits(key, i)) return i;
    return undefined;
  }

  nearestTo(key: string, origin: number): number | undefined {
    const size = this.pageSize;
    let end = Math.max(this.result.length, size, (Math.floor(origin / size) + 1) * size);
    for (let round = 0; round < NEAREST_SEARCH_ROUNDS; round += 1) {
      let best: number | undefined;
      let bestDistance: [number, number, number] | undefined;
      for (let i = 0; i < end; i += 1) {
        if (!this.fits(key, i)) continue;
        const distance = anchorDistance(origin, i, this.columns, size);
        if (bestDistance === undefined || isCloser(distance, bestDistance)) {
          best = i;
          bestDistance = distance;
        }
      }
      if (best !== undefined) return best;
      end += size;
    }
    return this.firstFitFrom(key, 0);
  }

  /** The last resort: the first index of the page after the result's last page. */
  forcePlace(key: string): void {
    const anchor = this.firstFitFrom(key, 0) ?? Math.ceil(this.result.length / this.pageSize) * this.pageSize;
    this.write(key, anchor);
  }
}

export function packSlots(
  slots: readonly SlotValue[],
  items: readonly LauncherItem[],
  pageSize: number,
  columns: number,
  options: PackOptions = {},
): Slots {
  const size = atLeastOne(pageSize);
  const cols = atLeastOne(columns);
  const byKey = itemsByKey(items);
  const packer = new Packer(byKey, cols, size);
  const preserve = options.preserveSourceAnchors ?? true;
  const fallback = new Map(entriesOf(options.fallbackOriginAnchorById));
  const origins = new Map<string, number>(fallback);

  for (const [key, anchor] of entriesOf(options.preferredAnchorById)) packer.tryPlace(key, anchor);

  slots.forEach((key, index) => {
    if (typeof key !== "string" || key === DRAG_HOLE_KEY || !byKey.has(key) || packer.placed.has(key)) return;
    if (!origins.has(key)) origins.set(key, index);
    if (preserve) packer.tryPlace(key, index);
  });

  for (const item of items) {
    const key = slotKeyOf(item);
    if (packer.placed.has(key)) continue;
    const origin = origins.get(key);
    let anchor: number | undefined;
    if (origin !== undefined && options.spillStrategy === "row-major-forward") anchor = packer.firstFitFrom(key, origin);
    else if (origin !== undefined) anchor = packer.nearestTo(key, origin);
    else anchor = packer.firstFitFrom(key, packer.cursor);
    if (anchor !== undefined) packer.write(key, anchor);
    else packer.forcePlace(key);
  }
  return trimTrailingEmptyPages(packer.result, size);
}

export function relayoutSlots(
  slots: readonly SlotValue[],
  items: readonly LauncherItem[],
  oldPageSize: number,
  newPageSize: number,
  oldColumns: number,
  newColumns: number,
  coordinates?: readonly ItemCoordinates[] | null,
): Slots {
  const oldSize = atLeastOne(oldPageSize);
  const newSize = atLeastOne(newPageSize);
  const oldCols = atLeastOne(oldColumns);
  const newCols = atLeastOne(newColumns);
  if (oldSize === 1 && newSize > 1) return packSlots(slots, items, newSize, newCols);

  const byKey = itemsByKey(items);
  const firstOccurrences: Array<{ key: string; page: number; index: number }> = [];
  const seen = new Set<string>();
  slots.forEach((key, index) => {
    if (typeof key !== "string" || key === DRAG_HOLE_KEY || !byKey.has(key) || seen.has(key)) return;
    seen.add(key);
    firstOccurrences.push({ key, page: Math.floor(index / oldSize), index });
  });

  if (coordinates && coordinates.length > 0) {
    const firstCells = new Map<string, GridCell>();
    for (const entry of coordinates) {
      const cell = firstCell(entry.cells);
      if (byKey.has(entry.id) && cell !== undefined && !firstCells.has(entry.id)) firstCells.set(entry.id, cell);
    }
    const packer = new Packer(byKey, newCols, newSize);
    const queue: Array<{ key: string; page: number }> = [];
    for (const { key, page } of firstOccurrences) {
      const cell = firstCells.get(key);
      const target = cell !== undefined && cell.page === page ? cellToIndex(cell, newCols, newSize) : undefined;
      if (target === undefined || !packer.tryPlace(key, target)) queue.push({ key, page });
    }
    for (const { key, page } of queue) {
      const anchor = packer.firstFitFrom(key, page * newSize);
      if (anchor !== undefined) packer.write(key, anchor);
      else packer.forcePlace(key);
    }
    return trimTrailingEmptyPages(packer.result, newSize);
  }

  if (oldSize === newSize && oldCols === newCols) return packSlots(slots, items, newSize, newCols);

  // Reflow page by page: an item keeps its local index where it still fits;
  // the rest go onto extra pages inserted right after its page.
  const out: Slots = [];
  const pages = Math.ceil(slots.length / oldSize);
  for (let page = 0; page < pages; page += 1) {
    const packer = new Packer(byKey, newCols, newSize);
    const overflow: string[] = [];
    for (const { key, index } of firstOccurrences.filter((entry) => entry.page === page)) {
      const local = index - page * oldSize;
      if (local >= newSize || !packer.tryPlace(key, local)) overflow.push(key);
    }
    out.push(...pageOf(packer.result, newSize));
    let extra = new Packer(byKey, newCols, newSize);
    for (const key of overflow) {
      let anchor = firstFitOnPage(extra, key, newSize);
      if (anchor === undefined && extra.placed.size > 0) {
        out.push(...pageOf(extra.result, newSize));
        extra = new Packer(byKey, newCols, newSize);
        anchor = firstFitOnPage(extra, key, newSize);
      }
      extra.write(key, anchor ?? 0);
    }
    if (extra.placed.size > 0) out.push(...pageOf(extra.result, newSize));
  }
  return out.length > 0 ? out : new Array<string | null>(newSize).fill(null);
}

function firstFitOnPage(packer: Packer, key: string, pageSize: number): number | undefined {
  for (let i = 0; i < pageSize; i += 1) if (packer.fits(key, i)) return i;
  return undefined;
}

function pageOf(slots: Slots, pageSize: number): Slots {
  const page = slots.slice(0, pageSize);
  while (page.length < pageSize) page.push(null);
  return page;
}

export interface ResizeAnchorQuery {
  slots: readonly SlotValue[];
  items: readonly LauncherItem[];
  itemId: string;
  currentAnchorIndex: number;
  currentSpan: Span;
  nextSpan: Span;
  columns: number;
  pageSize: number;
}

export function findResizeAnchor(query: ResizeAnchorQuery): number | undefined {
  const { slots, items, itemId, currentAnchorIndex, currentSpan, nextSpan, columns, pageSize } = query;
  if (currentAnchorIndex < 0) return undefined;
  const cols = atLeastOne(columns);
  const { occupancy } = buildOccupancy(slots, items, cols, pageSize);
  const own = new Set(spanCells(currentAnchorIndex, currentSpan, cols, pageSize) ?? [currentAnchorIndex]);
  let best: { anchor: number; blockers: number; dr: number; dc: number } | undefined;
  const maxUp = Math.max(0, nextSpan.rows - currentSpan.rows);
  const maxLeft = Math.max(0, nextSpan.cols - currentSpan.cols);
  const origin = indexToCell(currentAnchorIndex, cols, pageSize);
  for (let dr = 0; dr <= maxUp; dr += 1) {
    for (let dc = 0; dc <= maxLeft; dc += 1) {
      const anchor = cellToIndex({ page: origin.page, row: origin.row - dr, col: origin.col - dc }, cols, pageSize);
      if (anchor === undefined) continue;
      const cells = spanCells(anchor, nextSpan, cols, pageSize);
      if (cells === undefined) continue;
      const blockers = cells.filter((i) => !own.has(i) && holdsKey(occupancy[i]) && occupancy[i] !== itemId).length;
      const candidate = { anchor, blockers, dr, dc };
      if (best === undefined || isBetterResize(candidate, best)) best = candidate;
    }
  }
  return best?.anchor;
}

function isBetterResize(
  a: { blockers: number; dr: number; dc: number },
  b: { blockers: number; dr: number; dc: number },
): boolean {
  if (a.blockers !== b.blockers) return a.blockers < b.blockers;
  if (a.dr + a.dc !== b.dr + b.dc) return a.dr + a.dc < b.dr + b.dc;
  if (a.dr !== b.dr) return a.dr < b.dr;
  return a.dc < b.dc;
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface DropSlotQuery {
  pointerX: number;
  pointerY: number;
  gridRect: Rect;
  slots: readonly SlotValue[];
  items: readonly LauncherItem[];
  draggingItem: LauncherItem;
  columns: number;
  rows: number;
  itemWidth: number;
  itemHeight: number;
  pageOffset: number;
  pageSize: number;
  gridGap: number;
  allowOutside?: boolean;
}

export type DropAnchorQuery = Pick<DropSlotQuery, "slots" | "items" | "draggingItem" | "columns" | "rows" | "pageOffset" | "pageSize">;

/**
 * The cells findDropSlot chooses among, in row-major order: open ones where the dragged item's
 * span fits. They do not depend on the pointer, so a caller may keep them while the order stays.
 */
export function dropSlotAnchors(q: DropAnchorQuery): number[] {
  const { occupancy } = buildOccupancy(q.slots, q.items, q.columns, q.pageSize);
  const span = itemSpan(q.draggingItem);
  const out: number[] = [];
  for (let row = 0; row < q.rows; row += 1) {
    for (let col = 0; col < q.columns; col += 1) {
      const index = q.pageOffset + row * q.columns + col;
      if (index >= q.pageOffset + q.pageSize) continue;
      if (isOpen(q.slots[index]) && canOccupy(occupancy, index, span, q.columns, q.pageSize)) out.push(index);
    }
  }
  return out;
}

/** The anchor nearest the pointer among `anchors` (dropSlotAnchors of the same query); the first of equals. */
export function findDropSlot(q: DropSlotQuery, anchors: readonly number[] = dropSlotAnchors(q)): number | undefined {
  const { gridRect: rect } = q;
  const inside =
    q.pointerX >= rect.left &&
    q.pointerX <= rect.left + rect.width &&
    q.pointerY >= rect.top &&
    q.pointerY <= rect.top + rect.height;
  if (!inside && !q.allowOutside) return undefined;
  const span = itemSpan(q.draggingItem);
  let best: number | undefined;
  let bestDistance = Infinity;
  for (const index of anchors) {
    const local = index - q.pageOffset;
    const row = Math.floor(local / q.columns);
    const col = local % q.columns;
    const cx = rect.left + col * (q.itemWidth + q.gridGap) + (span.cols * q.itemWidth + (span.cols - 1) * q.gridGap) / 2;
    const cy = rect.top + row * (q.itemHeight + q.gridGap) + (span.rows * q.itemHeight + (span.rows - 1) * q.gridGap) / 2;
    const distance = Math.abs(q.pointerX - cx) + Math.abs(q.pointerY - cy);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

export function nearestFreeSlotOnPage(
  slots: readonly SlotValue[],
  pageStart: number,
  pageSize: number,
  columns: number,
  target: number,
): number | undefined {
  const goal = pagePosition(target, pageStart, columns);
  let best: number | undefined;
  let bestDistance = Infinity;
  for (let i = pageStart; i < pageStart + atLeastOne(pageSize); i += 1) {
    if (i === target || !isFreeSlot(slots[i])) continue;
    const here = pagePosition(i, pageStart, columns);
    const distance = Math.abs(here.row - goal.row) + Math.abs(here.col - goal.col);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// ---- Pointer geometry ----

export type DropZone = "center" | "left" | "right" | "up" | "down";

export function dropZoneOf(rect: Rect, x: number, y: number): DropZone {
  const cx = rect.left + rect.width / 2;
  const cy = rect.top + rect.height / 2;
  const dx = x - cx;
  const dy = y - cy;
  if (Math.abs(dx) <= (rect.width * DROP_ZONE_CENTER_SHARE) / 2 && Math.abs(dy) <= (rect.height * DROP_ZONE_CENTER_SHARE) / 2) {
    return "center";
  }
  if (Math.abs(dx) >= Math.abs(dy)) return dx < 0 ? "left" : "right";
  return dy < 0 ? "up" : "down";
}

export function intersectRects(a: Rect, b: Rect): Rect | undefined {
  const left = Math.max(a.left, b.left);
  const top = Math.max(a.top, b.top);
  const right = Math.min(a.left + a.width, b.left + b.width);
  const bottom = Math.min(a.top + a.height, b.top + b.height);
  if (right - left <= 0 || bottom - top <= 0) return undefined;
  return { left, top, width: right - left, height: bottom - top };
}

export function rectArea(rect: Rect): number {
  return Math.max(0, rect.width) * Math.max(0, rect.height);
}

/** Keys of `icons` that were not in `before`, in list order, each once. */
export function newIconKeys(before: ReadonlySet<string>, icons: ReadonlyArray<{ id: string }>): string[] {
  const keys: string[] = [];
  for (const icon of icons) {
    if (!before.has(icon.id) && !keys.includes(icon.id)) keys.push(icon.id);
  }
  return keys;
}

// ---- Dock lists ----

export function filterDockKeys(stored: readonly unknown[], known: ReadonlySet<string> | readonly string[]): string[] {
  const knownSet = known instanceof Set ? known : new Set(known as readonly string[]);
  const out: string[] = [];
  for (const key of stored) if (typeof key === "string" && knownSet.has(key) && !out.includes(key)) out.push(key);
  return out;
}

export function withoutKeys(keys: readonly string[], excluded: readonly unknown[]): string[] {
  const drop = new Set(excluded.filter((key): key is string => typeof key === "string"));
  return keys.filter((key) => !drop.has(key));
}

export function dockKeysWithout(dockKeys: readonly unknown[], dragging?: readonly string[] | string | null): string[] {
  const dragged = dragging == null ? [] : typeof dragging === "string" ? [dragging] : dragging;
  return withoutKeys(
    dockKeys.filter((key): key is string => typeof key === "string"),
    dragged,
  );
}

export interface DockDisplayQuery {
  dockKeys: readonly unknown[];
  draggingKeys?: readonly string[] | null;
  previewIndex?: number | null;
  workingOrder?: ReadonlyArray<string | null> | null;
  showPlaceholderWhenEmpty?: boolean;
}

export function dockDisplayOrder(q: DockDisplayQuery): Array<string | null> {
  const dragging = new Set(q.draggingKeys ?? []);
  const hasPreview = typeof q.previewIndex === "number" && Number.isFinite(q.previewIndex);
  if (q.workingOrder && q.workingOrder.length > 0) {
    const out: Array<string | null> = [];
    for (const key of q.workingOrder) {
      if (key === null) out.push(null);
      else if (!dragging.has(key) && !out.includes(key)) out.push(key);
    }
    if (hasPreview && !out.includes(null)) out.splice(clampNumber(q.previewIndex!, 0, out.length), 0, null);
    if (out.length > 0) return out;
  }
  const keys: Array<string | null> = dockKeysWithout(q.dockKeys, [...dragging]);
  if (hasPreview) {
    keys.splice(clampNumber(Math.floor(q.previewIndex!), 0, keys.length), 0, null);
    return keys;
  }
  if (keys.length > 0) return keys;
  return q.showPlaceholderWhenEmpty ?? true ? [null] : [];
}

export function newFolderId(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid;
  const hex = Math.floor(Math.random() * 0xffffffff).toString(16);
  return `folder-${Date.now()}-${hex}`;
}
