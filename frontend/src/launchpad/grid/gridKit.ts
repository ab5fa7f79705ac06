// Measures and rules of the paged grid that need no React: cell counting,
// the geometry key the metrics are frozen under, the hydration source, the
// wheel paging accumulator and the dock's scroll arithmetic.

import type { LauncherItem } from "../../layout/types";
import { itemSpan } from "../../layout/slots";

export const GRID_GAP = 8;
export const GRID_PADDING = { side: 64, top: 112, bottomWithDock: 128, bottomWithoutDock: 48 } as const;
export const WHEEL_PAGE_THRESHOLD = 54;
export const WHEEL_COOLDOWN_MS = 180;
export const PAGE_SLIDE_MS = 280;
export const PAGE_SLIDE_CLEANUP_MS = 320;
export const PAGE_SLIDE_EASING = "cubic-bezier(0.22, 1.12, 0.36, 1.02)";
export const IMPORT_HIGHLIGHT_MS = 4200;

export function buildGeometryKey(windowMode: string, iconSize: string, dockEnabled: boolean): string {
  return `${windowMode}:${iconSize}:${dockEnabled}`;
}

/** How many cells of size s fit a length with 8 px gaps; at least one. */
export function fitCount(length: number, size: number): number {
  if (size <= 0 || length <= size) return 1;
  return Math.floor((length - size) / (size + GRID_GAP)) + 1;
}

export function spansOf(items: readonly LauncherItem[]): { wide: boolean; tall: boolean } {
  let wide = false;
  let tall = false;
  for (const item of items) {
    const span = itemSpan(item);
    wide ||= span.cols > 1;
    tall ||= span.rows > 1;
  }
  return { wide, tall };
}

export function minimumPageDims(
  items: readonly LauncherItem[],
  columns: number,
  pageSize: number,
): { columns: number; pageSize: number } {
  const { wide, tall } = spansOf(items);
  const cols = Math.max(wide ? 2 : 1, columns);
  return { columns: cols, pageSize: Math.max(pageSize, cols * (tall ? 2 : 1)) };
}

export function isDegenerateGrid(columns: number, rows: number): boolean {
  return columns <= 1 && rows <= 1;
}

export interface Measurement {
  columns: number;
  rows: number;
}

/** Columns and rows for a container; the dock-less grid may gain a row. */
export function measureGrid(
  width: number,
  height: number,
  metrics: { columnWidth: number; tileHeight: number; layoutRowHeight: number },
  dockEnabled: boolean,
  items: readonly LauncherItem[],
): Measurement {
  const { wide, tall } = spansOf(items);
  let rows = Math.max(tall ? 2 : 1, fitCount(height, metrics.layoutRowHeight));
  if (!dockEnabled && (rows + 1) * metrics.tileHeight + rows * GRID_GAP <= height) rows += 1;
  const columns = Math.max(wide ? 2 : 1, fitCount(width, metrics.columnWidth));
  return { columns, rows };
}

export interface FrozenMetrics {
  key: string;
  columns: number;
  rows: number;
}

/**
 * Metrics frozen per geometry key: a resize keeps them while the frozen grid
 * still fits the view, a new key takes the fresh measurement, and a 1 × 1
 * measurement never replaces anything. A frozen grid larger than the view (a
 * smaller window, another monitor or display scale) would leave icons out of
 * reach: it is measured again as for a new key.
 */
export function resolveMetrics(
  frozen: FrozenMetrics | null,
  key: string,
  measured: Measurement,
): { metrics: Measurement | null; frozen: FrozenMetrics | null } {
  if (isDegenerateGrid(measured.columns, measured.rows)) {
    return { metrics: frozen !== null && frozen.key === key ? { columns: frozen.columns, rows: frozen.rows } : null, frozen };
  }
  const fits = frozen !== null && frozen.columns <= measured.columns && frozen.rows <= measured.rows;
  if (frozen !== null && frozen.key === key && fits) return { metrics: { columns: frozen.columns, rows: frozen.rows }, frozen };
  return { metrics: measured, frozen: { key, ...measured } };
}

/**
 * Wheel paging: notches add up to 54 in one direction, then a 180 ms cooldown
 * in which deltas are dropped, never saved for the next turn.
 *
 * The cooldown is measured on the events' own times. A turn renders the new
 * page, and notches that arrive meanwhile are handled only once that is done,
 * possibly after the cooldown by the clock: timed by their handling they would
 * be counted, and two more notches later would already turn the next page.
 */
export class WheelPager {
  private accumulated = 0;
  private coolUntil = -Infinity;

  constructor(private readonly now: () => number = () => performance.now()) {}

  /** The page step (−1, 0 or 1) for one wheel event that happened at `at` (the event's time stamp). */
  feed(dx: number, dy: number, at: number = this.now()): -1 | 0 | 1 {
    const delta = Math.abs(dy) >= Math.abs(dx) ? dy : dx;
    if (Math.abs(delta) < 0.1) return 0;
    if (at < this.coolUntil) return 0;
    if (this.accumulated !== 0 && Math.sign(delta) !== Math.sign(this.accumulated)) this.accumulated = 0;
    this.accumulated += delta;
    if (Math.abs(this.accumulated) < WHEEL_PAGE_THRESHOLD) return 0;
    const step = this.accumulated > 0 ? 1 : -1;
    this.accumulated = 0;
    this.coolUntil = at + WHEEL_COOLDOWN_MS;
    return step;
  }
}

// ---- Dock arithmetic ----

export const DOCK_GAP = 14;
export const DOCK_PADDING_X = 16;
export const DOCK_PADDING_Y = 12;
export const DOCK_WINDOW_MARGIN = 64;
export const DOCK_OVERFLOW_TOLERANCE = 6;
export const DOCK_SCROLL_DECAY = 0.62;
export const DOCK_SCROLL_SNAP = 0.35;
export const DOCK_THUMB_MIN = 26;

export function dockSlotSize(imageSize: number): number {
  return Math.max(imageSize + 12, 52);
}

export function dockContentWidth(slots: number, slotSize: number): number {
  return slots <= 0 ? 0 : slots * slotSize + (slots - 1) * DOCK_GAP;
}

/** The bar overflows when its content passes the room by more than 6 px. */
export function dockOverflows(contentWidth: number, windowWidth: number, chrome: number): boolean {
  return contentWidth - (windowWidth - DOCK_WINDOW_MARGIN - chrome) > DOCK_OVERFLOW_TOLERANCE;
}

/** The dock's horizontal chrome: padding on both sides and the 1 px border. */
export const DOCK_CHROME_X = DOCK_PADDING_X * 2 + 2;
export const DOCK_WIDTH_ANIMATION_MS = 220;
export const DOCK_WIDTH_RELEASE_MS = 260;
export const DOCK_WIDTH_EASING = "cubic-bezier(0.22, 1, 0.36, 1)";

/** The width the dock animates to when its content changes: its content, at most the window's room. */
export function dockTargetWidth(contentWidth: number, slotSize: number, windowWidth: number): number {
  return Math.min(Math.ceil(contentWidth + DOCK_CHROME_X), Math.max(slotSize + DOCK_CHROME_X, windowWidth - DOCK_WINDOW_MARGIN));
}

export const DOCK_AUTO_SCROLL_BAND = 72;
export const DOCK_AUTO_SCROLL_REACH_Y = 36;
export const DOCK_AUTO_SCROLL_MAX_STEP = 22;

/**
 * One frame of the dock's scrolling during a drag: pixels to scroll (negative to the left) for
 * a pointer near either end of the scroller, 0 when it is elsewhere or the step is below 0.5 px.
 */
export function dockAutoScrollStep(
  pointer: { x: number; y: number },
  scroller: { left: number; right: number; top: number; bottom: number },
  dt: number,
): number {
  if (pointer.y < scroller.top - DOCK_AUTO_SCROLL_REACH_Y || pointer.y > scroller.bottom + DOCK_AUTO_SCROLL_REACH_Y) return 0;
  const intoLeft = Math.min(DOCK_AUTO_SCROLL_BAND, scroller.left + DOCK_AUTO_SCROLL_BAND - pointer.x);
  const intoRight = Math.min(DOCK_AUTO_SCROLL_BAND, pointer.x - (scroller.right - DOCK_AUTO_SCROLL_BAND));
  const into = Math.max(intoLeft, intoRight);
  if (into <= 0) return 0;
  const step = Math.max(1, (into / DOCK_AUTO_SCROLL_BAND) * DOCK_AUTO_SCROLL_MAX_STEP) * (dt / 16.667);
  if (step < 0.5) return 0;
  return intoLeft >= intoRight ? -step : step;
}

/**
 * One frame of smooth scrolling toward a target: the new position and whether it arrived.
 * Steps are whole pixels and move at least one: the browser keeps the scroller's offset in
 * whole pixels, so a fractional step near the end (0.62 from 1) would read back as where it
 * started and the scroll would never arrive.
 */
export function smoothScrollStep(current: number, target: number, dt: number): { position: number; done: boolean } {
  const step = Math.min(dt, 34);
  const remaining = target - current;
  if (Math.abs(remaining) <= DOCK_SCROLL_SNAP) return { position: target, done: true };
  const eased = Math.round(current + remaining * (1 - DOCK_SCROLL_DECAY ** (step / 16.667)));
  const next = remaining > 0 ? Math.max(eased, Math.floor(current) + 1) : Math.min(eased, Math.ceil(current) - 1);
  const arrived = remaining > 0 ? next >= target - DOCK_SCROLL_SNAP : next <= target + DOCK_SCROLL_SNAP;
  return arrived ? { position: target, done: true } : { position: next, done: false };
}

export function dockThumb(
  scrollLeft: number,
  clientWidth: number,
  scrollWidth: number,
  trackWidth: number,
): { width: number; offset: number; value: number } {
  const max = Math.max(0, scrollWidth - clientWidth);
  const width = Math.min(trackWidth, Math.max(DOCK_THUMB_MIN, scrollWidth > 0 ? (clientWidth * clientWidth) / scrollWidth : trackWidth));
  const offset = max > 0 ? (scrollLeft / max) * (trackWidth - width) : 0;
  return { width, offset, value: max > 0 ? Math.round((scrollLeft / max) * 100) : 0 };
}
