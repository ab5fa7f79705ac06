// The scroll view's cell metrics. Unlike the paged view nothing is frozen:
// every measurement applies, and one page always holds every outer item.

import { itemSpan } from "../../layout/slots";
import type { LauncherItem } from "../../layout/types";

export const SCROLL_GRID_GAP = 8;
export const SCROLL_PADDING = { side: 24, top: 96, bottomWithDock: 160, bottomWithoutDock: 48 } as const;
export const SIDEBAR_COMPACT_DELAY_MS = 180;
export const SIDEBAR_EXPAND_DELAY_MS = 220;

export function fit(size: number, cell: number): number {
  return size <= cell ? 1 : Math.floor((size - cell) / (cell + SCROLL_GRID_GAP)) + 1;
}

export interface ScrollCell {
  itemWidth: number;
  itemHeight: number;
  layoutRowHeight: number;
}

export interface ScrollMetrics {
  columns: number;
  rows: number;
  pageSize: number;
}

/** Width and height are the content column's inner size (padding taken off). */
export function scrollGridMetrics(width: number, height: number, cell: ScrollCell, dockEnabled: boolean, outerItems: readonly LauncherItem[]): ScrollMetrics {
  let wide = false;
  let tall = false;
  let cells = 0;
  for (const item of outerItems) {
    const span = itemSpan(item);
    wide ||= span.cols > 1;
    tall ||= span.rows > 1;
    cells += span.cols * span.rows;
  }
  let fitRows = Math.max(tall ? 2 : 1, fit(height, cell.layoutRowHeight));
  if (!dockEnabled && (fitRows + 1) * cell.itemHeight + fitRows * SCROLL_GRID_GAP <= height) fitRows += 1;
  const columns = Math.max(wide ? 2 : 1, fit(width, cell.itemWidth));
  const rows = Math.max(fitRows, Math.ceil(Math.max(1, cells) / columns));
  return { columns, rows, pageSize: Math.max(1, columns * rows) };
}

/** The sidebar's width transition has to end before the column is measured again. */
export function sidebarMeasureDelay(compact: boolean, reducedMotion: boolean): number {
  if (reducedMotion) return 0;
  return compact ? SIDEBAR_COMPACT_DELAY_MS : SIDEBAR_EXPAND_DELAY_MS;
}

/** The item height is the width plus half the two-line title and the tile's row gap. */
export function scrollItemHeight(itemWidth: number): number {
  return itemWidth + Math.ceil((30 + 4) / 2);
}

/** The add-icon tile's cell: right after the last cell any entry uses. */
/** The columns the grid is laid out on: the view's, or more for an entry wider than them. */
export function layoutColumnsOf(entries: ReadonlyArray<{ span: { cols: number } }>, columns: number): number {
  let n = columns;
  for (const e of entries) n = Math.max(n, e.span.cols);
  return n;
}

export function addTileCell(entries: ReadonlyArray<{ row: number; col: number; span: { cols: number; rows: number } }>, layoutColumns: number): { row: number; col: number } {
  const L = Math.max(1, layoutColumns);
  let e = 0;
  for (const entry of entries) e = Math.max(e, (entry.row + entry.span.rows - 1) * L + entry.col + entry.span.cols);
  return { row: Math.floor(e / L), col: e % L };
}
