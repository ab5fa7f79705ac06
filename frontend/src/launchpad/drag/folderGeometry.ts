// Folder geometry: the body and glass shape of a folder tile for its size,
// the one-cell surface used in the dock and under a folder preview, the cells
// of a larger tile's icon grid, and the panel's columns and width.

import type { FolderSize, Span } from "../../layout/types";

export type TitleLines = "one" | "two";

export const titleHeightOf = (lines: TitleLines) => (lines === "one" ? 15 : 30);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export interface FolderMetrics {
  footprintWidth: number;
  footprintHeight: number;
  bodyWidth: number;
  bodyHeight: number;
  singleSlotBodyExtent: number;
  shapeWidth: number;
  shapeHeight: number;
  panelBase: number;
  surfaceRadius: number;
}

export function computeFolderMetrics(
  span: Span,
  slotWidth: number,
  slotHeight: number,
  gap: number,
  size: FolderSize,
  titleLines: TitleLines,
  surfaceTitleLines: TitleLines = titleLines,
): FolderMetrics {
  const title = titleHeightOf(titleLines);
  const surfaceTitle = titleHeightOf(surfaceTitleLines);
  const footprintWidth = span.cols * slotWidth + (span.cols - 1) * gap;
  const footprintHeight = span.rows * slotHeight + (span.rows - 1) * gap;
  const bodyWidth = Math.max(40, footprintWidth - 8);
  const bodyHeight = Math.max(32, footprintHeight - 8 - title - 4);
  const singleSlotBodyExtent = Math.max(32, slotHeight - 8 - title - 4);
  const B = Math.max(32, footprintHeight - 8 - surfaceTitle - 4);
  const B1 = Math.max(32, slotHeight - 8 - surfaceTitle - 4);
  let shapeWidth: number;
  let shapeHeight: number;
  if (size === "1x2") {
    shapeWidth = Math.min(bodyWidth, B1);
    shapeHeight = B;
  } else if (size === "2x1") {
    shapeWidth = bodyWidth;
    shapeHeight = Math.min(B, B1);
  } else {
    shapeWidth = Math.min(bodyWidth, B);
    shapeHeight = shapeWidth;
  }
  const panelBase = Math.max(32, Math.min(shapeWidth, shapeHeight));
  const surfaceRadius = Math.round(clamp(0.2 * panelBase, 16, 24));
  return { footprintWidth, footprintHeight, bodyWidth, bodyHeight, singleSlotBodyExtent, shapeWidth, shapeHeight, panelBase, surfaceRadius };
}

export const folderVisualInset = (panelBase: number) => Math.round(clamp(0.06 * panelBase, 3, 5));

export interface FolderSurfaceMetrics {
  bodyWidth: number;
  bodyHeight: number;
  surfaceSize: number;
  surfaceRadius: number;
  previewSize: number;
  surfaceLeft: number;
  surfaceTop: number;
}

export function computeFolderSurfaceMetrics(slotWidth: number, slotHeight: number, titleLines: TitleLines): FolderSurfaceMetrics {
  const m = computeFolderMetrics({ cols: 1, rows: 1 }, slotWidth, slotHeight, 0, "1x1", titleLines, "two");
  const inset = folderVisualInset(m.panelBase);
  return {
    bodyWidth: m.bodyWidth,
    bodyHeight: m.bodyHeight,
    surfaceSize: m.shapeWidth,
    surfaceRadius: m.surfaceRadius,
    previewSize: Math.max(24, m.shapeWidth - 2 * inset),
    surfaceLeft: (slotWidth - m.shapeWidth) / 2,
    surfaceTop: 4 + Math.max(0, (m.bodyHeight - m.shapeHeight) / 2),
  };
}

export interface FolderCellLayout {
  columns: number;
  rows: number;
  capacity: number;
  padding: number;
  gap: number;
  cell: number;
  /** Children drawn in their own cells. */
  shown: number;
  /** Children drawn in the 2 × 2 overflow preview (up to four). */
  overflow: number;
}

/** The icon cells of a tile larger than one cell. */
export function folderCellLayout(size: Exclude<FolderSize, "1x1">, shapeWidth: number, shapeHeight: number, panelBase: number, children: number): FolderCellLayout {
  const [columns, rows] = size === "2x2" ? [3, 3] : size === "1x2" ? [1, 3] : [3, 1];
  const capacity = size === "2x2" ? 9 : 3;
  const padding = Math.min(8, Math.max(4, Math.floor(panelBase / 8)));
  const gap = Math.min(6, Math.max(4, Math.floor(panelBase / 16)));
  const cell = Math.max(
    14,
    Math.floor(Math.min((shapeWidth - 2 * padding - (columns - 1) * gap) / columns, (shapeHeight - 2 * padding - (rows - 1) * gap) / rows)),
  );
  const over = children > capacity;
  return {
    columns,
    rows,
    capacity,
    padding,
    gap,
    cell,
    shown: over ? capacity - 1 : children,
    overflow: over ? Math.min(4, children - (capacity - 1)) : 0,
  };
}

/** Columns of the folder panel: cells of that width that fit the panel's room with 8 px gaps. */
export function folderPanelColumns(cellWidth: number, windowWidth: number, maxModalWidth = 620): number {
  const room = Math.max(0, Math.min(maxModalWidth, 0.92 * windowWidth) - 40);
  if (cellWidth <= 0 || room <= cellWidth) return 1;
  return Math.floor((room - cellWidth) / (cellWidth + 8)) + 1;
}

export function folderPanelWidth(columns: number, cellWidth: number, windowWidth: number, maxModalWidth = 620): number {
  return Math.min(columns * cellWidth + (columns - 1) * 8 + 40, maxModalWidth, 0.92 * windowWidth);
}

/** The 2 × 2 picture of a folder's first four icons, for an image size e. */
export interface FolderMiniLayout {
  cell: number;
  /** Where the visual's surface starts, from the image's top-left corner (both axes). */
  surfaceOffset: number;
  surfaceSize: number;
  /** Top-left corner of each of the four cells inside that surface. */
  cells: ReadonlyArray<{ left: number; top: number }>;
}

/** Expanded, the surface grows 5 px on every side and the cells move with its origin, so they stay put. */
export function folderMiniLayout(imageSize: number, expanded: boolean): FolderMiniLayout {
  const cell = Math.max(8, Math.floor((imageSize - 8 - 2) / 2));
  const grow = expanded ? 5 : 0;
  const cells = [0, 1, 2, 3].map((i) => ({ left: grow + 4 + (i % 2) * (cell + 2), top: grow + 4 + Math.floor(i / 2) * (cell + 2) }));
  return { cell, surfaceOffset: -grow, surfaceSize: imageSize + 2 * grow, cells };
}
