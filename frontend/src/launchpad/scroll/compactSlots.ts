// Compact outer slots of the scroll view: every page holds its items at the
// front in reading order, without gaps, and what a page cannot hold is carried
// to the next one. The drag previews and drops of the scroll view are built
// on the same packing.

import { DRAG_HOLE_KEY, itemSpan, itemsByKey, packSlots, spanCells } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";

const atLeastOne = (n: number) => (Number.isFinite(n) && n >= 1 ? Math.floor(n) : 1);

/**
 * Packs the keys into one page; answers the page and the keys that did not fit.
 * An item whose span cannot stand on any page is never written (the packer
 * would clamp it into a shape the grid cannot draw); it stays carried, and the
 * callers stop when a round places nothing.
 */
function packPage(keys: readonly string[], byKey: ReadonlyMap<string, LauncherItem>, size: number, columns: number): { page: Slots; rest: string[] } {
  if (allSingleCells(keys, byKey)) return packSingleCells(keys, size);
  const fitting = keys.filter((k) => spanCells(0, itemSpan(byKey.get(k)), columns, size) !== undefined);
  const items = fitting.map((k) => byKey.get(k)!);
  const packed = packSlots(fitting, items, size, columns, { preserveSourceAnchors: false, spillStrategy: "row-major-forward" });
  const page = packed.slice(0, size);
  while (page.length < size) page.push(null);
  const onPage = new Set(page.filter((k): k is string => k !== null));
  return { page, rest: keys.filter((k) => !onPage.has(k)) };
}

/** Whether the keys name distinct known items of one cell each (icons, and folders of size 1x1). */
function allSingleCells(keys: readonly string[], byKey: ReadonlyMap<string, LauncherItem>): boolean {
  const seen = new Set<string>();
  for (const k of keys) {
    const item = byKey.get(k);
    if (item === undefined || (item.kind === "folder" && item.size !== "1x1") || seen.has(k)) return false;
    seen.add(k);
  }
  return true;
}

/**
 * Items of one cell packed first-fit in reading order take the cells in their own order: the
 * page is the first `size` keys. A group of hundreds of icons is one page, and a drag packs it
 * again at every reorder, so the packer's cell-by-cell search is left to pages that need it.
 */
function packSingleCells(keys: readonly string[], size: number): { page: Slots; rest: string[] } {
  const page: Slots = keys.slice(0, size);
  while (page.length < size) page.push(null);
  return { page, rest: keys.slice(size) };
}

/** Packs carried keys onto further pages until none is left; stops when a round places none. */
function packCarried(out: Slots, carried: string[], byKey: ReadonlyMap<string, LauncherItem>, size: number, columns: number): void {
  while (carried.length > 0) {
    const { page, rest } = packPage(carried, byKey, size, columns);
    if (rest.length === carried.length) {
      console.error(`[layout] compact outer packing stalled: ${carried.length} ids cannot be placed; aborting to avoid freeze`);
      return;
    }
    out.push(...page);
    carried = rest;
  }
}

function finish(out: Slots, size: number, minPages: number): Slots {
  while (out.length < minPages * size) out.push(null);
  while (out.length > Math.max(1, minPages) * size && out.slice(out.length - size).every((k) => k === null)) out.length -= size;
  return out;
}

export function compactOuterSlots(
  slots: ReadonlyArray<string | null>,
  items: readonly LauncherItem[],
  pageSize: number,
  columns: number,
  minPages: number,
): Slots {
  const size = atLeastOne(pageSize);
  const m = Math.max(0, Math.floor(minPages));
  const byKey = itemsByKey(items);
  const pages = Math.max(m, Math.ceil(slots.length / size));
  const placed = new Set<string>();
  const out: Slots = [];
  let carried: string[] = [];
  for (let p = 0; p < pages; p += 1) {
    const list = [...carried];
    const listed = new Set(list);
    for (let i = p * size; i < (p + 1) * size && i < slots.length; i += 1) {
      const key = slots[i];
      if (typeof key !== "string" || key === DRAG_HOLE_KEY || !byKey.has(key) || placed.has(key) || listed.has(key)) continue;
      list.push(key);
      listed.add(key);
    }
    const { page, rest } = packPage(list, byKey, size, columns);
    for (const key of page) if (key !== null) placed.add(key);
    out.push(...page);
    carried = rest;
  }
  packCarried(out, carried, byKey, size, columns);
  return finish(out, size, m);
}

export interface CompactDropQuery {
  slots: ReadonlyArray<string | null>;
  items: readonly LauncherItem[];
  draggingIds: readonly string[];
  sourceIndex: number | null;
  targetIndex: number;
  targetId: string | null;
  zone: "left" | "right" | "center" | string;
  pageSize: number;
  columns: number;
  minPages: number;
}

/** The working order a reorder over a target shows: the dragged ids beside the target on its page. */
export function compactDropPreview(q: CompactDropQuery): { slots: Slots; previewIndex: number | null } {
  const byKey = itemsByKey(q.items);
  const dragged = [...new Set(q.draggingIds.filter((id) => byKey.has(id)))];
  if (dragged.length === 0) return { slots: [...q.slots], previewIndex: null };
  const size = atLeastOne(q.pageSize);
  const draggedSet = new Set(dragged);
  const b = Math.floor(Math.max(0, q.targetIndex) / size);
  const minPages = Math.max(1, q.minPages, b + 1);
  const others = q.items.filter((item) => !draggedSet.has(keyOf(item)));
  const base = compactOuterSlots(
    q.slots.map((k) => (k !== null && draggedSet.has(k) ? null : k)),
    others,
    size,
    q.columns,
    minPages,
  );
  const onPage = base.slice(b * size, (b + 1) * size).filter((k): k is string => k !== null);
  const list = [...onPage];
  const anchor = q.targetId !== null && list.includes(q.targetId) ? list.indexOf(q.targetId) : -1;
  if (anchor >= 0) list.splice(q.zone === "right" ? anchor + 1 : anchor, 0, ...dragged);
  else {
    const before = base.slice(b * size, Math.max(b * size, q.targetIndex)).filter((k) => k !== null).length;
    list.splice(Math.min(before, list.length), 0, ...dragged);
  }
  const out: Slots = base.slice(0, b * size);
  const placed = new Set(out.filter((k): k is string => k !== null));
  let carried: string[] = [];
  const pages = Math.ceil(base.length / size);
  for (let p = b; p < pages; p += 1) {
    const own = p === b ? list : base.slice(p * size, (p + 1) * size).filter((k): k is string => k !== null);
    const seen = new Set(carried);
    const next = [...carried];
    for (const k of own) {
      if (placed.has(k) || seen.has(k)) continue;
      seen.add(k);
      next.push(k);
    }
    const { page, rest } = packPage(next, byKey, size, q.columns);
    for (const k of page) if (k !== null) placed.add(k);
    out.push(...page);
    carried = rest;
  }
  packCarried(out, carried, byKey, size, q.columns);
  const previewIndex = out.indexOf(dragged[0]!);
  return { slots: out, previewIndex: previewIndex < 0 ? null : previewIndex };
}

/** The drop of the compact mode: the dragged ids go before the id at the drop index, or at its offset on the page. */
export function insertIntoCompactPage(
  slots: ReadonlyArray<string | null>,
  items: readonly LauncherItem[],
  pageSize: number,
  columns: number,
  dropIndex: number,
  draggingIds: readonly string[],
  minPages: number,
): Slots {
  const size = atLeastOne(pageSize);
  const dragged = new Set(draggingIds);
  const pages = minPages >= 1 ? Math.max(Math.floor(minPages), Math.ceil(slots.length / size)) : Math.max(1, Math.ceil(slots.length / size));
  const page = Math.min(Math.max(0, Math.floor(dropIndex / size)), pages - 1);
  const start = page * size;
  const atDrop = slots[dropIndex];
  const list = slots.slice(start, start + size).filter((k): k is string => typeof k === "string" && k !== DRAG_HOLE_KEY && !dragged.has(k));
  let at = typeof atDrop === "string" && !dragged.has(atDrop) && list.includes(atDrop) ? list.indexOf(atDrop) : dropIndex - start;
  at = Math.min(Math.max(0, at), list.length);
  list.splice(at, 0, ...draggingIds);
  const out: Slots = slots.map((k) => (k !== null && dragged.has(k) ? null : k));
  while (out.length < pages * size) out.push(null);
  for (let i = start; i < start + size; i += 1) out[i] = null;
  list.slice(0, size).forEach((k, i) => (out[start + i] = k));
  const rest = list.slice(size);
  while (out.length % size !== 0) out.push(null);
  out.push(...rest);
  const ordered = draggingIds.length > 1 ? [...items.filter((i) => dragged.has(keyOf(i))), ...items.filter((i) => !dragged.has(keyOf(i)))] : items;
  return compactOuterSlots(out, ordered, size, columns, minPages);
}

function keyOf(item: LauncherItem): string {
  return item.kind === "icon" ? item.key : `folder:${item.id}`;
}

/**
 * The outer slots rewritten from the groups: group i's items in its order on
 * page i, then made compact. Used whenever the groups change without the slots
 * (keyboard moves, imports, sidebar drops, group reorders and deletes), so that
 * the next pointer drag, which reads the group order from the slots, starts
 * from the order the group shows.
 */
export function outerSlotsFromGroups(
  groups: ReadonlyArray<{ itemIds: readonly string[] }>,
  items: readonly LauncherItem[],
  pageSize: number,
  columns: number,
): Slots {
  const size = atLeastOne(pageSize);
  const out: Slots = [];
  for (const group of groups) {
    const page: Slots = new Array<string | null>(size).fill(null);
    const overflow: string[] = [];
    group.itemIds.forEach((id, i) => (i < size ? (page[i] = id) : overflow.push(id)));
    out.push(...page);
    // A group larger than a page (metrics not settled yet) keeps its order across extra pages.
    for (let i = 0; i < overflow.length; i += size) {
      const extra: Slots = overflow.slice(i, i + size);
      while (extra.length < size) extra.push(null);
      out.push(...extra);
    }
  }
  return compactOuterSlots(out, items, size, columns, groups.length);
}
