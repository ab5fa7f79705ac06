// Where each tile stood when the drag entered its context: the panel's rule
// of the side a dragged icon moves toward compares these centres, and the
// icons that trail the ghost of a multi-drag start from them. A context's
// own tiles give theirs; dragged icons elsewhere are completed from the grid
// and the dock, laid around the folder they sit in, or set beside the grid
// when they stand on another page.

import { DRAG_HOLE_KEY, itemSpan } from "../../layout/slots";
import type { FolderLauncherItem, LauncherItem, Slots } from "../../layout/types";
import { centreOf, type CellGrid, type DockSlotGeometry } from "./dragKit";
import { cellCentre, folderGrid, outerGrid } from "./dragGrids";
import type { DragSession } from "./dragSession";
import type { DragState, Point } from "./dragTypes";

export type Centres = Record<string, Point>;

/** Centres of the tiles on the grid's shown page; a multi-cell item's is its footprint's. */
export function gridTileCentres(grid: CellGrid, order: Slots, byKey: ReadonlyMap<string, LauncherItem>, pageSize: number): Centres {
  const out: Centres = {};
  const end = Math.min(order.length, grid.pageOffset + Math.min(pageSize, grid.columns * grid.rows));
  for (let i = grid.pageOffset; i < end; i += 1) {
    const key = order[i];
    if (typeof key !== "string" || key === DRAG_HOLE_KEY || key in out) continue;
    const anchor = cellCentre(grid, i);
    if (anchor === null) continue;
    const span = itemSpan(byKey.get(key));
    out[key] = {
      x: anchor.x + ((span.cols - 1) * (grid.itemWidth + grid.gap)) / 2,
      y: anchor.y + ((span.rows - 1) * (grid.itemHeight + grid.gap)) / 2,
    };
  }
  return out;
}

/** Centres of the folder panel's tiles (the hole has none). */
export function panelTileCentres(grid: CellGrid, order: Slots): Centres {
  const out: Centres = {};
  order.forEach((key, i) => {
    if (typeof key !== "string" || key === DRAG_HOLE_KEY) return;
    const centre = cellCentre(grid, i);
    if (centre !== null) out[key] = centre;
  });
  return out;
}

export function dockTileCentres(slots: readonly DockSlotGeometry[]): Centres {
  const out: Centres = {};
  for (const slot of slots) if (slot.key !== null) out[slot.key] = centreOf(slot.rect);
  return out;
}

/** The m-th dragged child of a closed folder, around the folder's own centre. */
export function aroundFolder(folder: Point, m: number, imageSize: number): Point {
  const step = Math.min(10, Math.max(4, Math.round(imageSize * 0.14)));
  return { x: folder.x + ((m % 2) - 0.5) * 2 * step, y: folder.y + Math.floor(m / 2) * step - step / 2 };
}

/**
 * A point beside the grid for an item on another page than the shown one: left of the grid
 * for an earlier page, right for a later one, further out the further its page, at its cell's
 * height and spread over three heights by how many already stand on that side.
 */
export function besideGrid(grid: CellGrid, index: number, pageSize: number, shownPage: number, sideCount: number, imageSize: number): Point {
  const page = Math.floor(index / pageSize);
  const distance = Math.abs(page - shownPage);
  const beyond = Math.min(28, Math.max(12, Math.round(imageSize * 0.24)));
  const spread = Math.min(14, Math.max(6, Math.round(imageSize * 0.12)));
  const out = beyond + (distance - 1) * spread;
  const x = page < shownPage ? grid.rect.left - out : grid.rect.left + grid.rect.width + out;
  const row = Math.floor((index % pageSize) / grid.columns);
  const cellY = grid.rect.top + row * (grid.itemHeight + grid.gap) + grid.itemHeight / 2;
  const y = cellY + ((sideCount % 3) - 1) * spread;
  return { x, y: Math.min(grid.rect.top + grid.rect.height, Math.max(grid.rect.top, y)) };
}

/** The start centres the dragged ids already have. */
export function draggedCentres(drag: DragState): Record<string, Point> {
  const out: Record<string, Point> = {};
  for (const id of drag.draggingIds) {
    const centre = drag.initialCenters[id];
    if (centre !== undefined) out[id] = centre;
  }
  return out;
}

/** Fills start centres for one context from what the session's screen shows. */
export class StartCentres {
  constructor(private readonly s: DragSession) {}

  /** The centres of a context's tiles for its order (the grid: its shown page). */
  contextTiles(context: "outer" | "dock" | "folder", order: Slots): Centres {
    const s = this.s;
    if (context === "dock") return dockTileCentres(s.geometry.dockSlots());
    if (context === "folder") {
      const grid = folderGrid(s, order);
      return grid === null ? {} : panelTileCentres(grid, order);
    }
    const grid = outerGrid(s, order);
    return grid === null ? {} : gridTileCentres(grid, order, s.itemsByKeyOf(), s.host.getPageSize());
  }

  /**
   * The dragged ids that have none yet: from the grid's tiles and the dock, then around their
   * folder (its open panel's tiles when shown), then, for a grid drag of several icons, by their
   * cell in `grid.order` (beside the grid for another page), and last around the pointer.
   */
  complete(centres: Centres, ids: readonly string[], x: number, y: number, grid: { order: Slots; tiles: Centres; beside: boolean }): Centres {
    const s = this.s;
    const missing = () => ids.filter((id) => centres[id] === undefined);
    if (missing().length === 0) return centres;
    const onScreen: Centres = { ...dockTileCentres(s.geometry.dockSlots()), ...grid.tiles };
    for (const id of missing()) if (onScreen[id] !== undefined) centres[id] = onScreen[id]!;
    this.aroundFolders(centres, missing(), s.host.getLayout().items, onScreen);
    const cells = outerGrid(s, grid.order);
    if (grid.beside && ids.length > 1 && cells !== null) this.besideTheGrid(centres, missing(), cells, grid.order);
    missing().forEach((id) => {
      const i = ids.indexOf(id);
      centres[id] = i === 0 ? { x, y } : { x: x + ((i % 2) - 0.5) * 12, y: y + Math.floor(i / 2) * 6 };
    });
    return centres;
  }

  private aroundFolders(centres: Centres, ids: readonly string[], items: readonly LauncherItem[], onScreen: Centres): void {
    if (ids.length === 0) return;
    const s = this.s;
    const imageSize = s.host.getMetrics().imageSize;
    const openId = s.host.getOpenFolderId();
    for (const folder of items) {
      if (folder.kind !== "folder") continue;
      const dragged = ids.filter((id) => folder.children.some((c) => c.key === id));
      if (dragged.length === 0) continue;
      const panel = folder.id === openId ? this.openPanelCentres(folder) : null;
      const own = onScreen[`folder:${folder.id}`];
      dragged.forEach((id, m) => {
        const point = panel?.[id] ?? (own === undefined ? undefined : aroundFolder(own, m, imageSize));
        if (point !== undefined) centres[id] = point;
      });
    }
  }

  private openPanelCentres(folder: FolderLauncherItem): Centres | null {
    const order = folder.children.map((c) => c.key);
    const grid = folderGrid(this.s, order);
    return grid === null ? null : panelTileCentres(grid, order);
  }

  private besideTheGrid(centres: Centres, ids: readonly string[], grid: CellGrid, order: Slots): void {
    const s = this.s;
    const pageSize = s.host.getPageSize();
    const shown = s.host.getCurrentPage();
    const imageSize = s.host.getMetrics().imageSize;
    const perSide = { left: 0, right: 0 };
    for (const id of ids) {
      const index = order.indexOf(id);
      if (index < 0) continue;
      const page = Math.floor(index / pageSize);
      if (page === shown) {
        const centre = cellCentre(grid, index);
        if (centre !== null) centres[id] = centre;
        continue;
      }
      const side = page < shown ? "left" : "right";
      centres[id] = besideGrid(grid, index, pageSize, shown, perSide[side], imageSize);
      perSide[side] += 1;
    }
  }
}
