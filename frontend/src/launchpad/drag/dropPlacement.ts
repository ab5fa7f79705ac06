// Drop placement: where released items go. In the dock ("linear") the keys
// are inserted at the drop index; in the paged grid the dropped items ripple
// into the drop page, what no longer fits overflows onto the next page or
// onto new pages inserted after the drop page, and the result is packed.
// Pure: the drag state is read, never changed.

import { DRAG_HOLE_KEY, canOccupy, clampNumber, isFreeSlot, itemSpan, itemsByKey, occupyCells, packSlots, slotKeyOf } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";

export type DropMode = "paged" | "linear" | "compact-page";

/** The fields of a running drag that a drop reads. */
export interface DropDrag {
  draggingId: string;
  draggingItem: LauncherItem;
  draggingIds: readonly string[];
  previewSlotIndex: number | null;
  sourceSlotIndex: number | null;
  sourceFolderId: string | null;
  pointerX: number;
  pointerY: number;
}

export interface DropQuery {
  baseItems: readonly LauncherItem[];
  drag: DropDrag;
  pageSize: number;
  columns: number;
  /** The nearest slot under the pointer, or null. */
  nearestSlot: (x: number, y: number) => number | null;
  mode: DropMode;
  sourceSlots: Slots;
  previewSlots?: Slots | null;
  /** Compact-page placement, supplied by the view that uses that mode. */
  compactPage?: (slots: Slots, items: readonly LauncherItem[], ids: readonly string[], dropIndex: number) => Slots;
}

export interface DropResult {
  items: LauncherItem[];
  slots: Slots;
}

const blankPage = (pageSize: number): Slots => new Array<string | null>(Math.max(1, pageSize)).fill(null);

function withoutKeys(slots: Slots, keys: ReadonlySet<string>): Slots {
  return slots.map((key) => (key === null || key === DRAG_HOLE_KEY || keys.has(key) ? null : key));
}

function dropIndexOf(q: DropQuery, slots: Slots, anySource: boolean): number | null {
  const { drag } = q;
  if (drag.previewSlotIndex !== null) return drag.previewSlotIndex;
  const nearest = q.nearestSlot(drag.pointerX, drag.pointerY);
  if (nearest !== null) return nearest;
  if (drag.sourceSlotIndex !== null && (anySource || drag.sourceFolderId === null)) return drag.sourceSlotIndex;
  const empty = slots.findIndex((key) => key === null);
  return empty >= 0 ? empty : null;
}

function place(q: DropQuery, items: LauncherItem[], ids: readonly string[], anySource: boolean): DropResult {
  let slots = withoutKeys(q.sourceSlots, new Set(ids));
  if (slots.length === 0) slots = blankPage(q.pageSize);
  const drop = dropIndexOf(q, slots, anySource);
  if (drop === null) return { items, slots };
  if (q.mode === "linear") {
    const keys = slots.filter((key): key is string => key !== null);
    keys.splice(clampNumber(drop, 0, keys.length), 0, ...ids);
    return { items, slots: keys };
  }
  if (q.mode === "compact-page" && q.compactPage) return { items, slots: q.compactPage(slots, items, ids, drop) };
  const preview = q.previewSlots ? withoutKeys(q.previewSlots, new Set(ids)) : null;
  return { items, slots: insertIntoDropPage(slots, items, ids, drop, q.pageSize, q.columns, preview) };
}

export function placeDroppedItem(q: DropQuery): DropResult {
  const items = [...q.baseItems];
  if (!items.some((item) => slotKeyOf(item) === q.drag.draggingId)) items.push(q.drag.draggingItem);
  return place(q, items, [q.drag.draggingId], false);
}

export function placeDroppedItems(q: DropQuery): DropResult {
  if (q.drag.draggingIds.length <= 1) return placeDroppedItem(q);
  const ids = q.drag.draggingIds;
  const dragged = new Set(ids);
  const base = [...q.baseItems];
  if (!base.some((item) => slotKeyOf(item) === q.drag.draggingId)) base.push(q.drag.draggingItem);
  const items = [...base.filter((item) => dragged.has(slotKeyOf(item))), ...base.filter((item) => !dragged.has(slotKeyOf(item)))];
  return place(q, items, ids, true);
}

/**
 * The dropped ids ripple into the drop page from the drop cell; what the page
 * cannot hold overflows onto the next page, then onto pages inserted after
 * the drop page, and everything is packed row-major from where it was written.
 */
export function insertIntoDropPage(
  slots: Slots,
  items: readonly LauncherItem[],
  ids: readonly string[],
  dropIndex: number,
  pageSize: number,
  columns: number,
  previewSlots: Slots | null = null,
): Slots {
  const size = Math.max(1, pageSize);
  const byKey = itemsByKey(items);
  const page = Math.floor(Math.max(0, dropIndex) / size);
  const start = page * size;
  const dropped = new Set(ids);
  const source = previewSlots ?? slots;
  const cells: Slots = [];
  for (let i = 0; i < size; i += 1) {
    const key = source[start + i] ?? null;
    cells.push(key === null || key === DRAG_HOLE_KEY || dropped.has(key) || !byKey.has(key) ? null : key);
  }

  // Ripple from the drop cell.
  const queue: string[] = [...ids];
  for (let cursor = dropIndex - start; cursor < size && queue.length > 0; cursor += 1) {
    const key = queue.shift()!;
    const replaced = cells[cursor];
    cells[cursor] = key;
    if (replaced !== null && replaced !== undefined) queue.push(replaced);
  }
  const onPage = new Set(cells.filter((key): key is string => key !== null));
  for (let i = start; i < start + size && i < slots.length; i += 1) {
    const key = slots[i];
    if (typeof key === "string" && byKey.has(key) && !onPage.has(key) && !queue.includes(key)) queue.push(key);
  }
  const overflow: string[] = [];
  for (const key of queue) {
    const anchor = firstAnchorOnPage(cells, key, byKey, columns, size);
    if (anchor === null) overflow.push(key);
    else cells[anchor] = key;
  }

  const movedHere = new Set([...cells.filter((key): key is string => key !== null), ...overflow]);
  const before = slots.slice(0, start).map((key) => (key !== null && movedHere.has(key) ? null : key));
  while (before.length < start) before.push(null);
  const after = slots.slice(start + size).map((key) => (key !== null && movedHere.has(key) ? null : key));

  // Overflow: the next page first, then new pages right after the drop page.
  let pending = overflow.filter((key) => byKey.has(key));
  const nextPage: Slots = [];
  for (let i = 0; i < size; i += 1) nextPage.push(after[i] ?? null);
  pending = fillPage(nextPage, pending, byKey, columns, size);
  const inserted: Slots[] = [];
  while (pending.length > 0) {
    const fresh = blankPage(size);
    const left = fillPage(fresh, pending, byKey, columns, size);
    if (left.length === pending.length) break; // cannot happen while every span fits an empty page
    inserted.push(fresh);
    pending = left;
  }

  // Return: keys the user saw on the drop page that were pushed beyond it.
  if (previewSlots !== null) {
    const seen = new Set(previewSlots.slice(start, start + size).filter((key): key is string => typeof key === "string"));
    const pushedOut = (s: Slots) => s.filter((key): key is string => key !== null && seen.has(key) && !cells.includes(key));
    for (const holder of [nextPage, ...inserted]) {
      for (const key of pushedOut(holder)) {
        const anchor = firstAnchorOnPage(cells, key, byKey, columns, size);
        if (anchor === null) continue;
        cells[anchor] = key;
        holder[holder.indexOf(key)] = null;
      }
    }
  }

  let out: Slots = [...before, ...cells, ...inserted.flat(), ...nextPage, ...after.slice(size)];
  while (out.length % size !== 0) out.push(null);
  if (out.length === 0) out = blankPage(size);
  const preferred = new Map<string, number>();
  out.forEach((key, index) => {
    if (key !== null && key !== DRAG_HOLE_KEY && !preferred.has(key)) preferred.set(key, index);
  });
  return packSlots(out, items, size, columns, {
    preferredAnchorById: preferred,
    preserveSourceAnchors: false,
    spillStrategy: "row-major-forward",
  });
}

function firstAnchorOnPage(cells: Slots, key: string, byKey: ReadonlyMap<string, LauncherItem>, columns: number, size: number): number | null {
  const item = byKey.get(key);
  if (item === undefined) return null;
  const span = itemSpan(item);
  // One page's cover, built once: spans never cross pages, so it answers like the whole order's.
  const occupancy: Slots = new Array<string | null>(size).fill(null);
  cells.forEach((standing, index) => {
    if (typeof standing !== "string") return;
    const found = byKey.get(standing);
    if (found !== undefined) occupyCells(occupancy, index, standing, itemSpan(found), columns, size);
  });
  for (let i = 0; i < size; i += 1) {
    const value = cells[i];
    if ((value === undefined || isFreeSlot(value)) && canOccupy(occupancy, i, span, columns, size)) return i;
  }
  return null;
}

/** Places keys cell by cell into one page, in queue order; returns those left. */
function fillPage(
  page: Slots,
  keys: readonly string[],
  byKey: ReadonlyMap<string, LauncherItem>,
  columns: number,
  size: number,
): string[] {
  const left: string[] = [];
  for (const key of keys) {
    const anchor = firstAnchorOnPage(page, key, byKey, columns, size);
    if (anchor === null) left.push(key);
    else page[anchor] = key;
  }
  return left;
}
