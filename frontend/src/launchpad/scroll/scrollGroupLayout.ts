// Scroll groups: every launcher item outside the dock belongs to exactly one
// group, and the scroll view shows one group at a time. These functions keep
// the group list consistent. All are pure, and a function that changes
// nothing returns the very list it was given, so callers skip updates by
// identity.

import { DRAG_HOLE_KEY, itemSpan } from "../../layout/slots";
import type { ScrollGroup, ScrollGroupIcon } from "../../layout/layoutPayload";
import { uniqueScrollGroupId } from "../../layout/scrollGroups";
import type { LauncherItem, Span } from "../../layout/types";

/** Drag timings of the scroll view. */
export const SCROLL_REORDER_DWELL_MS = 100;
export const SCROLL_REORDER_COOLDOWN_MS = 200;
export const SCROLL_FOLDER_PREVIEW_DWELL_MS = 350;

/** The glyph name of the group icon "thinking". */
export const SCROLL_GROUP_THINKING_GLYPH = "brain";

/** A random version-4 UUID where the page has one. */
function randomUuid(): string | null {
  try {
    return typeof crypto !== "undefined" && typeof crypto.randomUUID === "function" ? crypto.randomUUID() : null;
  } catch {
    return null;
  }
}

export function createScrollGroup(name: string, icon: ScrollGroupIcon, groups: readonly ScrollGroup[], uuid: () => string | null = randomUuid): ScrollGroup {
  const random = uuid();
  const candidate = random !== null ? `scroll-group-${random}` : `scroll-group-${Date.now()}-${groups.length + 1}`;
  const id = uniqueScrollGroupId(candidate, groups.length, new Set(groups.map((g) => g.id)));
  return { id, name, icon, itemIds: [] };
}

export function deleteScrollGroup(groups: ScrollGroup[], id: string): ScrollGroup[] {
  const index = groups.findIndex((g) => g.id === id);
  if (groups.length <= 1 || index < 0) return groups;
  const receiver = index === 0 ? 1 : index - 1;
  const deleted = groups[index]!;
  return groups
    .map((g, i) => (i === receiver ? { ...g, itemIds: [...g.itemIds, ...deleted.itemIds] } : g))
    .filter((_, i) => i !== index);
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((v, i) => v === b[i]);

export function appendIdsToScrollGroup(groups: ScrollGroup[], id: string | null | undefined, ids: readonly string[]): ScrollGroup[] {
  if (!id || ids.length === 0 || !groups.some((g) => g.id === id)) return groups;
  const unique = [...new Set(ids)];
  const moving = new Set(unique);
  let changed = false;
  const next = groups.map((g) => {
    const kept = g.itemIds.filter((k) => !moving.has(k));
    const itemIds = g.id === id ? [...kept, ...unique] : kept;
    if (sameList(itemIds, g.itemIds)) return g;
    changed = true;
    return { ...g, itemIds };
  });
  return changed ? next : groups;
}

export function reorderScrollGroupItems(groups: ScrollGroup[], id: string, order: readonly string[]): ScrollGroup[] {
  const index = groups.findIndex((g) => g.id === id);
  if (index < 0) return groups;
  const group = groups[index]!;
  const members = new Set(group.itemIds);
  const next = [...new Set(order)].filter((k) => members.has(k));
  if (next.length !== group.itemIds.length || sameList(next, group.itemIds)) return groups;
  return groups.map((g, i) => (i === index ? { ...g, itemIds: next } : g));
}

export function moveBeforeOrAfter(order: string[], id: string, target: string, position: "before" | "after"): string[] {
  if (id === target || !order.includes(id) || !order.includes(target)) return order;
  const rest = order.filter((k) => k !== id);
  const at = rest.indexOf(target) + (position === "after" ? 1 : 0);
  rest.splice(at, 0, id);
  return sameList(rest, order) ? order : rest;
}

export interface PackedEntry {
  id: string;
  item: LauncherItem;
  globalIndex: number;
  localIndex: number;
  row: number;
  col: number;
  span: Span;
}

export interface PinnedEntry {
  id: string;
  row: number;
  col: number;
}

const spanOf = (item: LauncherItem): Span => {
  const s = itemSpan(item);
  return { cols: Math.max(1, s.cols), rows: Math.max(1, s.rows) };
};

/** First-fit packing in reading order; a span that would pass a row's end starts the next row. */
export function packScrollGroupEntries(
  ids: readonly string[],
  items: ReadonlyMap<string, LauncherItem>,
  columns: number,
  pinned: readonly PinnedEntry[] = [],
): PackedEntry[] {
  let n = Math.max(1, Math.floor(columns) || 1);
  for (const id of ids) {
    const item = items.get(id);
    if (item) n = Math.max(n, spanOf(item).cols);
  }
  const taken = new Set<number>();
  const out: PackedEntry[] = [];
  const done = new Set<string>();
  const mark = (row: number, col: number, span: Span) => {
    for (let r = 0; r < span.rows; r += 1) for (let c = 0; c < span.cols; c += 1) taken.add((row + r) * n + col + c);
  };
  const push = (id: string, item: LauncherItem, row: number, col: number, span: Span) => {
    const index = row * n + col;
    out.push({ id, item, globalIndex: index, localIndex: index, row, col, span });
    done.add(id);
    mark(row, col, span);
  };
  for (const pin of pinned) {
    const item = items.get(pin.id);
    if (!item || done.has(pin.id)) continue;
    push(pin.id, item, pin.row, pin.col, spanOf(item));
  }
  // Every cell before the first free one is taken, so no span can be anchored there: the search
  // starts at it, which keeps a long group of single cells linear instead of quadratic.
  let firstFree = 0;
  for (const id of ids) {
    const item = items.get(id);
    if (!item || done.has(id)) continue;
    const span = spanOf(item);
    while (taken.has(firstFree)) firstFree += 1;
    let u = firstFree;
    for (;;) {
      const row = Math.floor(u / n);
      const col = u % n;
      if (col + span.cols > n) {
        u = (row + 1) * n;
        continue;
      }
      let free = true;
      for (let r = 0; r < span.rows && free; r += 1) for (let c = 0; c < span.cols && free; c += 1) if (taken.has((row + r) * n + col + c)) free = false;
      if (free) {
        push(id, item, row, col, span);
        break;
      }
      u += 1;
    }
  }
  return out.sort((a, b) => a.row - b.row || a.col - b.col);
}

export function scrollDropPosition(
  point: { x: number; y: number },
  rect: { left: number; top: number; width: number; height: number },
  middleCounts: boolean,
): "before" | "after" | "middle" {
  const cx = rect.left + rect.width / 2;
  const cy = rect.top + rect.height / 2;
  if (!middleCounts) return point.x >= cx ? "after" : "before";
  const q = rect.width / 4;
  const r = rect.height / 4;
  if (point.x >= cx + q) return "after";
  if (point.x < cx - q) return "before";
  if (point.y >= cy + r) return "after";
  if (point.y < cy - r) return "before";
  return "middle";
}

export function scrollGroupOrderFromWorkingOrder(
  groupItemIds: readonly string[],
  workingOrder: ReadonlyArray<string | null>,
  draggingIds: readonly string[],
  availableIds: readonly string[],
): string[] {
  const members = new Set(groupItemIds);
  const available = new Set(availableIds);
  const dragged = new Set(draggingIds);
  const present: string[] = [];
  const seen = new Set<string>();
  for (const key of workingOrder) {
    if (typeof key !== "string" || key === DRAG_HOLE_KEY || seen.has(key)) continue;
    if (members.has(key) || (dragged.has(key) && available.has(key))) {
      seen.add(key);
      present.push(key);
    }
  }
  // Members the working order does not show stay just before the next shown member.
  const before = new Map<string, string[]>();
  let run: string[] = [];
  for (const id of groupItemIds) {
    if (seen.has(id)) {
      if (run.length > 0) before.set(id, [...(before.get(id) ?? []), ...run]);
      run = [];
    } else run.push(id);
  }
  const out: string[] = [];
  for (const id of present) {
    out.push(...(before.get(id) ?? []));
    out.push(id);
  }
  out.push(...run);
  const placed = new Set(out);
  for (const id of draggingIds) {
    if (!placed.has(id)) {
      placed.add(id);
      out.push(id);
    }
  }
  return out;
}

export function applyScrollGroupPreview(
  groups: ScrollGroup[],
  targetGroupId: string,
  previewItemIds: readonly string[],
  availableItemIds: readonly string[],
  draggingIds: readonly string[],
  replacementById: ReadonlyMap<string, string | null> = new Map(),
): ScrollGroup[] {
  if (!groups.some((g) => g.id === targetGroupId)) return groups;
  const available = new Set(availableItemIds);
  const dragged = new Set(draggingIds);
  const clean = (ids: readonly string[], isTarget: boolean, kept = new Set<string>()): string[] => {
    const out: string[] = [];
    for (const raw of ids) {
      const id = replacementById.has(raw) ? replacementById.get(raw) : raw;
      if (!id || !available.has(id) || kept.has(id) || (!isTarget && dragged.has(id))) continue;
      kept.add(id);
      out.push(id);
    }
    return out;
  };
  const cleaned = groups.map((g) => ({ ...g, itemIds: clean(g.itemIds, g.id === targetGroupId) }));
  const held = new Set(cleaned.flatMap((g) => g.itemIds));
  const orphans = availableItemIds.filter((id) => !held.has(id));
  const next = cleaned.map((g) => {
    if (g.id !== targetGroupId) return g;
    const kept = new Set<string>();
    return { ...g, itemIds: [...clean(previewItemIds, true, kept), ...clean(orphans, true, kept), ...clean(g.itemIds, true, kept)] };
  });
  return JSON.stringify(next) === JSON.stringify(groups) ? groups : next;
}

export function mergeScrollGroupsIntoFolder(
  groups: ScrollGroup[],
  previewItemIds: readonly string[] | null,
  sourceIds: readonly string[],
  targetId: string,
  folderId: string,
): ScrollGroup[] {
  const holder = groups.findIndex((g) => g.itemIds.includes(targetId));
  if (holder < 0) return groups;
  const sources = new Set(sourceIds);
  const next = groups.map((g, i) => {
    if (i !== holder) return { ...g, itemIds: g.itemIds.filter((k) => !sources.has(k) && k !== folderId) };
    const out: string[] = [];
    const seen = new Set<string>();
    for (const raw of [...(previewItemIds ?? g.itemIds), ...g.itemIds]) {
      const id = raw === targetId ? folderId : raw;
      if (sources.has(id) || seen.has(id)) continue;
      seen.add(id);
      out.push(id);
    }
    return { ...g, itemIds: out };
  });
  return JSON.stringify(next) === JSON.stringify(groups) ? groups : next;
}

/** The view's group handlers' index arithmetic, kept pure so it is tested alone. */
export function clampIndex(index: number, length: number): number {
  return Math.min(Math.max(0, length - 1), Math.max(0, Math.floor(index)));
}

/** Showing the deleted group or one after it moves to the group before the deleted one. */
export function pageAfterDelete(current: number, deleted: number, newLength: number): number {
  const page = current >= deleted ? deleted - 1 : current;
  return clampIndex(page, newLength);
}

export function reorderGroups(groups: ScrollGroup[], from: number, to: number, current: number): { groups: ScrollGroup[]; page: number } {
  const a = clampIndex(from, groups.length);
  const b = clampIndex(to, groups.length);
  if (a === b) return { groups, page: current };
  const shownId = groups[current]?.id;
  const next = [...groups];
  const [moved] = next.splice(a, 1);
  next.splice(b, 0, moved!);
  const page = next.findIndex((g) => g.id === shownId);
  return { groups: next, page: page < 0 ? 0 : page };
}
