// Screen geometry of the content column that a drag reads every frame, kept
// without forcing a layout each time: the grid's rectangle is read once per
// layout and moved by the column's scroll offset since, and the tiles worth
// measuring for a slide are told from their rows by offset arithmetic.

import type { Rect } from "../../layout/slots";

/** A rectangle read once, then shifted by how far the column scrolled since, until the layout changes. */
export class ScrolledRectCache {
  private cached: { rect: Rect; scrollTop: number } | null = null;

  /** `read` gives the rectangle with the scroll offset it was read at; `scrollTop` the offset now. */
  constructor(
    private readonly read: () => { rect: Rect; scrollTop: number } | null,
    private readonly scrollTop: () => number,
  ) {}

  get(): Rect | null {
    this.cached ??= this.read();
    if (this.cached === null) return null;
    const { rect, scrollTop } = this.cached;
    return { left: rect.left, top: rect.top - (this.scrollTop() - scrollTop), width: rect.width, height: rect.height };
  }

  invalidate(): void {
    this.cached = null;
  }
}

/**
 * The entries whose rows come within `margin` px of the visible band [viewTop, viewBottom]
 * of the screen, for a grid whose top is at `gridTop` and whose rows are `rowPitch` apart
 * (row height plus gap).
 */
export function idsNearView(
  entries: ReadonlyArray<{ id: string; row: number; span: { rows: number } }>,
  gridTop: number,
  rowPitch: number,
  viewTop: number,
  viewBottom: number,
  margin: number,
): Set<string> {
  const out = new Set<string>();
  for (const e of entries) {
    const top = gridTop + e.row * rowPitch;
    const bottom = top + e.span.rows * rowPitch;
    if (bottom >= viewTop - margin && top <= viewBottom + margin) out.add(e.id);
  }
  return out;
}

/**
 * Each entry's cell origin in the grid (px), for the ids in `only` when given: tiles are placed
 * by these offsets, so a slide is worked out from them before and after a change without
 * reading the page's layout.
 */
export function cellPlaces(
  entries: ReadonlyArray<{ id: string; row: number; col: number }>,
  pitchX: number,
  pitchY: number,
  only?: ReadonlySet<string>,
): Map<string, { x: number; y: number }> {
  const out = new Map<string, { x: number; y: number }>();
  for (const e of entries) if (only === undefined || only.has(e.id)) out.set(e.id, { x: e.col * pitchX, y: e.row * pitchY });
  return out;
}

/**
 * `entries` in the order of `rank` (an id's place in the list drawn before), those it does not
 * know after them in their own order; the very list when that order is already its own.
 * Tiles are placed by offsets, so their document order is free: kept while a drag reorders
 * them, the tiles are not moved in the document, which would lay each one out afresh.
 */
export function inKeptOrder<T extends { id: string }>(entries: readonly T[], rank: ReadonlyMap<string, number>): readonly T[] {
  const placeOf = (e: T, i: number) => rank.get(e.id) ?? rank.size + i;
  const places = entries.map(placeOf);
  if (places.every((p, i) => i === 0 || places[i - 1]! < p)) return entries;
  return entries
    .map((e, i) => [e, places[i]!] as const)
    .sort((a, b) => a[1] - b[1])
    .map(([e]) => e);
}

