// The footprint reservation solver: while a multi-cell item is dragged (or
// hovers over one, or the page holds one), the cells it would cover at the
// target anchor must be cleared. The solver moves the items in the way as few
// and as little as possible, preferably in the evasion direction, and spills
// them onto the next page (inserting one when it lacks room) as a last resort.
// Pure: slots in, slots out.

import { DRAG_HOLE_KEY, isFreeSlot, itemSpan, itemsByKey, spanCells } from "../../layout/slots";
import type { LauncherItem, Slots, Span } from "../../layout/types";

export type Direction = "left" | "up" | "right" | "down";

export const SCORE_PER_STEP = 140;
export const SCORE_PER_INDEX = 6;
export const SCORE_PER_LATER_PAGE = 2600;
export const SCORE_BYSTANDER_MOVE = 900;
export const SCORE_KEEP_ANCHOR = -2400;
export const EXACT_SEARCH_MAX_ENTRIES = 16;
export const EXACT_SEARCH_MAX_VISITS = 200_000;

export interface FootprintEntry {
  id: string;
  anchorIndex: number;
  span: Span;
  footprint: number[];
  bounds: { minRow: number; maxRow: number; minCol: number; maxCol: number };
  overlapsReserved: boolean;
}

export interface Candidate {
  anchorIndex: number;
  footprint: number[];
  score: number;
}

export interface ReservationResult {
  order: Slots;
  totalScore: number;
}

export interface Solved extends ReservationResult {
  /** Entry id → the anchor it ends at. */
  anchors: Map<string, number>;
}

export interface Frame {
  pageStart: number;
  pageSize: number;
  columns: number;
}

/** Row and column relative to the page start; rows run on past the page's end. */
export function localCell(index: number, frame: Frame): { row: number; col: number } {
  const local = index - frame.pageStart;
  return { row: Math.floor(local / frame.columns), col: ((local % frame.columns) + frame.columns) % frame.columns };
}

export function scoreAnchorMove(entry: FootprintEntry, anchor: number, frame: Frame): number {
  if (anchor === entry.anchorIndex) return entry.overlapsReserved ? Infinity : SCORE_KEEP_ANCHOR;
  const from = localCell(entry.anchorIndex, frame);
  const to = localCell(anchor, frame);
  const ownPage = Math.floor(entry.anchorIndex / frame.pageSize);
  const candidatePage = Math.floor(anchor / frame.pageSize);
  let score = SCORE_PER_STEP * (Math.abs(to.row - from.row) + Math.abs(to.col - from.col));
  score += SCORE_PER_INDEX * Math.abs(anchor - entry.anchorIndex);
  score += SCORE_PER_LATER_PAGE * Math.max(0, candidatePage - ownPage);
  if (!entry.overlapsReserved) score += SCORE_BYSTANDER_MOVE;
  return score;
}

export function movesStrictly(entry: FootprintEntry, anchor: number, direction: Direction, frame: Frame): boolean {
  const from = localCell(entry.anchorIndex, frame);
  const to = localCell(anchor, frame);
  switch (direction) {
    case "left":
      return to.col < from.col;
    case "right":
      return to.col > from.col;
    case "up":
      return to.row < from.row;
    case "down":
      return to.row > from.row;
  }
}

export function movesOneStep(entry: FootprintEntry, anchor: number, direction: Direction, frame: Frame): boolean {
  const from = localCell(entry.anchorIndex, frame);
  const to = localCell(anchor, frame);
  switch (direction) {
    case "left":
      return to.row === from.row && to.col === from.col - 1;
    case "right":
      return to.row === from.row && to.col === from.col + 1;
    case "up":
      return to.col === from.col && to.row === from.row - 1;
    case "down":
      return to.col === from.col && to.row === from.row + 1;
  }
}

function boundsOf(footprint: readonly number[], frame: Frame): FootprintEntry["bounds"] {
  const cells = footprint.map((i) => localCell(i, frame));
  return {
    minRow: Math.min(...cells.map((c) => c.row)),
    maxRow: Math.max(...cells.map((c) => c.row)),
    minCol: Math.min(...cells.map((c) => c.col)),
    maxCol: Math.max(...cells.map((c) => c.col)),
  };
}

/**
 * The items anchored in [start, end), without the dragged ids and the hole.
 * A span that does not fit at its own anchor spoils the whole range.
 */
export function collectEntries(
  order: Slots,
  start: number,
  end: number,
  byKey: ReadonlyMap<string, LauncherItem>,
  dragged: ReadonlySet<string>,
  reserved: ReadonlySet<number>,
  frame: Frame,
): FootprintEntry[] | null {
  const entries: FootprintEntry[] = [];
  for (let i = start; i < end && i < order.length; i += 1) {
    const id = order[i];
    if (typeof id !== "string" || id === DRAG_HOLE_KEY || dragged.has(id)) continue;
    const span = itemSpan(byKey.get(id));
    const footprint = spanCells(i, span, frame.columns, frame.pageSize);
    if (footprint === undefined) return null;
    entries.push({
      id,
      anchorIndex: i,
      span,
      footprint,
      bounds: boundsOf(footprint, frame),
      overlapsReserved: footprint.some((cell) => reserved.has(cell)),
    });
  }
  return entries;
}

export interface Strategy {
  movable: (entry: FootprintEntry) => boolean;
  candidateAllowed?: (entry: FootprintEntry, anchor: number) => boolean;
  preserveOrder: boolean;
}

export interface SolveInput {
  order: Slots;
  entries: readonly FootprintEntry[];
  reserved: ReadonlySet<number>;
  rangeStart: number;
  rangeEnd: number;
  frame: Frame;
}

/** One strategy: candidates, a greedy pass, then an exact search for small sets. */
export function solveFootprintAssignment(input: SolveInput, strategy: Strategy, visitBudget = EXACT_SEARCH_MAX_VISITS): Solved | null {
  const { entries, reserved, rangeStart, rangeEnd, frame } = input;
  const movable = entries.filter((e) => e.overlapsReserved || strategy.movable(e));
  const fixed = entries.filter((e) => !movable.includes(e));
  const occupied = new Set<number>(reserved);
  for (const entry of fixed) for (const cell of entry.footprint) occupied.add(cell);

  const candidates = new Map<string, Candidate[]>();
  for (const entry of movable) {
    const list: Candidate[] = [];
    for (let anchor = rangeStart; anchor < rangeEnd; anchor += 1) {
      const footprint = spanCells(anchor, entry.span, frame.columns, frame.pageSize);
      if (footprint === undefined || footprint.some((cell) => occupied.has(cell))) continue;
      if (strategy.candidateAllowed && !strategy.candidateAllowed(entry, anchor)) continue;
      const score = scoreAnchorMove(entry, anchor, frame);
      if (!Number.isFinite(score)) continue;
      list.push({ anchorIndex: anchor, footprint, score });
    }
    if (list.length === 0) return null;
    list.sort((a, b) => a.score - b.score || a.anchorIndex - b.anchorIndex);
    candidates.set(entry.id, list);
  }

  const sequence = [...movable];
  if (strategy.preserveOrder) sequence.sort((a, b) => a.anchorIndex - b.anchorIndex);
  else {
    const area = (e: FootprintEntry) => e.span.cols * e.span.rows;
    sequence.sort(
      (a, b) =>
        candidates.get(a.id)!.length - candidates.get(b.id)!.length ||
        area(b) - area(a) ||
        Number(b.overlapsReserved) - Number(a.overlapsReserved) ||
        a.anchorIndex - b.anchorIndex,
    );
  }

  const fixedAnchors = fixed.map((e) => e.anchorIndex).sort((a, b) => a - b);
  const bounds = sequence.map((entry) => {
    if (!strategy.preserveOrder) return { low: -Infinity, high: Infinity };
    const before = fixedAnchors.filter((a) => a < entry.anchorIndex);
    const after = fixedAnchors.filter((a) => a > entry.anchorIndex);
    return { low: before.length > 0 ? before[before.length - 1]! : rangeStart - 1, high: after.length > 0 ? after[0]! : rangeEnd };
  });

  const used = new Set<number>();
  const fits = (c: Candidate) => c.footprint.every((cell) => !used.has(cell));
  const allowed = (k: number, c: Candidate, previous: number) =>
    c.anchorIndex > bounds[k]!.low && c.anchorIndex < bounds[k]!.high && (!strategy.preserveOrder || c.anchorIndex > previous);

  // Greedy pass.
  let best: { total: number; picks: Candidate[] } | null = null;
  {
    const picks: Candidate[] = [];
    let total = 0;
    let previous = -Infinity;
    let ok = true;
    for (let k = 0; k < sequence.length; k += 1) {
      const pick = candidates.get(sequence[k]!.id)!.find((c) => allowed(k, c, previous) && fits(c));
      if (pick === undefined) {
        ok = false;
        break;
      }
      picks.push(pick);
      total += pick.score;
      previous = pick.anchorIndex;
      for (const cell of pick.footprint) used.add(cell);
    }
    used.clear();
    if (ok) best = { total, picks };
  }

  // Exact pass, bounded in entries and visits.
  if (sequence.length <= EXACT_SEARCH_MAX_ENTRIES && sequence.length > 0) {
    const minRest: number[] = new Array<number>(sequence.length + 1).fill(0);
    for (let k = sequence.length - 1; k >= 0; k -= 1) minRest[k] = minRest[k + 1]! + candidates.get(sequence[k]!.id)![0]!.score;
    let visits = 0;
    let exhausted = false;
    const picks: Candidate[] = [];
    const search = (k: number, total: number, previous: number): void => {
      if (exhausted) return;
      if (k === sequence.length) {
        if (best === null || total < best.total) best = { total, picks: [...picks] };
        return;
      }
      for (const c of candidates.get(sequence[k]!.id)!) {
        visits += 1;
        if (visits > visitBudget) {
          exhausted = true;
          return;
        }
        if (best !== null && total + c.score + minRest[k + 1]! >= best.total) continue;
        if (!allowed(k, c, previous) || !fits(c)) continue;
        picks.push(c);
        for (const cell of c.footprint) used.add(cell);
        search(k + 1, total + c.score, c.anchorIndex);
        for (const cell of c.footprint) used.delete(cell);
        picks.pop();
        if (exhausted) return;
      }
    };
    search(0, 0, -Infinity);
    if (exhausted) {
      console.error(
        `[layout] footprint backtracking budget exhausted after ${visits - 1} visits (specs=${sequence.length}); falling back to greedy result`,
      );
    }
  }
  if (best === null) return null;
  const chosen: { total: number; picks: Candidate[] } = best;

  const anchors = new Map<string, number>();
  for (const entry of fixed) anchors.set(entry.id, entry.anchorIndex);
  sequence.forEach((entry, k) => anchors.set(entry.id, chosen.picks[k]!.anchorIndex));
  return { order: writeRange(input.order, entries, anchors, rangeStart, rangeEnd, frame), totalScore: chosen.total, anchors };
}

function writeRange(
  order: Slots,
  entries: readonly FootprintEntry[],
  anchors: ReadonlyMap<string, number>,
  rangeStart: number,
  rangeEnd: number,
  frame: Frame,
): Slots {
  const out: Slots = [...order];
  for (let i = rangeStart; i < rangeEnd && i < out.length; i += 1) out[i] = null;
  for (const entry of entries) {
    const anchor = anchors.get(entry.id)!;
    while (out.length <= anchor) out.push(null);
    out[anchor] = entry.id;
  }
  return trimTrailing(out, frame.pageStart + frame.pageSize);
}

function trimTrailing(order: Slots, floor: number): Slots {
  const out = [...order];
  while (out.length > floor && out[out.length - 1] === null) out.pop();
  while (out.length < floor) out.push(null);
  return out;
}

/** How two results rank; negative when a is better. */
export function compareReservationResults(
  a: Solved,
  b: Solved,
  entries: readonly FootprintEntry[],
  frame: Frame,
  preferred: readonly Direction[] = [],
): number {
  const stats = (r: Solved) => {
    let changed = 0;
    let bystanders = 0;
    let indexShift = 0;
    let direction = 0;
    for (const entry of entries) {
      const anchor = r.anchors.get(entry.id) ?? entry.anchorIndex;
      if (anchor === entry.anchorIndex) continue;
      changed += 1;
      if (!entry.overlapsReserved) bystanders += 1;
      indexShift += Math.abs(anchor - entry.anchorIndex);
      if (entry.overlapsReserved) {
        const position = preferred.findIndex((d) => movesStrictly(entry, anchor, d, frame));
        if (position >= 0) direction += preferred.length - position;
      }
    }
    return { changed, bystanders, indexShift, direction };
  };
  const sa = stats(a);
  const sb = stats(b);
  return (
    sa.changed - sb.changed ||
    sa.bystanders - sb.bystanders ||
    a.totalScore - b.totalScore ||
    sa.indexShift - sb.indexShift ||
    (preferred.length > 0 ? sb.direction - sa.direction : 0)
  );
}

function bestOfStrategies(
  input: SolveInput,
  frame: Frame,
  candidateAllowed: Strategy["candidateAllowed"],
  preferred: readonly Direction[],
): Solved | null {
  const overlapOnly = () => false;
  const all = () => true;
  const strategies: Strategy[] = [
    { movable: overlapOnly, candidateAllowed, preserveOrder: true },
    { movable: overlapOnly, candidateAllowed, preserveOrder: false },
    { movable: all, candidateAllowed, preserveOrder: true },
    { movable: all, candidateAllowed, preserveOrder: false },
  ];
  let best: Solved | null = null;
  for (const strategy of strategies) {
    const result = solveFootprintAssignment(input, strategy);
    if (result !== null && (best === null || compareReservationResults(result, best, input.entries, frame, preferred) < 0)) best = result;
  }
  return best;
}

export interface ReservationQuery {
  order: Slots;
  pageStart: number;
  pageSize: number;
  columns: number;
  draggedItem: LauncherItem | undefined;
  draggedIds: readonly string[];
  items: readonly LauncherItem[];
  targetAnchorIndex: number;
  preferredDirections: readonly Direction[];
}

export function resolveFootprintReservation(q: ReservationQuery): ReservationResult | null {
  const frame: Frame = { pageStart: q.pageStart, pageSize: q.pageSize, columns: q.columns };
  if (q.columns < 1 || q.pageSize < 1) return null;
  const footprint = spanCells(q.targetAnchorIndex, itemSpan(q.draggedItem), q.columns, q.pageSize);
  if (footprint === undefined || footprint.some((cell) => cell < q.pageStart || cell >= q.pageStart + q.pageSize)) return null;
  const reserved = new Set(footprint);
  const byKey = itemsByKey(q.items);
  const dragged = new Set(q.draggedIds);
  const pageEnd = q.pageStart + q.pageSize;
  const entries = collectEntries(q.order, q.pageStart, pageEnd, byKey, dragged, reserved, frame);

  if (entries !== null) {
    const input: SolveInput = { order: q.order, entries, reserved, rangeStart: q.pageStart, rangeEnd: pageEnd, frame };
    if (entries.some((e) => e.overlapsReserved)) {
      for (const direction of q.preferredDirections) {
        const result = solveFootprintAssignment(input, {
          movable: () => false,
          candidateAllowed: (entry, anchor) => movesOneStep(entry, anchor, direction, frame),
          preserveOrder: true,
        });
        if (result !== null) return { order: result.order, totalScore: result.totalScore };
      }
    }
    let best = bestOfStrategies(input, frame, undefined, q.preferredDirections);
    for (const direction of q.preferredDirections) {
      const result = bestOfStrategies(
        input,
        frame,
        (entry, anchor) => !entry.overlapsReserved || movesStrictly(entry, anchor, direction, frame),
        [direction],
      );
      if (result !== null && (best === null || compareReservationResults(result, best, entries, frame, [direction]) < 0)) best = result;
    }
    if (best !== null) return { order: best.order, totalScore: best.totalScore };
  }
  return spillReservationToNextPage(q, reserved, byKey, dragged, frame);
}

/** The last resort: the items in the way move past the page, onto an inserted page when the next one lacks room. */
export function spillReservationToNextPage(
  q: ReservationQuery,
  reserved: ReadonlySet<number>,
  byKey: ReadonlyMap<string, LauncherItem>,
  dragged: ReadonlySet<string>,
  frame: Frame,
): ReservationResult | null {
  const all = collectEntries(q.order, q.pageStart, q.order.length, byKey, dragged, reserved, frame);
  if (all === null || all.length === 0) return null;
  const nextStart = q.pageStart + q.pageSize;
  const covered = new Set<number>();
  for (const entry of all) for (const cell of entry.footprint) covered.add(cell);
  let emptyNext = 0;
  for (let i = nextStart; i < nextStart + q.pageSize; i += 1) if (!covered.has(i) && (i >= q.order.length || isFreeSlot(q.order[i]))) emptyNext += 1;
  const blockers = all.filter((e) => e.overlapsReserved);
  const needed = blockers.reduce((n, e) => n + e.footprint.length, 0);
  const shift = needed > emptyNext ? q.pageSize : 0;
  const moved = (index: number) => (index >= nextStart ? index + shift : index);

  const out: Slots = [...q.order];
  for (const entry of all) out[entry.anchorIndex] = null;
  if (shift > 0) out.splice(nextStart, 0, ...new Array<string | null>(shift).fill(null));
  const occupied = new Set<number>();
  for (const entry of all) {
    if (entry.overlapsReserved) continue;
    const anchor = moved(entry.anchorIndex);
    out[anchor] = entry.id;
    for (const cell of entry.footprint) occupied.add(moved(cell));
  }
  const limit = out.length + q.pageSize * (blockers.length + 2);
  let total = 0;
  for (const entry of blockers) {
    let placed = false;
    for (let anchor = q.pageStart; anchor < limit; anchor += 1) {
      if (reserved.has(anchor) || occupied.has(anchor) || (anchor < out.length && typeof out[anchor] === "string")) continue;
      const footprint = spanCells(anchor, entry.span, frame.columns, frame.pageSize);
      if (footprint === undefined || footprint.some((cell) => reserved.has(cell) || occupied.has(cell))) continue;
      while (out.length <= anchor) out.push(null);
      out[anchor] = entry.id;
      for (const cell of footprint) occupied.add(cell);
      total += scoreAnchorMove(entry, anchor, frame);
      placed = true;
      break;
    }
    if (!placed) return null;
  }
  return { order: trimTrailing(out, nextStart), totalScore: total };
}
