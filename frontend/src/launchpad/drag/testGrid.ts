// Test support: a headless launchpad for the drag controller. The grid, the
// dock and the folder panel are synthetic rectangles; time runs on Vitest's
// fake timers and animation frames run when the driver flushes them.

import { vi } from "vitest";
import { slotKeyOf, type Rect } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";
import { PAGED_DRAG_CONFIG, type DragConfig } from "./dragConfig";
import { DragController, type DragHost, type DragLayout, type GridMetrics, type Scheduler } from "./dragController";
import type { DragContext } from "./dragKit";
import { draw } from "./gridSketch";

export const METRICS: GridMetrics = {
  columns: 4,
  rows: 2,
  itemWidth: 76,
  itemHeight: 93,
  imageSize: 48,
  folderColumns: 3,
  folderItemWidth: 76,
  folderItemHeight: 93,
};
const GAP = 8;
export const GRID: Rect = { left: 336, top: 112, width: 4 * 76 + 3 * GAP, height: 2 * 93 + GAP };
export const CONTAINER: Rect = { left: 0, top: 112, width: 1000, height: 400 };
export const DOCK: Rect = { left: 400, top: 600, width: 300, height: 84 };
export const PANEL: Rect = { left: 300, top: 150, width: 400, height: 300 };
export const FOLDER_GRID: Rect = { left: 320, top: 200, width: 3 * 76 + 2 * GAP, height: 2 * 93 + GAP };

export class TestGrid {
  layout: DragLayout;
  page = 0;
  openFolderId: string | null = null;
  selection: string[] = [];
  selectionMode = false;
  reduced = false;
  previewChanges = 0;
  /** How often the controller dropped the rectangles it kept. */
  geometryInvalidations = 0;
  panelShown = false;
  /** False while an opened folder's panel has not been drawn yet: its grid has no rectangle. */
  panelDrawn = true;
  readonly controller: DragController;
  private frames: Array<() => void> = [];

  constructor(items: LauncherItem[], slots: Slots, dockKeys: string[] = [], config: DragConfig = PAGED_DRAG_CONFIG, hostExtras: Partial<DragHost> = {}) {
    this.layout = { items, outerSlots: slots, dockKeys };
    const scheduler: Scheduler = {
      now: () => Date.now(),
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      requestFrame: (fn) => {
        this.frames.push(fn);
        return this.frames.length;
      },
      cancelFrame: () => {
        this.frames = [];
      },
    };
    const host: DragHost = {
      getLayout: () => this.layout,
      setLayout: (layout) => (this.layout = layout),
      getCurrentPage: () => this.page,
      setCurrentPage: (page) => (this.page = page),
      getPageSize: () => METRICS.columns * METRICS.rows,
      getMetrics: () => METRICS,
      getOpenFolderId: () => this.openFolderId,
      setOpenFolderId: (id) => (this.openFolderId = id),
      getSelection: () => ({ mode: this.selectionMode, keys: this.selection }),
      unselect: (keys) => (this.selection = this.selection.filter((k) => !keys.includes(k))),
      newFolderName: () => "New Folder",
      reducedMotion: () => this.reduced,
      onBeforeOuterPreviewChange: () => (this.previewChanges += 1),
      ...hostExtras,
    };
    this.controller = new DragController(config, host, {
      invalidate: () => (this.geometryInvalidations += 1),
      containerRect: () => CONTAINER,
      gridRect: () => GRID,
      dockRect: () => DOCK,
      dockSlots: () => this.dockSlots(),
      folderPanelRect: () => (this.openFolderId !== null ? PANEL : null),
      folderGridRect: () => (this.openFolderId !== null && this.panelDrawn ? FOLDER_GRID : null),
    }, scheduler);
  }

  /** The dock slots as drawn: the display order of the drag, 60 px slots with 14 px gaps. */
  dockSlots(): Array<{ key: string | null; rect: Rect }> {
    const drag = this.controller.state;
    let keys: Array<string | null> = this.layout.dockKeys;
    if (drag?.context === "dock") keys = drag.workingOrder;
    if (keys.length === 0) keys = [null];
    return keys.map((key, i) => ({ key, rect: { left: DOCK.left + 16 + i * 74, top: DOCK.top + 12, width: 60, height: 60 } }));
  }

  /** Centre of a grid cell's icon image on the shown page. */
  cell(local: number, dx = 0, dy = 0): [number, number] {
    const col = local % METRICS.columns;
    const row = Math.floor(local / METRICS.columns);
    return [GRID.left + col * (76 + GAP) + 38 + dx, GRID.top + row * (93 + GAP) + 4 + 24 + dy];
  }

  folderCell(index: number, dx = 0, dy = 0): [number, number] {
    const col = index % METRICS.folderColumns;
    const row = Math.floor(index / METRICS.folderColumns);
    return [FOLDER_GRID.left + col * (76 + GAP) + 38 + dx, FOLDER_GRID.top + row * (93 + GAP) + 46 + dy];
  }

  dockCell(index: number): [number, number] {
    return [DOCK.left + 16 + index * 74 + 30, DOCK.top + 12 + 30];
  }

  down(key: string, at: [number, number], context: DragContext = "outer", sourceFolderId: string | null = null): this {
    this.controller.pointerDown({ context, sourceFolderId, pointerId: 1, itemId: key, startX: at[0], startY: at[1], offsetX: 0, offsetY: 0, button: 0 });
    return this;
  }

  /** A long press: down, then hold still for the press time. */
  grab(key: string, at: [number, number], context: DragContext = "outer", sourceFolderId: string | null = null): this {
    this.down(key, at, context, sourceFolderId);
    return this.advance(PAGED_DRAG_CONFIG.dragLongPressMs);
  }

  move(at: [number, number]): this {
    this.controller.pointerMove(1, at[0], at[1]);
    this.flushFrames();
    return this;
  }

  up(at?: [number, number]): this {
    const drag = this.controller.state;
    const point = at ?? [drag?.pointerX ?? 0, drag?.pointerY ?? 0];
    this.controller.pointerUp(1, point[0], point[1]);
    return this;
  }

  advance(ms: number): this {
    vi.advanceTimersByTime(ms);
    this.flushFrames();
    return this;
  }

  flushFrames(): void {
    const frames = this.frames;
    this.frames = [];
    for (const fn of frames) fn();
  }

  /** The outer slots as a sketch. */
  grid(): string {
    return draw(this.layout.outerSlots, METRICS.columns, METRICS.columns * METRICS.rows);
  }

  /** The running drag's working order as a sketch. */
  working(): string {
    const drag = this.controller.state;
    return drag === null ? "" : draw(drag.workingOrder, METRICS.columns, METRICS.columns * METRICS.rows);
  }

  folder(id: string): LauncherItem | undefined {
    return this.layout.items.find((i) => i.kind === "folder" && i.id === id);
  }

  keys(): string[] {
    return this.layout.items.map(slotKeyOf);
  }
}
