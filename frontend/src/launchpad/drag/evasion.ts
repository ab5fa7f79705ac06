// The evasion rule: the icon a dragged item rests on steps aside, away from
// the side the dragged item covers, to open a gap. One-cell pages use a path
// along the row or column; pages with larger items go through the footprint
// reservation solver.

import { DRAG_HOLE_KEY, isFreeSlot, itemSpan, itemsByKey, nearestFreeSlotOnPage, pagePosition, pageStartIndex } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";
import type { Rect } from "../../layout/slots";
import { resolveFootprintReservation, type Direction } from "./footprintReservation";

export interface EvasionHit {
  targetId: string;
  targetIndex: number;
  targetRect: Rect;
  overlapRect: Rect;
}

export interface EvasionOptions {
  /** The anchor the dragged item aims at, when it or the target covers several cells. */
  targetAnchorIndex?: number | null;
  items?: readonly LauncherItem[];
  draggedItem?: LauncherItem;
  draggedIds?: readonly string[];
}

const TIE_ORDER: readonly Direction[] = ["left", "up", "right", "down"];

/** The two candidate directions, the preferred axis first. */
export function evasionDirections(hit: Pick<EvasionHit, "targetRect" | "overlapRect">): { preferred: Direction[]; horizontalFirst: boolean } {
  const dx = hit.overlapRect.left + hit.overlapRect.width / 2 - (hit.targetRect.left + hit.targetRect.width / 2);
  const dy = hit.overlapRect.top + hit.overlapRect.height / 2 - (hit.targetRect.top + hit.targetRect.height / 2);
  const horizontal: Direction = dx >= 0 ? "left" : "right";
  const vertical: Direction = dy >= 0 ? "up" : "down";
  const horizontalFirst = Math.abs(dx) >= Math.abs(dy);
  return { preferred: horizontalFirst ? [horizontal, vertical] : [vertical, horizontal], horizontalFirst };
}

/** The cells past the target, toward the edge of its row or column on the page. */
export function evasionPath(target: number, direction: Direction, pageStart: number, pageSize: number, columns: number): number[] {
  const { row, col } = pagePosition(target, pageStart, columns);
  const rows = Math.ceil(pageSize / columns);
  const path: number[] = [];
  const push = (r: number, c: number) => {
    const index = pageStart + r * columns + c;
    if (index < pageStart + pageSize) path.push(index);
  };
  if (direction === "left") for (let c = col - 1; c >= 0; c -= 1) push(row, c);
  if (direction === "right") for (let c = col + 1; c < columns; c += 1) push(row, c);
  if (direction === "up") for (let r = row - 1; r >= 0; r -= 1) push(r, col);
  if (direction === "down") for (let r = row + 1; r < rows; r += 1) push(r, col);
  return path;
}

/** Shifts the chain from the target to the first free cell of the path one step along it. */
function shiftAlong(order: Slots, target: number, path: readonly number[]): Slots {
  const free = path.findIndex((i) => isFreeSlot(order[i] ?? null));
  if (free < 0) return order;
  const out = [...order];
  const chain = [target, ...path.slice(0, free + 1)];
  for (let k = chain.length - 1; k > 0; k -= 1) out[chain[k]!] = order[chain[k - 1]!] ?? null;
  out[target] = null;
  return out;
}

function hasMultiCell(order: Slots, pageStart: number, pageSize: number, byKey: ReadonlyMap<string, LauncherItem>): boolean {
  for (let i = pageStart; i < pageStart + pageSize && i < order.length; i += 1) {
    const key = order[i];
    if (typeof key !== "string" || key === DRAG_HOLE_KEY) continue;
    const span = itemSpan(byKey.get(key));
    if (span.cols > 1 || span.rows > 1) return true;
  }
  return false;
}

export function computeEvasionOrder(order: Slots, hit: EvasionHit, pageSize: number, columns: number, options: EvasionOptions = {}): Slots {
  if (pageSize < 1 || columns < 1 || hit.targetIndex < 0 || hit.targetIndex >= order.length) return order;
  const anchor = options.targetAnchorIndex ?? hit.targetIndex;
  const pageStart = pageStartIndex(anchor, pageSize);
  const { preferred, horizontalFirst } = evasionDirections(hit);

  if (options.items) {
    const byKey = itemsByKey(options.items);
    const big = (item: LauncherItem | undefined) => {
      const span = itemSpan(item);
      return span.cols > 1 || span.rows > 1;
    };
    if (hasMultiCell(order, pageStart, pageSize, byKey) || big(options.draggedItem) || big(byKey.get(hit.targetId))) {
      const result = resolveFootprintReservation({
        order,
        pageStart,
        pageSize,
        columns,
        draggedItem: options.draggedItem,
        draggedIds: options.draggedIds ?? [],
        items: options.items,
        targetAnchorIndex: anchor,
        preferredDirections: preferred,
      });
      return result?.order ?? order;
    }
  }

  const target = hit.targetIndex;
  let best: { direction: Direction; path: number[]; score: number } | null = null;
  const rank = (d: Direction) => {
    const axisPreferred = (d === "left" || d === "right") === horizontalFirst ? 0 : 1;
    return axisPreferred * 10 + TIE_ORDER.indexOf(d);
  };
  for (const direction of preferred) {
    const path = evasionPath(target, direction, pageStart, pageSize, columns);
    const free = path.filter((i) => isFreeSlot(order[i] ?? null)).length;
    if (free === 0) continue;
    const score = 100 * free + path.length;
    if (best === null || score > best.score || (score === best.score && rank(direction) < rank(best.direction))) {
      best = { direction, path, score };
    }
  }
  if (best !== null) return shiftAlong(order, target, best.path);

  const free = nearestFreeSlotOnPage(order, pageStart, pageSize, columns, target);
  if (free !== undefined) {
    const a = pagePosition(target, pageStart, columns);
    const b = pagePosition(free, pageStart, columns);
    if (a.row === b.row || a.col === b.col) {
      const direction: Direction = a.row === b.row ? (b.col < a.col ? "left" : "right") : b.row < a.row ? "up" : "down";
      return shiftAlong(order, target, evasionPath(target, direction, pageStart, pageSize, columns));
    }
    const out = [...order];
    out[free] = order[target] ?? null;
    out[target] = null;
    return out;
  }
  if (!options.items) return order;
  return pushPageForward(order, target, pageStart, pageSize);
}

/** A full page makes room at the target by pushing its tail one cell on; the last item leaves the page. */
export function pushPageForward(order: Slots, target: number, pageStart: number, pageSize: number): Slots {
  const pageEnd = pageStart + pageSize;
  const out: Slots = [...order];
  while (out.length < pageEnd) out.push(null);
  const last = out[pageEnd - 1] ?? null;
  for (let i = pageEnd - 1; i > target; i -= 1) out[i] = out[i - 1] ?? null;
  out[target] = null;
  if (last === null || last === DRAG_HOLE_KEY) return out;
  for (let i = pageEnd; i < out.length; i += 1) {
    if (isFreeSlot(out[i] ?? null)) {
      out[i] = last;
      return out;
    }
  }
  const page = new Array<string | null>(pageSize).fill(null);
  page[0] = last;
  out.splice(pageEnd, 0, ...page);
  return out;
}
