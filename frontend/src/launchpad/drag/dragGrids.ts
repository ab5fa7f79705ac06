// The cell grids a drag works on (the shown page of the grid, the open
// folder's panel) and the rectangles of their cells and tiles, in client px.

import { itemSpan, type Rect } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";
import type { CellGrid } from "./dragKit";
import type { DragSession } from "./dragSession";
import type { Point } from "./dragTypes";

/** The shown page of the grid, for an order of outer slots. */
export function outerGrid(s: DragSession, order: Slots): CellGrid | null {
  const rect = s.geometry.gridRect();
  if (rect === null) return null;
  const m = s.host.getMetrics();
  return {
    rect,
    columns: m.columns,
    rows: m.rows,
    itemWidth: m.itemWidth,
    itemHeight: m.itemHeight,
    gap: s.config.gridGap,
    pageOffset: s.host.getCurrentPage() * s.host.getPageSize(),
    orderLength: order.length,
  };
}

/** The open folder's panel grid, for an order of its children. */
export function folderGrid(s: DragSession, order: Slots): CellGrid | null {
  const rect = s.geometry.folderGridRect();
  if (rect === null) return null;
  const m = s.host.getMetrics();
  const columns = Math.max(1, m.folderColumns);
  return {
    rect,
    columns,
    rows: Math.ceil(order.length / columns),
    itemWidth: m.folderItemWidth,
    itemHeight: m.folderItemHeight,
    gap: s.config.gridGap,
    pageOffset: 0,
    orderLength: order.length,
  };
}

/** The centre of a cell of the grid's shown page; null for a cell on another page. */
export function cellCentre(grid: CellGrid, index: number): Point | null {
  const local = index - grid.pageOffset;
  if (local < 0 || local >= grid.columns * grid.rows) return null;
  const col = local % grid.columns;
  const row = Math.floor(local / grid.columns);
  return {
    x: grid.rect.left + col * (grid.itemWidth + grid.gap) + grid.itemWidth / 2,
    y: grid.rect.top + row * (grid.itemHeight + grid.gap) + grid.itemHeight / 2,
  };
}

export function cellRect(grid: CellGrid, index: number): Rect | null {
  const c = cellCentre(grid, index);
  if (c === null) return null;
  return { left: c.x - grid.itemWidth / 2, top: c.y - grid.itemHeight / 2, width: grid.itemWidth, height: grid.itemHeight };
}

/** The visual part of a tile at its anchor: the icon image, or a multi-cell folder's body. */
export function targetRect(grid: CellGrid, index: number, item: LauncherItem | undefined, imageSize: number): Rect | null {
  const local = index - grid.pageOffset;
  if (local < 0 || local >= grid.columns * grid.rows) return null;
  const col = local % grid.columns;
  const row = Math.floor(local / grid.columns);
  const left = grid.rect.left + col * (grid.itemWidth + grid.gap);
  const top = grid.rect.top + row * (grid.itemHeight + grid.gap);
  const span = itemSpan(item);
  if (span.cols > 1 || span.rows > 1) {
    const width = span.cols * grid.itemWidth + (span.cols - 1) * grid.gap;
    const height = span.rows * grid.itemHeight + (span.rows - 1) * grid.gap;
    return { left: left + 4, top: top + 4, width: width - 8, height: Math.max(32, height - 8 - 30 - 4) };
  }
  return { left: left + (grid.itemWidth - imageSize) / 2, top: top + 4, width: imageSize, height: imageSize };
}

/** The dragged rectangle's size: the icon image, or a multi-cell folder's footprint. */
export function draggedSize(s: DragSession, item: LauncherItem): { width: number; height: number } {
  const m = s.host.getMetrics();
  const span = itemSpan(item);
  if (item.kind === "folder" && (span.cols > 1 || span.rows > 1)) {
    return {
      width: span.cols * m.itemWidth + (span.cols - 1) * s.config.gridGap,
      height: span.rows * m.itemHeight + (span.rows - 1) * s.config.gridGap,
    };
  }
  return { width: m.imageSize, height: m.imageSize };
}
