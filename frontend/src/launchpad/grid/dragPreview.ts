// What the paged grid shows while a grid drag has a drop preview: the page
// under the pointer as the drag arranged it, the other pages as the drop
// would leave them, and a box over the cells the dragged item would take.

import type { DragState } from "../drag/dragController";
import { placeDroppedItem, placeDroppedItems } from "../drag/dropPlacement";
import { canPlaceOnPage } from "../drag/dragKit";
import { DRAG_HOLE_KEY, itemSpan, sharedItemsByKey } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";

type PreviewDrag = Pick<
  DragState,
  "draggingId" | "draggingItem" | "draggingIds" | "previewSlotIndex" | "sourceSlotIndex" | "sourceFolderId" | "pointerX" | "pointerY" | "workingOrder" | "folderPreviewTargetId"
>;

const shows = (drag: PreviewDrag) => drag.previewSlotIndex !== null && drag.folderPreviewTargetId === null;

/**
 * The order shown during a grid drag. With a preview index and no folder preview: the drop
 * placement as if released at the preview index, its preview page replaced by the working order
 * (dragged ids and the hole empty) and what stands on that page or is dragged taken off the
 * other pages. Otherwise the working order.
 */
export function previewShownOrder(drag: PreviewDrag, slots: Slots, outerItems: readonly LauncherItem[], pageSize: number, columns: number): Slots {
  if (!shows(drag)) return drag.workingOrder;
  const size = Math.max(1, pageSize);
  const query = {
    baseItems: outerItems,
    drag,
    pageSize: size,
    columns,
    nearestSlot: () => null,
    mode: "paged" as const,
    sourceSlots: slots,
    previewSlots: drag.workingOrder,
  };
  const placed = (drag.draggingIds.length > 1 ? placeDroppedItems(query) : placeDroppedItem(query)).slots;
  const dragged = new Set(drag.draggingIds);
  const start = Math.floor(drag.previewSlotIndex! / size) * size;
  const page: Slots = [];
  for (let i = start; i < start + size; i += 1) {
    const key = drag.workingOrder[i] ?? null;
    page.push(key === null || key === DRAG_HOLE_KEY || dragged.has(key) ? null : key);
  }
  const onPage = new Set(page.filter((k): k is string => k !== null));
  const out: Slots = placed.map((key) => (key !== null && (onPage.has(key) || dragged.has(key)) ? null : key));
  while (out.length < start + size) out.push(null);
  out.splice(start, size, ...page);
  return out;
}

/**
 * `previewShownOrder` with a memory of its last answer. The placement runs over every item, and a
 * drag asks again each time the hovered cell changes. When only the preview index moved, within
 * the same page, and that page and the dragged item hold single cells only, the answer is the one
 * before: the page shows the working order either way, and one single-cell item dropped anywhere
 * on it pushes the same keys off (none when the page has a free cell, else the one in its last
 * cell), so the other pages come out alike. The answer before is the last one with a preview.
 */
export class PreviewOrderCache {
  private last: { drag: PreviewDrag; slots: Slots; items: readonly LauncherItem[]; pageSize: number; columns: number; order: Slots } | null = null;

  order(drag: PreviewDrag, slots: Slots, outerItems: readonly LauncherItem[], pageSize: number, columns: number): Slots {
    // Without a preview the working order is shown as it is; the last placement is kept for the
    // preview's return (a folder preview comes and goes as the pointer crosses a tile).
    if (!shows(drag)) return drag.workingOrder;
    const last = this.last;
    if (last !== null && last.slots === slots && last.items === outerItems && last.pageSize === pageSize && last.columns === columns && onlyCellMoved(last.drag, drag, slots, outerItems, pageSize)) {
      return last.order;
    }
    if (last !== null && last.slots === slots && last.items === outerItems && last.pageSize === pageSize && last.columns === columns && onlyPageRearranged(last.drag, drag, slots, outerItems, pageSize)) {
      // An evasion moved keys within the preview page: the other pages come out as before.
      const order = withPreviewPage(last.order, drag, pageSize);
      this.last = { drag, slots, items: outerItems, pageSize, columns, order };
      return order;
    }
    const order = previewShownOrder(drag, slots, outerItems, pageSize, columns);
    this.last = { drag, slots, items: outerItems, pageSize, columns, order };
    return order;
  }

  clear(): void {
    this.last = null;
  }
}

function onlyCellMoved(a: PreviewDrag, b: PreviewDrag, slots: Slots, items: readonly LauncherItem[], pageSize: number): boolean {
  return a.workingOrder === b.workingOrder && singleCellDropOnSamePage(a, b, slots, items, pageSize);
}

/** The preview page of `order` replaced by the drag's working order there, as `previewShownOrder` shows it. */
function withPreviewPage(order: Slots, drag: PreviewDrag, pageSize: number): Slots {
  const size = Math.max(1, pageSize);
  const start = Math.floor(drag.previewSlotIndex! / size) * size;
  const out = [...order];
  for (let i = start; i < start + size; i += 1) {
    const key = drag.workingOrder[i] ?? null;
    out[i] = key === null || key === DRAG_HOLE_KEY || drag.draggingIds.includes(key) ? null : key;
  }
  return out;
}

/**
 * Whether the working order changed only by moving keys within the preview page, which keeps
 * a free cell. The drop then pushes nothing off that page, whatever the arrangement on it, and
 * the placement of every other page is the one before.
 */
function onlyPageRearranged(a: PreviewDrag, b: PreviewDrag, slots: Slots, items: readonly LauncherItem[], pageSize: number): boolean {
  if (a.workingOrder.length !== b.workingOrder.length || !singleCellDropOnSamePage(a, b, slots, items, pageSize)) return false;
  const size = Math.max(1, pageSize);
  const start = Math.floor(b.previewSlotIndex! / size) * size;
  for (let i = 0; i < b.workingOrder.length; i += 1) {
    if ((i < start || i >= start + size) && a.workingOrder[i] !== b.workingOrder[i]) return false;
  }
  const keysOn = (order: Slots) => {
    const keys: string[] = [];
    for (let i = start; i < start + size; i += 1) {
      const key = order[i];
      if (typeof key === "string" && key !== DRAG_HOLE_KEY && !b.draggingIds.includes(key)) keys.push(key);
    }
    return keys.sort();
  };
  const before = keysOn(a.workingOrder);
  const after = keysOn(b.workingOrder);
  return before.length < size && before.length === after.length && before.every((key, i) => key === after[i]);
}

/** Same drag but for the working order and the cell; a single-cell drop on the same page of single cells. */
function singleCellDropOnSamePage(a: PreviewDrag, b: PreviewDrag, slots: Slots, items: readonly LauncherItem[], pageSize: number): boolean {
  if (
    a.draggingId !== b.draggingId ||
    a.draggingItem !== b.draggingItem ||
    a.draggingIds !== b.draggingIds ||
    a.sourceSlotIndex !== b.sourceSlotIndex ||
    a.sourceFolderId !== b.sourceFolderId ||
    a.folderPreviewTargetId !== b.folderPreviewTargetId
  ) {
    return false;
  }
  if (!shows(a) || !shows(b) || b.draggingIds.length !== 1) return false;
  const size = Math.max(1, pageSize);
  const page = Math.floor(a.previewSlotIndex! / size);
  if (Math.floor(b.previewSlotIndex! / size) !== page) return false;
  const single = (item: LauncherItem | undefined) => {
    const span = itemSpan(item);
    return span.cols === 1 && span.rows === 1;
  };
  if (!single(b.draggingItem)) return false;
  // The page as committed too: what a drag moved off it is placed back on it first.
  const byKey = sharedItemsByKey(items);
  for (const order of [b.workingOrder, slots]) {
    for (let i = page * size; i < (page + 1) * size; i += 1) {
      const key = order[i];
      if (typeof key === "string" && key !== DRAG_HOLE_KEY && !single(byKey.get(key))) return false;
    }
  }
  return true;
}

/**
 * Whether orders `a` and `b` put the same keys in each cell of `pages` (the pages drawn) and
 * differ at most in pages that come later than the page after the last drawn one: such pages
 * show only in the page count and the dots, which follow the drag themselves. A folder preview
 * coming and going shows the working order in place of the drop's placement, which often ends
 * a page earlier or later.
 */
export function drawsSameTiles(a: Slots, b: Slots, pages: readonly number[], pageSize: number): boolean {
  if (a === b) return true;
  const size = Math.max(1, pageSize);
  const pageCount = (order: Slots) => Math.ceil(Math.max(size, order.length) / size);
  const countA = pageCount(a);
  const countB = pageCount(b);
  if (countA !== countB && Math.min(countA, countB) <= Math.max(-1, ...pages) + 1) return false;
  for (const page of pages) {
    for (let i = page * size; i < (page + 1) * size; i += 1) {
      if ((a[i] ?? null) !== (b[i] ?? null)) return false;
    }
  }
  return true;
}

export interface PreviewFootprint {
  col: number;
  row: number;
  cols: number;
  rows: number;
}

/** The cells the dragged item would take at the preview index, when it fits there and on the shown page. */
export function previewFootprintOf(drag: PreviewDrag, items: readonly LauncherItem[], page: number, pageSize: number, columns: number): PreviewFootprint | null {
  if (!shows(drag)) return null;
  const size = Math.max(1, pageSize);
  const index = drag.previewSlotIndex!;
  if (Math.floor(index / size) !== page) return null;
  const span = itemSpan(drag.draggingItem);
  const local = index - page * size;
  const col = local % columns;
  const row = Math.floor(local / columns);
  if (col + span.cols > columns || row + span.rows > Math.ceil(size / columns)) return null;
  // Spans never cross pages, so the shown page's own cells answer for the whole order.
  const start = page * size;
  const cells: Slots = [];
  for (let i = start; i < start + size; i += 1) {
    const key = drag.workingOrder[i] ?? null;
    cells.push(key !== null && drag.draggingIds.includes(key) ? null : key);
  }
  if (!canPlaceOnPage(cells, sharedItemsByKey(items), local, span, columns, size)) return null;
  return { col, row, cols: span.cols, rows: span.rows };
}
