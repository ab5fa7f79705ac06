// The drag controller: a plain state machine outside React that owns a
// running drag of the launchpad (idle → pending → dragging → idle), its
// timers and the drop commit. Views feed it pointer events and read its
// state through `subscribe` / `getSnapshot`; the layout it commits is stored
// and written by the view. It reads rectangles through one small geometry
// interface, so it runs the same over synthetic rectangles in tests.

import {
  DRAG_HOLE_KEY,
  compactEmptyPages,
  dropZoneOf,
  filterDockKeys,
  dropSlotAnchors,
  findDropSlot,
  itemSpan,
  itemsByKey,
  packSlots,
  pageCount,
  slotKeyOf,
  type DropZone,
  type Rect,
} from "../../layout/slots";
import type { FolderLauncherItem, IconLauncherItem, LauncherItem, Slots } from "../../layout/types";
import {
  CLICK_SUPPRESS_MS,
  FOLDER_AUTO_OPEN_MS,
  FOLDER_CREATE_DELAY_EXTRA_MS,
  DROP_FLIGHT_HIDE_EXTRA_MS,
  DROP_FLIGHT_LINGER_MS,
  FOLDER_CREATE_TRANSITION_MS,
  FOLDER_EXIT_MS,
  dragPolicy,
  type DragConfig,
} from "./dragConfig";
import {
  canPlaceOnPage,
  centreOf,
  computeEvasionWait,
  containsPoint,
  dockInsertionIndex,
  draggedRect,
  evasionSignature,
  findMaxOverlapHit,
  hitGridCell,
  moveHole,
  nearestSlotIndex,
  resolveDragIds,
  resolvePendingPress,
  sameOrder,
  topLevelContextAt,
  type CellGrid,
  type DockSlotGeometry,
  type DragContext,
  type OverlapCandidate,
  type OverlapHit,
} from "./dragKit";
import { placeDroppedItem, placeDroppedItems, type DropMode } from "./dropPlacement";
import { compactDropPreview, compactOuterSlots, insertIntoCompactPage } from "../scroll/compactSlots";
import {
  SCROLL_FOLDER_PREVIEW_DWELL_MS,
  SCROLL_REORDER_COOLDOWN_MS,
  SCROLL_REORDER_DWELL_MS,
  packScrollGroupEntries,
  scrollDropPosition,
  scrollGroupOrderFromWorkingOrder,
} from "../scroll/scrollGroupLayout";
import { intersectRects, rectArea, sharedItemsByKey } from "../../layout/slots";
import { computeEvasionOrder } from "./evasion";
import { dragFrames } from "./frameLoop";
import {
  addIconsToFolder,
  collapseFolderInLayout,
  createFolderFromDrop,
  draggedChildrenByFolder,
  findFolderIdOfKey,
  folderKeyOf,
  setFolderChildren,
  type FolderLayout,
} from "./folderPolicy";

export interface PendingPress {
  context: DragContext;
  sourceFolderId: string | null;
  pointerId: number;
  itemId: string;
  startX: number;
  startY: number;
  offsetX: number;
  offsetY: number;
  activateOnMove?: boolean;
}

export interface Point {
  x: number;
  y: number;
}

export interface DragState {
  context: DragContext;
  sourceFolderId: string | null;
  pointerId: number;
  dragStartedAt: number;
  draggingId: string;
  draggingItem: LauncherItem;
  draggingIds: string[];
  pointerX: number;
  pointerY: number;
  offsetX: number;
  offsetY: number;
  workingOrder: Slots;
  sourceSlotIndex: number | null;
  previewSlotIndex: number | null;
  dockPreviewIndex: number | null;
  hoverTargetId: string | null;
  hoverZone: DropZone | null;
  hoverIou: number;
  dwellStartedAt: number | null;
  folderPreviewTargetId: string | null;
  lastEvasionSignature: string | null;
  lastEvasionTriggerPointer: Point | null;
  lastEvasionAt: number | null;
  initialCenters: Record<string, Point>;
  /** Compact mode: the shown group's order as the drag would leave it; null outside the grid. */
  scrollGroupOrder?: string[] | null;
}

export interface FolderDropFlight {
  id: number;
  icon: IconLauncherItem;
  targetId: string;
  startX: number;
  startY: number;
}

/** The items of a grid drop flying from the pointer to their new tiles, lead first. */
export interface MultiDropFlightRecord {
  id: number;
  itemIds: readonly string[];
  pointerX: number;
  pointerY: number;
}

export interface DropImpact {
  itemId: string;
  targetId: string;
  sequence: number;
}

/** What the views render from the controller. */
/** A drag's hover fields with nothing hovered and no dwell running. */
const NO_HOVER = {
  hoverTargetId: null,
  hoverZone: null,
  hoverIou: 0,
  dwellStartedAt: null,
  folderPreviewTargetId: null,
  lastEvasionSignature: null,
} as const;

export interface DragSnapshot {
  drag: DragState | null;
  pending: boolean;
  edgeDirection: "left" | "right" | null;
  folderDropFlight: FolderDropFlight | null;
  /** The target of a running creation flight keeps its folder-preview surface. */
  folderPreviewFreezeTargetId: string | null;
  folderCreateTransitionTargetId: string | null;
  /** The order shown while a creation flight runs. */
  frozenOuterOrder: Slots | null;
  /** Dropped tiles hidden while their flights run. */
  hiddenOuterItemIds: ReadonlySet<string>;
  multiDropFlight: MultiDropFlightRecord | null;
  dropImpact: DropImpact | null;
}

export interface DragLayout extends FolderLayout {}

/** Rectangles of what is on screen, in client px. Null when not shown. */
export interface DragGeometry {
  /** Forgets rectangles kept from earlier reads: the screen may have changed since. */
  invalidate?(): void;
  containerRect(): Rect | null;
  gridRect(): Rect | null;
  dockRect(): Rect | null;
  dockSlots(): DockSlotGeometry[];
  folderPanelRect(): Rect | null;
  folderGridRect(): Rect | null;
}

export interface GridMetrics {
  columns: number;
  rows: number;
  itemWidth: number;
  itemHeight: number;
  imageSize: number;
  folderColumns: number;
  folderItemWidth: number;
  folderItemHeight: number;
}

/** The view's side: its layout state, page and open folder, read fresh on every call. */
export interface DragHost {
  getLayout(): DragLayout;
  setLayout(layout: DragLayout): void;
  getCurrentPage(): number;
  setCurrentPage(page: number): void;
  getPageSize(): number;
  getMetrics(): GridMetrics;
  getOpenFolderId(): string | null;
  setOpenFolderId(id: string | null): void;
  getSelection(): { mode: boolean; keys: readonly string[] };
  unselect(keys: readonly string[]): void;
  newFolderName(): string;
  reducedMotion(): boolean;
  /** Called before a published state changes the outer order or enters or leaves the outer context. */
  onBeforeOuterPreviewChange?(): void;
  capturePointer?(pointerId: number): void;
  releasePointer?(pointerId: number): void;
  /**
   * Moves the pointer capture off the pressed tile, which leaves the grid when a folder opens
   * under the drag, onto the view's container (the scroll view's content column).
   */
  movePointerCaptureToContainer?(pointerId: number): void;
  /** Compact mode (the scroll view): the fewest pages a packing keeps, one per group. */
  getOuterMinPageCount?(): number;
  /** Compact mode: the shown group's item ids. */
  getActiveScrollGroupItemIds?(): readonly string[];
  /** Compact mode: an outer drag was committed (not into a new folder); the groups follow it. */
  onOuterDragFinished?(drag: DragState, _unused: null, singleChildKey: string | null): void;
  /** Compact mode: a drop on an icon made a folder. */
  onFolderCreateCommitted?(drag: DragState, folderKey: string, targetId: string): void;
}

/** Compact-mode hit distances and the auto-open wait. */
const COMPACT_HIT_STICKY_PX = 10;

export interface Scheduler {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  requestFrame(fn: () => void): unknown;
  cancelFrame(handle: unknown): void;
}

export const browserScheduler: Scheduler = {
  now: () => performance.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  // Moves are processed in the read phase of the shared frame loop, before the ghost writes.
  requestFrame: (fn) => dragFrames.read(() => fn()),
  cancelFrame: (h) => (h as () => void)(),
};

type TimerName = "longPress" | "dwell" | "edge" | "autoOpen" | "folderExit" | "create" | "transition" | "flights";

const EMPTY_SET: ReadonlySet<string> = new Set();

/** The snapshot before any drag. */
export const INITIAL_SNAPSHOT: DragSnapshot = {
  drag: null,
  pending: false,
  edgeDirection: null,
  folderDropFlight: null,
  folderPreviewFreezeTargetId: null,
  folderCreateTransitionTargetId: null,
  frozenOuterOrder: null,
  hiddenOuterItemIds: EMPTY_SET,
  multiDropFlight: null,
  dropImpact: null,
};

export class DragController {
  private snapshot: DragSnapshot = INITIAL_SNAPSHOT;
  private readonly listeners = new Set<() => void>();
  private pendingPress: PendingPress | null = null;
  private drag: DragState | null = null;
  private layoutAtStart: DragLayout | null = null;
  private readonly timers = new Map<TimerName, unknown>();
  private frame: unknown = null;
  private suppressClicksUntil = -Infinity;
  private geometryStale = true;
  private enteredFolderContent = false;
  private edgeTarget: string | null = null;
  private dwellKey: string | null = null;
  private flightCounter = 0;
  private impactCounter = 0;
  /** The shown page's cells where the dragged item fits, for the order they were found in. */
  private dropAnchors: {
    order: Slots;
    pageOffset: number;
    item: LauncherItem;
    items: readonly LauncherItem[];
    pageSize: number;
    columns: number;
    rows: number;
    anchors: readonly number[];
  } | null = null;
  /** Set by a grid drop that the placement put in cells: the ids that fly there. */
  private placedIds: string[] | null = null;
  /** The latest pointer, read every frame by the ghost. */
  readonly pointer = { pointerX: 0, pointerY: 0 };

  constructor(
    readonly config: DragConfig,
    private readonly host: DragHost,
    private readonly geometry: DragGeometry,
    private readonly scheduler: Scheduler = browserScheduler,
  ) {}

  // ---- Store for useSyncExternalStore ----

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): DragSnapshot => this.snapshot;

  get state(): DragState | null {
    return this.drag;
  }

  private emit(patch: Partial<DragSnapshot>, keepsGeometry = false): void {
    // The views render what was emitted: rectangles kept until now are read again by the
    // next frame or timer, which runs after that render (unless the change cannot move them).
    if (!keepsGeometry) this.geometryStale = true;
    this.snapshot = { ...this.snapshot, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** The screen changed in a way the views do not publish (a resize, a scroll). */
  invalidateGeometry(): void {
    this.geometryStale = false;
    this.geometry.invalidate?.();
  }

  private refreshGeometry(): void {
    if (this.geometryStale) this.invalidateGeometry();
  }

  // ---- Timers ----

  private startTimer(name: TimerName, ms: number, fn: () => void): void {
    this.clearTimer(name);
    this.timers.set(
      name,
      this.scheduler.setTimeout(() => {
        this.timers.delete(name);
        this.refreshGeometry();
        fn();
      }, ms),
    );
  }

  private clearTimer(name: TimerName): void {
    const handle = this.timers.get(name);
    if (handle !== undefined) this.scheduler.clearTimeout(handle);
    this.timers.delete(name);
  }

  private clearDragTimers(): void {
    for (const name of ["longPress", "dwell", "edge", "autoOpen", "folderExit"] as const) this.clearTimer(name);
    this.dwellKey = null;
    this.edgeTarget = null;
    if (this.frame !== null) this.scheduler.cancelFrame(this.frame);
    this.frame = null;
  }

  dispose(): void {
    for (const name of [...this.timers.keys()]) this.clearTimer(name);
    if (this.frame !== null) this.scheduler.cancelFrame(this.frame);
    this.frame = null;
    this.listeners.clear();
  }

  // ---- Press ----

  pointerDown(press: Omit<PendingPress, "activateOnMove"> & { button: number; activateOnMove?: boolean }): void {
    if (press.button !== 0 || this.drag !== null) return;
    const { button: _button, ...rest } = press;
    this.pendingPress = rest;
    this.emit({ pending: true });
    this.startTimer("longPress", this.config.dragLongPressMs, () => {
      const pending = this.pendingPress;
      if (pending !== null && pending.pointerId === press.pointerId) this.begin(pending, pending.startX, pending.startY);
    });
  }

  /** Every window pointermove. Returns true when the default action should be prevented. */
  pointerMove(pointerId: number, x: number, y: number): boolean {
    if (this.drag !== null && this.drag.pointerId === pointerId) {
      this.pointer.pointerX = x;
      this.pointer.pointerY = y;
      this.requestProcessing();
      return true;
    }
    const pending = this.pendingPress;
    if (pending !== null && pending.pointerId === pointerId) {
      const decision = resolvePendingPress(pending, x, y, this.config.dragPendingMoveTolerance);
      if (decision === "begin") this.begin(pending, x, y);
      else if (decision === "abort") this.abortPress();
    }
    return false;
  }

  /** Processes the latest pointer in the next frame (once, however often asked). */
  private requestProcessing(): void {
    if (this.frame !== null) return;
    this.frame = this.scheduler.requestFrame(() => {
      this.frame = null;
      this.processLatest();
    });
  }

  pointerUp(pointerId: number, x: number, y: number): void {
    if (this.drag !== null && this.drag.pointerId === pointerId) {
      this.pointer.pointerX = x;
      this.pointer.pointerY = y;
      if (this.frame !== null) this.scheduler.cancelFrame(this.frame);
      this.frame = null;
      this.processLatest();
      this.finish();
      return;
    }
    if (this.pendingPress !== null && this.pendingPress.pointerId === pointerId) this.clearPress();
  }

  pointerCancel(pointerId: number): void {
    if (this.drag !== null && this.drag.pointerId === pointerId) this.cancel();
    else if (this.pendingPress !== null && this.pendingPress.pointerId === pointerId) this.clearPress();
  }

  /** Escape, blur, the page turning hidden. True when a press or drag was ended. */
  cancel(): boolean {
    if (this.drag === null) {
      if (this.pendingPress === null) return false;
      this.clearPress();
      return true;
    }
    const drag = this.drag;
    this.clearDragTimers();
    this.host.releasePointer?.(drag.pointerId);
    if (drag.context === "outer") this.host.onBeforeOuterPreviewChange?.();
    this.drag = null;
    if (this.layoutAtStart !== null) this.host.setLayout(this.layoutAtStart);
    this.layoutAtStart = null;
    this.suppressClicksUntil = this.scheduler.now() + CLICK_SUPPRESS_MS;
    this.emit({ drag: null, pending: false, edgeDirection: null });
    return true;
  }

  /** A new reset token or an icon list without a dragged id ends the drag before the view hydrates. */
  onLayoutSourceChanged(knownIconIds: ReadonlySet<string> | null): void {
    if (this.drag === null) return;
    if (knownIconIds === null) {
      this.cancel();
      return;
    }
    const missing = this.drag.draggingIds.some((id) => !id.startsWith("folder:") && !knownIconIds.has(id));
    if (missing) this.cancel();
  }

  isActive(): boolean {
    return this.drag !== null || this.pendingPress !== null;
  }

  /** Clicks are swallowed for a while after a drag or an aborted press. */
  shouldSuppressClick(): boolean {
    return this.scheduler.now() < this.suppressClicksUntil;
  }

  private clearPress(): void {
    this.clearTimer("longPress");
    this.pendingPress = null;
    this.emit({ pending: false });
  }

  private abortPress(): void {
    this.clearPress();
    this.suppressClicksUntil = this.scheduler.now() + CLICK_SUPPRESS_MS;
  }

  // ---- Orders ----

  // Lookups over the items, kept for the last items and dock keys seen: a pointer move asks
  // for them several times, and the layout stays the same object for a whole drag.
  private lookups: { items: readonly LauncherItem[]; dockKeys: readonly string[]; outer: LauncherItem[] | null; anyByKey: Map<string, LauncherItem> | null } | null = null;

  private lookupsOf(layout: DragLayout) {
    const memo = this.lookups;
    if (memo !== null && memo.items === layout.items && memo.dockKeys === layout.dockKeys) return memo;
    this.lookups = { items: layout.items, dockKeys: layout.dockKeys, outer: null, anyByKey: null };
    return this.lookups;
  }

  /** The items outside the dock. The array is shared: callers copy before changing it. */
  private outerItems(layout: DragLayout = this.host.getLayout()): LauncherItem[] {
    const memo = this.lookupsOf(layout);
    if (memo.outer === null) {
      const dock = new Set(layout.dockKeys);
      memo.outer = layout.items.filter((item) => !dock.has(slotKeyOf(item)));
    }
    return memo.outer;
  }

  /** Top-level items by slot key. */
  private itemsByKeyOf(layout: DragLayout = this.host.getLayout()): ReadonlyMap<string, LauncherItem> {
    return sharedItemsByKey(layout.items);
  }

  private packedOuterSlots(layout: DragLayout): Slots {
    const { columns } = this.host.getMetrics();
    return packSlots(layout.outerSlots, this.outerItems(layout), this.host.getPageSize(), columns);
  }

  /** A top-level item by slot key, else a folder's child by key (the first in item order). */
  private itemOf(key: string, layout: DragLayout = this.host.getLayout()): LauncherItem | undefined {
    const memo = this.lookupsOf(layout);
    if (memo.anyByKey === null) {
      const map = new Map<string, LauncherItem>();
      for (const item of layout.items) {
        const slot = slotKeyOf(item);
        if (!map.has(slot)) map.set(slot, item);
        if (item.kind === "folder") for (const child of item.children) if (!map.has(child.key)) map.set(child.key, child);
      }
      memo.anyByKey = map;
    }
    return memo.anyByKey.get(key);
  }

  private topLevelOrder(context: "outer" | "dock", layout: DragLayout): Slots {
    return context === "dock" ? [...layout.dockKeys] : this.packedOuterSlots(layout);
  }

  // ---- Begin ----

  private begin(press: PendingPress, x: number, y: number): void {
    this.invalidateGeometry();
    this.clearDragTimers();
    this.pendingPress = null;
    this.enteredFolderContent = false;
    this.resetDropVisuals();
    let layout = this.host.getLayout();
    let source: Slots;
    if (press.context === "folder") {
      source = (layout.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === press.sourceFolderId)?.children ?? []).map((c) => c.key);
    } else if (press.context === "dock") {
      source = layout.dockKeys.filter((k) => typeof k === "string");
    } else if (this.compact) {
      source = this.compactTopLevelOrder(layout);
    } else {
      source = this.packedOuterSlots(layout);
      if (!sameOrder(source, layout.outerSlots)) {
        layout = { ...layout, outerSlots: source };
        this.host.setLayout(layout);
      }
    }
    const lead = this.itemOf(press.itemId, layout);
    const leadIndex = source.indexOf(press.itemId);
    if (lead === undefined || leadIndex < 0) {
      this.emit({ pending: false });
      return;
    }
    this.layoutAtStart = layout;
    const selection = this.host.getSelection();
    const folders = layout.items
      .filter((i): i is FolderLauncherItem => i.kind === "folder")
      .map((f) => ({ id: f.id, children: f.children.map((c) => c.key) }));
    const draggingIds = resolveDragIds({
      context: press.context,
      leadId: press.itemId,
      leadIsFolder: lead.kind === "folder",
      selectionMode: selection.mode,
      selected: new Set(selection.keys),
      gridOrder: press.context === "outer" ? source : this.packedOuterSlots(layout),
      dockOrder: layout.dockKeys,
      folders,
      sourceFolderId: press.sourceFolderId,
      openFolderId: this.host.getOpenFolderId(),
    });
    this.resetCompactCaches();
    let working = [...source];
    working[leadIndex] = press.context === "folder" ? DRAG_HOLE_KEY : null;
    const compactOuter = this.compact && press.context === "outer";
    if (compactOuter) {
      this.compactBase = source;
      working = this.compactWithoutDragging(source, draggingIds, layout);
      this.compactBaseWithout = working;
    }
    const now = this.scheduler.now();
    this.pointer.pointerX = x;
    this.pointer.pointerY = y;
    const drag: DragState = {
      context: press.context,
      sourceFolderId: press.context === "folder" ? press.sourceFolderId : null,
      pointerId: press.pointerId,
      dragStartedAt: now,
      draggingId: press.itemId,
      draggingItem: lead,
      draggingIds,
      pointerX: x,
      pointerY: y,
      offsetX: press.offsetX,
      offsetY: press.offsetY,
      workingOrder: working,
      sourceSlotIndex: press.context === "folder" ? null : leadIndex,
      previewSlotIndex: press.context === "folder" || compactOuter ? null : leadIndex,
      dockPreviewIndex: press.context === "dock" ? leadIndex : null,
      ...NO_HOVER,
      lastEvasionTriggerPointer: null,
      lastEvasionAt: null,
      initialCenters: this.centresFor(press.context, compactOuter ? source : working, draggingIds, x, y),
      scrollGroupOrder: null,
    };
    if (compactOuter) drag.scrollGroupOrder = this.activeScrollGroupOrder(draggingIds, lead, layout);
    if (draggingIds.length > 1 && press.context === "folder") {
      this.drag = drag;
      this.moveToTopLevel("outer", x, y);
      this.host.capturePointer?.(press.pointerId);
      this.emit({ drag: this.drag, pending: false });
      return;
    }
    if (draggingIds.some((id) => id !== press.itemId && findFolderIdOfKey(layout.items, id) !== null) && this.host.getOpenFolderId() !== null) {
      this.host.setOpenFolderId(null);
    }
    this.host.capturePointer?.(press.pointerId);
    if (press.context === "outer") this.host.onBeforeOuterPreviewChange?.();
    this.drag = drag;
    this.emit({ drag, pending: false });
  }

  /** Centres of the dragged ids by their cells; ids elsewhere sit around the pointer. */
  private centresFor(context: DragContext, order: Slots, ids: readonly string[], x: number, y: number): Record<string, Point> {
    const out: Record<string, Point> = {};
    const grid = context === "outer" ? this.outerGrid(order) : context === "folder" ? this.folderGrid(order) : null;
    const dockSlots = context === "dock" ? this.geometry.dockSlots() : [];
    const sources = context === "outer" ? order : [];
    ids.forEach((id, i) => {
      let point: Point | null = null;
      const index = id === ids[0] ? null : sources.indexOf(id);
      if (grid !== null && index !== null && index >= 0) point = this.cellCentre(grid, index);
      const slot = dockSlots.find((s) => s.key === id);
      if (slot) point = centreOf(slot.rect);
      out[id] = point ?? (i === 0 ? { x, y } : { x: x + ((i % 2) - 0.5) * 12, y: y + Math.floor(i / 2) * 6 });
    });
    return out;
  }

  private cellCentre(grid: CellGrid, index: number): Point | null {
    const local = index - grid.pageOffset;
    if (local < 0 || local >= grid.columns * grid.rows) return null;
    const col = local % grid.columns;
    const row = Math.floor(local / grid.columns);
    return {
      x: grid.rect.left + col * (grid.itemWidth + grid.gap) + grid.itemWidth / 2,
      y: grid.rect.top + row * (grid.itemHeight + grid.gap) + grid.itemHeight / 2,
    };
  }

  // ---- Grids ----

  private outerGrid(order: Slots): CellGrid | null {
    const rect = this.geometry.gridRect();
    if (rect === null) return null;
    const m = this.host.getMetrics();
    return {
      rect,
      columns: m.columns,
      rows: m.rows,
      itemWidth: m.itemWidth,
      itemHeight: m.itemHeight,
      gap: this.config.gridGap,
      pageOffset: this.host.getCurrentPage() * this.host.getPageSize(),
      orderLength: order.length,
    };
  }

  private folderGrid(order: Slots): CellGrid | null {
    const rect = this.geometry.folderGridRect();
    if (rect === null) return null;
    const m = this.host.getMetrics();
    const columns = Math.max(1, m.folderColumns);
    return {
      rect,
      columns,
      rows: Math.ceil(order.length / columns),
      itemWidth: m.folderItemWidth,
      itemHeight: m.folderItemHeight,
      gap: this.config.gridGap,
      pageOffset: 0,
      orderLength: order.length,
    };
  }

  /** The visual part of a tile at its anchor: the icon image, or a multi-cell folder's body. */
  private targetRect(grid: CellGrid, index: number, item: LauncherItem | undefined): Rect | null {
    const local = index - grid.pageOffset;
    if (local < 0 || local >= grid.columns * grid.rows) return null;
    const col = local % grid.columns;
    const row = Math.floor(local / grid.columns);
    const left = grid.rect.left + col * (grid.itemWidth + grid.gap);
    const top = grid.rect.top + row * (grid.itemHeight + grid.gap);
    const span = itemSpan(item);
    const image = this.host.getMetrics().imageSize;
    if (span.cols > 1 || span.rows > 1) {
      const width = span.cols * grid.itemWidth + (span.cols - 1) * grid.gap;
      const height = span.rows * grid.itemHeight + (span.rows - 1) * grid.gap;
      return { left: left + 4, top: top + 4, width: width - 8, height: Math.max(32, height - 8 - 30 - 4) };
    }
    return { left: left + (grid.itemWidth - image) / 2, top: top + 4, width: image, height: image };
  }

  private draggedSize(item: LauncherItem): { width: number; height: number } {
    const m = this.host.getMetrics();
    const span = itemSpan(item);
    if (item.kind === "folder" && (span.cols > 1 || span.rows > 1)) {
      return {
        width: span.cols * m.itemWidth + (span.cols - 1) * this.config.gridGap,
        height: span.rows * m.itemHeight + (span.rows - 1) * this.config.gridGap,
      };
    }
    return { width: m.imageSize, height: m.imageSize };
  }

  // ---- Moves ----

  private processLatest(): void {
    const drag = this.drag;
    if (drag === null) return;
    this.refreshGeometry();
    const x = this.pointer.pointerX;
    const y = this.pointer.pointerY;
    if (drag.context === "folder") {
      const panel = this.geometry.folderPanelRect();
      if (panel === null || !containsPoint(panel, x, y)) this.scheduleFolderExit();
      else {
        this.enteredFolderContent = true;
        this.clearTimer("folderExit");
      }
      this.processFolder(x, y);
      return;
    }
    const context = topLevelContextAt(this.geometry.dockRect(), x, y);
    if (context !== drag.context) this.moveToTopLevel(context, x, y);
    this.processTopLevel(x, y);
  }

  private publish(next: DragState): void {
    const prev = this.drag;
    if (prev === null) return;
    const changed = hasDragStateChanged(prev, next);
    const outerTouched =
      (prev.context === "outer" || next.context === "outer") &&
      (prev.context !== next.context ||
        !sameOrder(prev.workingOrder, next.workingOrder) ||
        !sameOrder(prev.scrollGroupOrder ?? null, next.scrollGroupOrder ?? null));
    if (changed && outerTouched) this.host.onBeforeOuterPreviewChange?.();
    this.drag = next;
    if (changed) this.emit({ drag: next }, this.keepsGeometry(prev, next));
  }

  /**
   * Whether the views' kept rectangles outlast a change from `prev` to `next`: in the paged
   * grid a change within the grid rearranges tiles in fixed cells, and the container, the grid
   * and the dock keep their boxes. Reading them again would cost the frame a style and layout
   * pass. (The scroll view's grid grows and shrinks with its order.)
   */
  private keepsGeometry(prev: DragState, next: DragState): boolean {
    return !this.compact && prev.context === "outer" && next.context === "outer";
  }

  private moveToTopLevel(context: "outer" | "dock", x: number, y: number): void {
    const drag = this.drag;
    if (drag === null) return;
    if (drag.context === "folder") {
      this.clearTimer("folderExit");
      this.host.setOpenFolderId(null);
    }
    this.clearTimer("dwell");
    this.dwellKey = null;
    if (context === "dock") this.clearEdge();
    const layout = this.host.getLayout();
    if (this.compact && context === "outer") {
      this.enterCompactGrid(drag, x, y, layout);
      return;
    }
    const order = this.topLevelOrder(context, layout);
    const index = order.indexOf(drag.draggingId);
    for (const id of drag.draggingIds) {
      const i = order.indexOf(id);
      if (i >= 0) order[i] = null;
    }
    const moved: DragState = {
      ...drag,
      scrollGroupOrder: null,
      context,
      workingOrder: order,
      sourceSlotIndex: index >= 0 ? index : null,
      previewSlotIndex: null,
      dockPreviewIndex: null,
      ...NO_HOVER,
      lastEvasionTriggerPointer: null,
      initialCenters: { ...drag.initialCenters, [drag.draggingId]: { x, y } },
    };
    const nearest = this.nearestSlot(moved, x, y, true);
    moved.previewSlotIndex = nearest;
    moved.dockPreviewIndex = context === "dock" ? nearest : null;
    this.publish(moved);
  }

  private nearestSlot(drag: DragState, x: number, y: number, allowOutside: boolean): number | null {
    if (drag.context === "dock") {
      const slots = this.geometry.dockSlots().filter((s) => !drag.draggingIds.includes(s.key ?? ""));
      return dockInsertionIndex(this.geometry.dockRect(), slots, x, y, allowOutside);
    }
    if (drag.context === "folder") {
      const grid = this.folderGrid(drag.workingOrder);
      return grid === null ? null : nearestSlotIndex(grid, x, y, allowOutside);
    }
    const grid = this.outerGrid(drag.workingOrder);
    if (grid === null) return null;
    const items = this.outerItems();
    const span = itemSpan(drag.draggingItem);
    const pageSize = this.host.getPageSize();
    if (span.cols === 1 && span.rows === 1) {
      const index = nearestSlotIndex(grid, x, y, allowOutside);
      if (index !== null && canPlaceOnPage(drag.workingOrder, this.itemsByKeyOf(), index, span, grid.columns, pageSize)) return index;
    }
    // The shown page's cells alone: spans never cross pages, and covering the whole order
    // for every move would cost a pass over every item. Where the item fits is kept while the
    // order, the page and the item stay: the pointer only picks the nearest of those cells.
    const kept = this.dropAnchors;
    const anchors =
      kept !== null && kept.order === drag.workingOrder && kept.pageOffset === grid.pageOffset && kept.item === drag.draggingItem && kept.items === items && kept.pageSize === pageSize && kept.columns === grid.columns && kept.rows === grid.rows
        ? kept.anchors
        : null;
    const query = {
      pointerX: x,
      pointerY: y,
      gridRect: grid.rect,
      slots: anchors === null ? pageSlots(drag.workingOrder, grid.pageOffset, pageSize) : [],
      items,
      draggingItem: drag.draggingItem,
      columns: grid.columns,
      rows: grid.rows,
      itemWidth: grid.itemWidth,
      itemHeight: grid.itemHeight,
      pageOffset: 0,
      pageSize,
      gridGap: grid.gap,
      allowOutside,
    };
    let found = anchors;
    if (found === null) {
      found = dropSlotAnchors(query);
      this.dropAnchors = { order: drag.workingOrder, pageOffset: grid.pageOffset, item: drag.draggingItem, items, pageSize, columns: grid.columns, rows: grid.rows, anchors: found };
    }
    const local = findDropSlot(query, found);
    return local === undefined ? null : grid.pageOffset + local;
  }

  /** `nearest` is nearestSlot(drag, x, y, true), which a single cell's candidate is. */
  private candidateAnchor(drag: DragState, x: number, y: number, nearest: number | null): number | null {
    const span = itemSpan(drag.draggingItem);
    if (drag.context === "outer" && (span.cols > 1 || span.rows > 1)) {
      const grid = this.outerGrid(drag.workingOrder);
      return grid === null ? null : nearestSlotIndex(grid, x, y, true, span);
    }
    return nearest;
  }

  private findTopLevelHit(drag: DragState, x: number, y: number): OverlapHit | null {
    const size = this.draggedSize(drag.draggingItem);
    const dragged = draggedRect(x, y, size.width, size.height);
    const m = this.host.getMetrics();
    if (drag.context === "dock") {
      const candidates: OverlapCandidate[] = [];
      const slots = this.geometry.dockSlots();
      slots.forEach((slot) => {
        if (slot.key === null || drag.draggingIds.includes(slot.key)) return;
        const index = drag.workingOrder.indexOf(slot.key);
        const c = centreOf(slot.rect);
        candidates.push({ id: slot.key, index: index >= 0 ? index : slots.indexOf(slot), rect: draggedRect(c.x, c.y, m.imageSize, m.imageSize) });
      });
      const square = draggedRect(x, y, m.imageSize, m.imageSize);
      return findMaxOverlapHit(square, { x, y }, candidates, drag.hoverTargetId, Math.max(1, m.imageSize));
    }
    const grid = this.outerGrid(drag.workingOrder);
    if (grid === null) return null;
    const byKey = this.itemsByKeyOf();
    const candidates: OverlapCandidate[] = [];
    const pageEnd = grid.pageOffset + this.host.getPageSize();
    for (let i = grid.pageOffset; i < pageEnd && i < drag.workingOrder.length; i += 1) {
      const key = drag.workingOrder[i];
      if (typeof key !== "string" || key === DRAG_HOLE_KEY || drag.draggingIds.includes(key)) continue;
      const rect = this.targetRect(grid, i, byKey.get(key));
      if (rect !== null) candidates.push({ id: key, index: i, rect });
    }
    return findMaxOverlapHit(dragged, { x, y }, candidates, drag.hoverTargetId, Math.max(m.itemWidth, m.itemHeight));
  }

  private qualifiesForFolder(drag: DragState, hit: OverlapHit): boolean {
    if (drag.draggingItem.kind === "folder" || hit.iou < dragPolicy.folderOverlapThreshold) return false;
    const target = this.itemOf(hit.targetId);
    if (target === undefined) return false;
    if (target.kind === "folder") return drag.draggingIds.every((id) => !id.startsWith("folder:"));
    return drag.draggingIds.length === 1;
  }

  private overlapPreviewIndex(drag: DragState, hit: OverlapHit, x: number, y: number, candidate: number | null): number {
    const grid = this.outerGrid(drag.workingOrder);
    if (grid === null || !containsPoint(grid.rect, x, y)) return hit.targetIndex;
    const draggedSpan = itemSpan(drag.draggingItem);
    if (draggedSpan.cols > 1 || draggedSpan.rows > 1) return candidate ?? hit.targetIndex;
    const span = itemSpan(this.itemOf(hit.targetId));
    if (span.cols === 1 && span.rows === 1) return hit.targetIndex;
    const fx = Math.min(0.999999, Math.max(0, (x - hit.targetRect.left) / hit.targetRect.width));
    const fy = Math.min(0.999999, Math.max(0, (y - hit.targetRect.top) / hit.targetRect.height));
    let col = Math.floor(fx * span.cols);
    let row = Math.floor(fy * span.rows);
    if (hit.zone === "left") col = 0;
    if (hit.zone === "right") col = span.cols - 1;
    if (hit.zone === "up") row = 0;
    if (hit.zone === "down") row = span.rows - 1;
    return hit.targetIndex + row * grid.columns + col;
  }

  private processTopLevel(x: number, y: number): void {
    let drag = this.drag;
    if (drag === null || drag.context === "folder") return;
    if (this.compact && drag.context === "outer") {
      this.processCompact(x, y);
      return;
    }
    if (drag.context === "outer") {
      this.maybeEdgeSwitch(x, y);
      drag = this.drag!;
    } else this.clearEdge();
    drag = { ...drag, pointerX: x, pointerY: y };
    const nearest = this.nearestSlot(drag, x, y, true);
    const candidate = this.candidateAnchor(drag, x, y, nearest);
    const hit = this.findTopLevelHit(drag, x, y);
    const inContext = hit !== null && this.itemOf(hit.targetId) !== undefined;
    if (hit === null || !inContext) {
      this.clearDwell();
      this.publish(this.resetHover(drag, nearest));
      return;
    }
    const qualifies = this.qualifiesForFolder(drag, hit);
    const fromDock = this.layoutAtStart?.dockKeys.includes(drag.draggingId) ?? false;
    if (drag.context === "dock") {
      this.clearDwell();
      if (qualifies) {
        const index = hit.targetIndex;
        this.publish({
          ...drag,
          previewSlotIndex: index,
          dockPreviewIndex: fromDock ? index : (drag.dockPreviewIndex ?? nearest ?? index),
          hoverTargetId: hit.targetId,
          hoverZone: hit.zone,
          hoverIou: hit.iou,
          folderPreviewTargetId: hit.targetId,
        });
        return;
      }
      if (!fromDock || drag.workingOrder.indexOf(null) < 0) {
        this.publish({ ...this.resetHover(drag, nearest), hoverTargetId: hit.targetId, hoverZone: hit.zone, hoverIou: hit.iou });
        return;
      }
      const keys = drag.workingOrder.filter((k): k is string => k !== null);
      const gap = drag.workingOrder.indexOf(null);
      const targetPos = drag.workingOrder.indexOf(hit.targetId);
      const gapAfter = gap > targetPos;
      const after = hit.zone === "right" || (hit.zone !== "left" && gapAfter);
      const insertAt = keys.indexOf(hit.targetId) + (after ? 1 : 0);
      const order: Slots = [...keys];
      order.splice(insertAt, 0, null);
      this.publish({
        ...drag,
        workingOrder: order,
        previewSlotIndex: insertAt,
        dockPreviewIndex: insertAt,
        hoverTargetId: hit.targetId,
        hoverZone: hit.zone,
        hoverIou: hit.iou,
        folderPreviewTargetId: null,
      });
      return;
    }
    const preview = this.overlapPreviewIndex(drag, hit, x, y, candidate);
    const hovered: DragState = { ...drag, previewSlotIndex: preview, hoverTargetId: hit.targetId, hoverZone: hit.zone, hoverIou: hit.iou };
    if (qualifies) {
      this.clearDwell();
      this.publish({ ...hovered, folderPreviewTargetId: hit.targetId, dwellStartedAt: null, lastEvasionSignature: null });
      const target = this.itemOf(hit.targetId);
      if (target?.kind === "folder" && hit.zone === "center") this.scheduleFolderAutoOpen(hit.targetId);
      return;
    }
    this.clearTimer("autoOpen");
    this.runDwell({ ...hovered, folderPreviewTargetId: null }, hit, drag);
  }

  private resetHover(drag: DragState, nearest: number | null): DragState {
    return {
      ...drag,
      hoverTargetId: null,
      hoverZone: null,
      hoverIou: 0,
      folderPreviewTargetId: null,
      previewSlotIndex: nearest,
      dockPreviewIndex: drag.context === "dock" ? nearest : null,
    };
  }

  private clearDwell(): void {
    this.clearTimer("dwell");
    this.dwellKey = null;
  }

  /** Starts the dwell timer for a hover spot, unless that spot's timer already runs. */
  private armDwell(signature: string, wait: number, fire: () => void): void {
    if (this.dwellKey === signature) return;
    this.clearTimer("dwell");
    this.dwellKey = signature;
    this.startTimer("dwell", wait, () => {
      this.dwellKey = null;
      fire();
    });
  }

  private runDwell(next: DragState, hit: OverlapHit, previous: DragState): void {
    const signature = evasionSignature(hit.targetId, hit.zone);
    const now = this.scheduler.now();
    const sameSpot = previous.hoverTargetId === hit.targetId && previous.hoverZone === hit.zone && previous.dwellStartedAt !== null;
    const state: DragState = sameSpot ? next : { ...next, dwellStartedAt: now, lastEvasionSignature: null };
    if (state.lastEvasionSignature !== signature) {
      const wait = computeEvasionWait(now, state.dwellStartedAt ?? now, state.lastEvasionAt, this.config.evasionDwellMs, this.config.evasionCooldownMs);
      this.armDwell(signature, wait, () => this.triggerDwellEvasion(hit.targetId, hit.zone));
    }
    this.publish(state);
  }

  private triggerDwellEvasion(targetId: string, zone: DropZone): void {
    const drag = this.drag;
    if (drag === null || drag.context !== "outer" || drag.hoverTargetId !== targetId || drag.hoverZone !== zone || drag.folderPreviewTargetId !== null) return;
    const hit = this.findTopLevelHit(drag, drag.pointerX, drag.pointerY);
    if (hit === null || hit.targetId !== targetId || hit.zone !== zone) return;
    if (this.qualifiesForFolder(drag, hit)) {
      this.publish({ ...drag, folderPreviewTargetId: targetId });
      return;
    }
    const now = this.scheduler.now();
    if (drag.lastEvasionAt !== null && now - drag.lastEvasionAt < this.config.evasionCooldownMs) return;
    const signature = evasionSignature(targetId, zone);
    if (signature === drag.lastEvasionSignature) return;
    const m = this.host.getMetrics();
    const draggedSpan = itemSpan(drag.draggingItem);
    const targetSpan = itemSpan(this.itemOf(targetId));
    const multi = drag.draggingIds.length > 1 || draggedSpan.cols * draggedSpan.rows > 1 || targetSpan.cols * targetSpan.rows > 1;
    const order = computeEvasionOrder(drag.workingOrder, hit, this.host.getPageSize(), m.columns, {
      targetAnchorIndex: multi ? drag.previewSlotIndex : null,
      items: this.outerItems(),
      draggedItem: drag.draggingItem,
      draggedIds: drag.draggingIds,
    });
    if (sameOrder(order, drag.workingOrder)) return;
    this.publish({
      ...drag,
      workingOrder: order,
      hoverTargetId: hit.targetId,
      hoverZone: hit.zone,
      hoverIou: hit.iou,
      lastEvasionSignature: signature,
      lastEvasionTriggerPointer: { x: drag.pointerX, y: drag.pointerY },
      lastEvasionAt: now,
      dwellStartedAt: now,
    });
  }

  // ---- Edge page switch ----

  private clearEdge(): void {
    this.clearTimer("edge");
    this.edgeTarget = null;
    if (this.snapshot.edgeDirection !== null) this.emit({ edgeDirection: null });
  }

  private maybeEdgeSwitch(x: number, y: number): void {
    const drag = this.drag;
    const rect = this.geometry.containerRect();
    if (drag === null || rect === null || y < rect.top || y > rect.top + rect.height) {
      this.clearEdge();
      return;
    }
    const zone = this.config.dragEdgeSwitchZone;
    const direction = x <= rect.left + zone ? "left" : x >= rect.left + rect.width - zone ? "right" : null;
    if (direction === null) {
      this.clearEdge();
      return;
    }
    if (this.snapshot.edgeDirection !== direction) this.emit({ edgeDirection: direction });
    const pageSize = this.host.getPageSize();
    const pages = pageCount(drag.workingOrder, pageSize);
    const page = this.host.getCurrentPage();
    let target: string | null = null;
    if (direction === "left" && page > 0) target = `left:${page - 1}`;
    if (direction === "right" && page < pages - 1) target = `right:${page + 1}`;
    if (direction === "right" && page >= pages - 1) {
      const lastHoldsItem = drag.workingOrder
        .slice(page * pageSize, (page + 1) * pageSize)
        .some((k) => typeof k === "string" && k !== DRAG_HOLE_KEY);
      target = lastHoldsItem ? `append:${page + 1}` : null;
    }
    if (target === null) {
      this.clearTimer("edge");
      this.edgeTarget = null;
      return;
    }
    if (target === this.edgeTarget && this.timers.has("edge")) return;
    this.edgeTarget = target;
    const chosen = target;
    this.startTimer("edge", this.config.dragEdgeSwitchMs, () => {
      this.edgeTarget = null;
      const current = this.drag;
      if (current === null || current.context !== "outer") return;
      let order = current.workingOrder;
      if (chosen.startsWith("append:")) {
        order = [...order];
        while (order.length % pageSize !== 0) order.push(null);
        order.push(...new Array<string | null>(pageSize).fill(null));
      }
      const pagesNow = pageCount(order, pageSize);
      const destination = Math.min(pagesNow - 1, Math.max(0, Number(chosen.split(":")[1])));
      this.host.onBeforeOuterPreviewChange?.();
      this.host.setCurrentPage(destination);
      this.clearDwell();
      this.publish({
        ...current,
        workingOrder: order,
        hoverTargetId: null,
        hoverZone: null,
        hoverIou: 0,
        folderPreviewTargetId: null,
        previewSlotIndex: null,
        dockPreviewIndex: null,
      });
      // The new page is hit-tested in the next frame: this one already renders the turn.
      this.requestProcessing();
    });
  }

  /** The wheel turned the page during a grid drag. */
  clearOuterDragInteractionForPageSwitch(): void {
    const drag = this.drag;
    if (drag === null || drag.context !== "outer") return;
    this.invalidateGeometry();
    this.clearEdge();
    this.clearDwell();
    this.publish({ ...drag, hoverTargetId: null, hoverZone: null, hoverIou: 0, folderPreviewTargetId: null, previewSlotIndex: null, dockPreviewIndex: null });
  }

  /** The dock scrolled under a dock drag. */
  syncDockDragPreview(): void {
    this.invalidateGeometry();
    if (this.drag?.context === "dock") this.processTopLevel(this.pointer.pointerX, this.pointer.pointerY);
  }

  // ---- Folders during a drag ----

  private scheduleFolderAutoOpen(folderKey: string): void {
    const drag = this.drag;
    if (drag === null || drag.context !== "outer" || drag.draggingIds.length !== 1 || drag.draggingItem.kind !== "icon") return;
    if (this.timers.has("autoOpen") && this.autoOpenKey === folderKey) return;
    this.autoOpenKey = folderKey;
    this.startTimer("autoOpen", FOLDER_AUTO_OPEN_MS, () => {
      this.autoOpenKey = null;
      const current = this.drag;
      if (current === null || current.context !== "outer" || current.draggingIds.length !== 1) return;
      if (current.folderPreviewTargetId !== folderKey || current.hoverTargetId !== folderKey || current.hoverZone !== "center") return;
      const hit = this.compact ? this.compactHitWithZone(current) : this.findTopLevelHit(current, current.pointerX, current.pointerY);
      if (hit === null || hit.targetId !== folderKey || hit.zone !== "center") return;
      this.commitIntoExistingFolderForAutoOpen(current, folderKey);
    });
  }

  private autoOpenKey: string | null = null;

  private commitIntoExistingFolderForAutoOpen(drag: DragState, folderKey: string): void {
    const folderId = folderKey.slice("folder:".length);
    const lead = drag.draggingItem as IconLauncherItem;
    let layout = this.takeOutOfFolders(this.host.getLayout(), [lead]);
    const sources = [...draggedChildrenByFolder(this.host.getLayout().items, [lead.key]).keys()];
    layout = addIconsToFolder(layout, folderId, [lead]);
    for (const id of sources) layout = collapseFolderInLayout(layout, id);
    layout = this.finalizeLayout(layout);
    this.host.onBeforeOuterPreviewChange?.();
    this.host.setLayout(layout);
    if (this.compact) this.host.onOuterDragFinished?.(drag, null, null);
    this.host.movePointerCaptureToContainer?.(drag.pointerId);
    this.host.setOpenFolderId(folderId);
    this.clearEdge();
    this.clearDwell();
    const children = layout.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === folderId)?.children ?? [];
    const order = withHole(children.map((c) => c.key), lead.key);
    this.enteredFolderContent = false;
    this.publish({
      ...drag,
      context: "folder",
      sourceFolderId: folderId,
      workingOrder: order,
      sourceSlotIndex: null,
      previewSlotIndex: null,
      dockPreviewIndex: null,
      hoverTargetId: null,
      hoverZone: null,
      hoverIou: 0,
      folderPreviewTargetId: null,
      lastEvasionSignature: null,
      lastEvasionTriggerPointer: null,
      initialCenters: { ...drag.initialCenters, [lead.key]: { x: drag.pointerX, y: drag.pointerY } },
      scrollGroupOrder: null,
    });
  }

  private scheduleFolderExit(): void {
    const drag = this.drag;
    if (drag === null || drag.context !== "folder") return;
    const startedInFolder = this.layoutAtStart !== null && drag.sourceFolderId !== null && findFolderIdOfKey(this.layoutAtStart.items, drag.draggingId) === drag.sourceFolderId;
    if (!startedInFolder && !this.enteredFolderContent) return;
    if (this.timers.has("folderExit")) return;
    this.startTimer("folderExit", FOLDER_EXIT_MS, () => {
      const current = this.drag;
      if (current === null || current.context !== "folder") return;
      const panel = this.geometry.folderPanelRect();
      const { pointerX: x, pointerY: y } = this.pointer;
      if (panel !== null && containsPoint(panel, x, y)) return;
      this.moveToTopLevel(topLevelContextAt(this.geometry.dockRect(), x, y), x, y);
      this.processTopLevel(x, y);
    });
  }

  private processFolder(x: number, y: number): void {
    const drag = this.drag;
    if (drag === null) return;
    this.clearDwell();
    const grid = this.folderGrid(drag.workingOrder);
    const base: DragState = { ...drag, pointerX: x, pointerY: y };
    const index = grid === null ? null : hitGridCell(grid, x, y);
    if (index === null || index >= drag.workingOrder.length) {
      this.publish({ ...base, hoverTargetId: null, hoverZone: null });
      return;
    }
    const key = drag.workingOrder[index];
    if (key === null || key === undefined || key === DRAG_HOLE_KEY || key === drag.draggingId) {
      this.publish({ ...base, hoverTargetId: null, hoverZone: null, workingOrder: key === DRAG_HOLE_KEY ? drag.workingOrder : moveHole(drag.workingOrder, index) });
      return;
    }
    const rect = this.cellRect(grid!, index);
    const zone: DropZone = rect ? dropZoneOf(rect, x, y) : "center";
    const hovered: DragState = { ...base, hoverTargetId: key, hoverZone: zone, hoverIou: 0 };
    const leadCentre = drag.initialCenters[drag.draggingId];
    const targetCentre = drag.initialCenters[key];
    const towardSide =
      leadCentre && targetCentre && (zone === "left" || zone === "right") && (targetCentre.x > leadCentre.x ? "right" : "left") === zone;
    const signature = evasionSignature(key, zone);
    if (towardSide) {
      const now = this.scheduler.now();
      const last = drag.lastEvasionTriggerPointer;
      const moved = last === null || Math.hypot(x - last.x, y - last.y) >= this.config.evasionRearmDistance;
      const cooled = drag.lastEvasionAt === null || now - drag.lastEvasionAt >= this.config.evasionCooldownMs;
      if (moved && cooled && signature !== drag.lastEvasionSignature) {
        this.publish({
          ...hovered,
          workingOrder: moveHole(drag.workingOrder, index),
          lastEvasionSignature: signature,
          lastEvasionTriggerPointer: { x, y },
          lastEvasionAt: now,
        });
      } else this.publish(hovered);
      return;
    }
    const to = zone === "right" || zone === "down" ? Math.min(index + 1, drag.workingOrder.length - 1) : index;
    this.publish({ ...hovered, lastEvasionSignature: null, workingOrder: moveHole(drag.workingOrder, to) });
  }

  private cellRect(grid: CellGrid, index: number): Rect | null {
    const c = this.cellCentre(grid, index);
    if (c === null) return null;
    return { left: c.x - grid.itemWidth / 2, top: c.y - grid.itemHeight / 2, width: grid.itemWidth, height: grid.itemHeight };
  }

  // ---- Finish ----

  private finish(): void {
    let drag = this.drag;
    if (drag === null) return;
    if (drag.context === "folder") {
      const panel = this.geometry.folderPanelRect();
      const { pointerX: x, pointerY: y } = this.pointer;
      if (panel === null || !containsPoint(panel, x, y)) {
        this.moveToTopLevel(topLevelContextAt(this.geometry.dockRect(), x, y), x, y);
        this.processTopLevel(x, y);
        drag = this.drag!;
      }
    }
    const impact: DropImpact | null =
      drag.context === "outer" && (drag.previewSlotIndex !== null || drag.hoverTargetId !== null)
        ? { itemId: drag.draggingId, targetId: drag.folderPreviewTargetId ?? drag.draggingId, sequence: ++this.impactCounter }
        : null;
    this.clearDragTimers();
    this.host.releasePointer?.(drag.pointerId);
    if (drag.context === "outer") this.host.onBeforeOuterPreviewChange?.();
    const before = this.layoutAtStart;
    this.placedIds = null;
    const result = this.finishDrag(drag);
    this.drag = null;
    this.layoutAtStart = null;
    let flights: Partial<DragSnapshot> = {};
    if (result !== null) {
      if (before !== null && this.wouldLoseLead(drag, result)) this.host.setLayout(before);
      else {
        this.host.setLayout(result);
        if (this.compact && drag.context === "outer") this.host.onOuterDragFinished?.(drag, null, this.singleChildLeft(drag, before, result));
        flights = this.startDropFlights(drag);
      }
    }
    this.placedIds = null;
    this.resetCompactCaches();
    this.host.unselect(drag.draggingIds);
    this.suppressClicksUntil = this.scheduler.now() + CLICK_SUPPRESS_MS;
    this.emit({ drag: null, pending: false, edgeDirection: null, dropImpact: impact ?? this.snapshot.dropImpact, ...flights });
  }

  /**
   * Items the placement put in grid cells fly there from the pointer; their tiles stay hidden
   * until the flights have landed, and the flights go a little after that.
   */
  private startDropFlights(drag: DragState): Partial<DragSnapshot> {
    const ids = this.placedIds;
    if (ids === null || ids.length === 0 || this.host.reducedMotion()) return {};
    const record: MultiDropFlightRecord = { id: ++this.flightCounter, itemIds: ids, pointerX: drag.pointerX, pointerY: drag.pointerY };
    this.startTimer("flights", this.config.reorderAnimationMs + DROP_FLIGHT_HIDE_EXTRA_MS, () => {
      this.emit({ hiddenOuterItemIds: EMPTY_SET });
      this.startTimer("flights", DROP_FLIGHT_LINGER_MS, () => this.emit({ multiDropFlight: null }));
    });
    return { multiDropFlight: record, hiddenOuterItemIds: new Set(ids) };
  }

  private wouldLoseLead(drag: DragState, layout: DragLayout): boolean {
    if (drag.draggingItem.kind !== "icon") return false;
    const key = drag.draggingId;
    const inItems = layout.items.some((item) => (item.kind === "icon" ? item.key === key : item.children.some((c) => c.key === key)));
    return !inItems && !this.snapshot.folderDropFlight;
  }

  /** The layout after the drop, or null for no change. */
  private finishDrag(drag: DragState): DragLayout | null {
    const layout = this.host.getLayout();
    if (drag.context === "folder") return this.finishInFolder(drag, layout);

    const place = layout.dockKeys.includes(drag.draggingId) ? "dock" : layout.outerSlots.includes(drag.draggingId) ? "outer" : null;
    const showsNothing = drag.previewSlotIndex === null && drag.hoverTargetId === null && drag.folderPreviewTargetId === null;
    if ((drag.sourceFolderId !== null || place !== drag.context) && showsNothing) return null;

    const folderTarget =
      drag.folderPreviewTargetId ?? (drag.hoverTargetId !== null && drag.hoverIou >= dragPolicy.folderOverlapThreshold ? drag.hoverTargetId : null);
    const draggedIcons = drag.draggingIds
      .map((id) => this.itemOf(id, layout))
      .filter((item): item is IconLauncherItem => item !== undefined && item.kind === "icon");
    const lostChildren = [...draggedChildrenByFolder(layout.items, drag.draggingIds).keys()];
    let working = this.takeOutOfFolders(layout, draggedIcons);

    const target = folderTarget === null ? undefined : this.itemOf(folderTarget, working);
    if (target?.kind === "folder" && drag.draggingItem.kind === "icon") {
      working = addIconsToFolder(working, target.id, draggedIcons);
      return this.commit(working, lostChildren);
    }

    if (target?.kind === "icon" && drag.draggingItem.kind === "icon" && drag.draggingIds.length === 1) {
      const name = this.host.newFolderName();
      if (drag.context === "dock") {
        const made = createFolderFromDrop(working, target.key, drag.draggingId, name);
        return made === null ? null : this.commit(made, lostChildren);
      }
      // The grid: the icon flies into the target first; the folder is made behind the flight.
      const frozen = drag.workingOrder;
      const flight: FolderDropFlight = {
        id: ++this.flightCounter,
        icon: drag.draggingItem,
        targetId: target.key,
        startX: drag.pointerX,
        startY: drag.pointerY,
      };
      const targetKey = target.key;
      const droppedKey = drag.draggingId;
      this.emit({ folderDropFlight: flight, folderPreviewFreezeTargetId: targetKey, frozenOuterOrder: frozen, hiddenOuterItemIds: new Set([droppedKey]) });
      const delay = this.host.reducedMotion() ? 0 : this.config.reorderAnimationMs + FOLDER_CREATE_DELAY_EXTRA_MS;
      this.startTimer("create", delay, () => {
        const now = this.takeOutOfFolders(this.host.getLayout(), draggedIcons);
        const made = createFolderFromDrop(now, targetKey, droppedKey, name);
        if (made !== null) {
          const committed = this.commit(made, lostChildren);
          this.host.setLayout(committed);
          const folderId = committed.items.find(
            (i): i is FolderLauncherItem => i.kind === "folder" && i.children[0]?.key === targetKey && i.children[1]?.key === droppedKey,
          )?.id;
          if (folderId !== undefined) {
            if (this.compact) this.host.onFolderCreateCommitted?.(drag, folderKeyOf(folderId), targetKey);
            this.emit({ folderCreateTransitionTargetId: folderKeyOf(folderId) });
            this.startTimer("transition", FOLDER_CREATE_TRANSITION_MS, () => this.emit({ folderCreateTransitionTargetId: null }));
          }
        }
        this.emit({ folderDropFlight: null, folderPreviewFreezeTargetId: null, frozenOuterOrder: null, hiddenOuterItemIds: EMPTY_SET });
      });
      return null;
    }

    const m = this.host.getMetrics();
    if (this.compact && drag.context === "outer") {
      const outer = this.outerItems(working);
      const keys = new Set(outer.map(slotKeyOf));
      const order = drag.workingOrder.map((k) => (k === DRAG_HOLE_KEY ? null : k));
      const present = order.filter((k): k is string => k !== null);
      const holdsAll =
        drag.draggingIds.every((id) => present.includes(id)) && present.length === keys.size && new Set(present).size === present.length && present.every((k) => keys.has(k));
      if (drag.previewSlotIndex !== null && holdsAll) {
        this.placedIds = [...drag.draggingIds];
        return this.commit({ ...working, outerSlots: order, dockKeys: working.dockKeys.filter((k) => !drag.draggingIds.includes(k)) }, lostChildren);
      }
      const dropAt = drag.previewSlotIndex ?? drag.sourceSlotIndex;
      if (dropAt === null) return this.commit({ ...working, dockKeys: working.dockKeys.filter((k) => !drag.draggingIds.includes(k)) }, lostChildren);
    }
    const mode: DropMode = drag.context === "dock" ? "linear" : this.config.gridDropMode;
    const items = drag.context === "dock" ? working.items.filter((item) => working.dockKeys.includes(slotKeyOf(item))) : this.outerItems(working);
    const query = {
      baseItems: items,
      drag,
      pageSize: this.host.getPageSize(),
      columns: m.columns,
      nearestSlot: (x: number, y: number) => this.nearestSlot(drag, x, y, false),
      mode,
      sourceSlots: drag.context === "dock" ? working.dockKeys : working.outerSlots,
      previewSlots: drag.context === "outer" ? drag.workingOrder : null,
      compactPage: (slots: Slots, items: readonly LauncherItem[], ids: readonly string[], dropIndex: number) =>
        insertIntoCompactPage(slots, items, this.host.getPageSize(), m.columns, dropIndex, ids, this.minPages()),
    };
    if (this.compact && drag.context === "outer") query.nearestSlot = () => null;
    const placed = drag.draggingIds.length > 1 ? placeDroppedItems(query) : placeDroppedItem(query);
    const dragged = new Set(drag.draggingIds);
    if (drag.context === "dock") {
      working = { ...working, dockKeys: placed.slots.filter((k): k is string => k !== null), outerSlots: working.outerSlots.map((k) => (k !== null && dragged.has(k) ? null : k)) };
    } else {
      working = { ...working, outerSlots: placed.slots, dockKeys: working.dockKeys.filter((k) => !dragged.has(k)) };
      this.placedIds = [...drag.draggingIds];
    }
    return this.commit(working, lostChildren);
  }

  private finishInFolder(drag: DragState, layout: DragLayout): DragLayout | null {
    const folderId = drag.sourceFolderId;
    if (folderId === null) return null;
    let order = drag.workingOrder;
    if (drag.hoverTargetId !== null && drag.hoverZone === "center") {
      const target = this.itemOf(drag.hoverTargetId, layout);
      if (target?.kind === "icon") order = moveHole(order, order.indexOf(drag.hoverTargetId));
    } else if (drag.hoverTargetId === null) {
      const grid = this.folderGrid(order);
      const nearest = grid === null ? null : nearestSlotIndex(grid, drag.pointerX, drag.pointerY, true);
      if (nearest !== null) order = moveHole(order, nearest);
    }
    const children = layout.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === folderId)?.children ?? [];
    const byKey = new Map(children.map((c) => [c.key, c]));
    const lead = drag.draggingItem as IconLauncherItem;
    const next = order.map((k) => (k === DRAG_HOLE_KEY ? lead : byKey.get(k ?? ""))).filter((c): c is IconLauncherItem => c !== undefined);
    if (next.length !== children.length) return null;
    return { ...layout, items: setFolderChildren(layout.items, folderId, next) };
  }

  /** Dragged icons leave the folders they sit in; those folders keep their other icons for now. */
  private takeOutOfFolders(layout: DragLayout, icons: readonly IconLauncherItem[]): DragLayout {
    const keys = new Set(icons.map((i) => i.key));
    const byFolder = draggedChildrenByFolder(layout.items, keys);
    if (byFolder.size === 0) return layout;
    let items = layout.items.map((item) =>
      item.kind === "folder" && byFolder.has(item.id) ? { ...item, children: item.children.filter((c) => !keys.has(c.key)) } : item,
    );
    const present = new Set(items.filter((i) => i.kind === "icon").map((i) => (i as IconLauncherItem).key));
    items = [...items, ...icons.filter((icon) => !present.has(icon.key) && [...byFolder.values()].some((list) => list.some((c) => c.key === icon.key)))];
    return { ...layout, items };
  }

  /** Collapses the folders that lost icons, then filters the dock, packs the grid and drops empty pages. */
  private commit(layout: DragLayout, lostChildren: readonly string[]): DragLayout {
    let out = layout;
    for (const id of lostChildren) out = collapseFolderInLayout(out, id);
    return this.finalizeLayout(out);
  }

  private finalizeLayout(layout: DragLayout): DragLayout {
    const dockKeys = filterDockKeys(layout.dockKeys, layout.items.map(slotKeyOf));
    const withDock = { ...layout, dockKeys };
    const pageSize = this.host.getPageSize();
    const columns = this.host.getMetrics().columns;
    const outer = this.outerItems(withDock);
    const packed = packSlots(layout.outerSlots, outer, pageSize, columns);
    const outerSlots = this.compact ? compactOuterSlots(packed, outer, pageSize, columns, this.minPages()) : compactEmptyPages(packed, pageSize);
    return { ...withDock, outerSlots };
  }

  // ---- Compact mode (the scroll view) ----

  private get compact(): boolean {
    return this.config.gridDropMode === "compact-page";
  }

  private compactBase: Slots | null = null;
  private compactBaseWithout: Slots | null = null;
  private compactPreviewCache: { signature: string; slots: Slots; previewIndex: number | null } | null = null;
  private compactLastHit: { probe: Point; targetId: string } | null = null;

  private resetCompactCaches(): void {
    this.compactBase = null;
    this.compactBaseWithout = null;
    this.compactPreviewCache = null;
    this.compactLastHit = null;
  }

  private minPages(): number {
    return Math.max(1, Math.floor(this.host.getOuterMinPageCount?.() ?? 1));
  }

  /** The outer slots packed again with the outer items, then made compact; the view's slots stay. */
  private compactTopLevelOrder(layout: DragLayout): Slots {
    const outer = this.outerItems(layout);
    const { columns } = this.host.getMetrics();
    const pageSize = this.host.getPageSize();
    return compactOuterSlots(packSlots(layout.outerSlots, outer, pageSize, columns), outer, pageSize, columns, this.minPages());
  }

  /** The items a compact preview may show: the outer items, the lead and the dragged icons in folders. */
  private compactPreviewItems(drag: { draggingIds: readonly string[]; draggingItem: LauncherItem }, layout: DragLayout = this.host.getLayout()): LauncherItem[] {
    const out = [...this.outerItems(layout)];
    const keys = new Set(out.map(slotKeyOf));
    const add = (item: LauncherItem | undefined) => {
      if (item === undefined || keys.has(slotKeyOf(item))) return;
      keys.add(slotKeyOf(item));
      out.push(item);
    };
    add(drag.draggingItem);
    for (const id of drag.draggingIds) add(this.itemOf(id, layout));
    return out;
  }

  /** The base order page by page without the dragged items, each page packed first-fit. */
  private compactWithoutDragging(base: Slots, draggingIds: readonly string[], layout: DragLayout): Slots {
    const dragged = new Set(draggingIds);
    const items = this.outerItems(layout).filter((item) => !dragged.has(slotKeyOf(item)));
    const { columns } = this.host.getMetrics();
    return compactOuterSlots(
      base.map((k) => (k !== null && dragged.has(k) ? null : k)),
      items,
      this.host.getPageSize(),
      columns,
      this.minPages(),
    );
  }

  private activeScrollGroupOrder(draggingIds: readonly string[], lead: LauncherItem, layout: DragLayout): string[] {
    const available = new Set(this.compactPreviewItems({ draggingIds, draggingItem: lead }, layout).map(slotKeyOf));
    const order = (this.host.getActiveScrollGroupItemIds?.() ?? []).filter((id) => available.has(id));
    for (const id of draggingIds) if (!order.includes(id)) order.push(id);
    return order;
  }

  private enterCompactGrid(drag: DragState, x: number, y: number, layout: DragLayout): void {
    this.resetCompactCaches();
    const base = this.compactTopLevelOrder(layout);
    this.compactBase = base;
    const working = this.compactWithoutDragging(base, drag.draggingIds, layout);
    this.compactBaseWithout = working;
    const index = base.indexOf(drag.draggingId);
    this.publish({
      ...drag,
      context: "outer",
      workingOrder: working,
      sourceSlotIndex: index >= 0 ? index : null,
      previewSlotIndex: null,
      dockPreviewIndex: null,
      ...NO_HOVER,
      lastEvasionTriggerPointer: null,
      initialCenters: { ...drag.initialCenters, [drag.draggingId]: { x, y } },
      scrollGroupOrder: this.activeScrollGroupOrder(drag.draggingIds, drag.draggingItem, layout),
    });
  }

  // The shown group packed for the hit test, kept while its order, items, columns and dragged
  // items stay: an auto-scroll frame hit-tests again without anything of these changing.
  private compactPacking: {
    order: readonly string[];
    items: readonly LauncherItem[];
    dockKeys: readonly string[];
    columns: number;
    lead: LauncherItem;
    draggingIds: readonly string[];
    entries: ReturnType<typeof packScrollGroupEntries>;
  } | null = null;

  private compactEntries(drag: DragState, order: readonly string[], columns: number): ReturnType<typeof packScrollGroupEntries> {
    const layout = this.host.getLayout();
    const kept = this.compactPacking;
    if (
      kept !== null &&
      kept.order === order &&
      kept.items === layout.items &&
      kept.dockKeys === layout.dockKeys &&
      kept.columns === columns &&
      kept.lead === drag.draggingItem &&
      kept.draggingIds === drag.draggingIds
    ) {
      return kept.entries;
    }
    const entries = packScrollGroupEntries(order, itemsByKey(this.compactPreviewItems(drag, layout)), columns);
    this.compactPacking = { order, items: layout.items, dockKeys: layout.dockKeys, columns, lead: drag.draggingItem, draggingIds: drag.draggingIds, entries };
    return entries;
  }

  /** The shown group's packed entries with their rectangles, and the dragged rectangle and probe. */
  private compactHit(drag: DragState): (OverlapHit & { probe: Point; draggedRect: Rect }) | null {
    const order = drag.scrollGroupOrder;
    const grid = this.geometry.gridRect();
    if (!order || order.length === 0 || grid === null) return null;
    const m = this.host.getMetrics();
    const gap = this.config.gridGap;
    const entries = this.compactEntries(drag, order, m.columns);
    const rectOf = (e: { row: number; col: number; span: { cols: number; rows: number } }): Rect => ({
      left: grid.left + e.col * (m.itemWidth + gap),
      top: grid.top + e.row * (m.itemHeight + gap),
      width: e.span.cols * m.itemWidth + (e.span.cols - 1) * gap,
      height: e.span.rows * m.itemHeight + (e.span.rows - 1) * gap,
    });
    const span = itemSpan(drag.draggingItem);
    const width = span.cols * m.itemWidth + (span.cols - 1) * gap;
    const height = span.rows * m.itemHeight + (span.rows - 1) * gap;
    const dragged: Rect = {
      left: drag.pointerX - Math.min(Math.max(drag.offsetX, 0), width),
      top: drag.pointerY - Math.min(Math.max(drag.offsetY, 0), height),
      width,
      height,
    };
    const probe = span.cols === 1 && span.rows === 1 ? centreOf(dragged) : { x: drag.pointerX, y: drag.pointerY };
    const candidates = entries.filter((e) => !drag.draggingIds.includes(e.id));
    let chosen: (typeof candidates)[number] | undefined;
    const last = this.compactLastHit;
    if (last !== null && Math.hypot(probe.x - last.probe.x, probe.y - last.probe.y) <= COMPACT_HIT_STICKY_PX) {
      const kept = candidates.find((e) => e.id === last.targetId);
      if (kept && containsPoint(rectOf(kept), probe.x, probe.y)) chosen = kept;
    }
    chosen ??= candidates.find((e) => containsPoint(rectOf(e), probe.x, probe.y));
    if (chosen === undefined) return null;
    const targetRect = rectOf(chosen);
    const overlap = intersectRects(dragged, targetRect);
    if (overlap === undefined) return null;
    this.compactLastHit = { probe, targetId: chosen.id };
    const c = centreOf(targetRect);
    const area = rectArea(overlap);
    return {
      targetId: chosen.id,
      targetIndex: order.indexOf(chosen.id),
      targetRect,
      overlapRect: overlap,
      iou: area / Math.max(1, rectArea(dragged)),
      intersectionArea: area,
      centerManhattanDistance: Math.abs(probe.x - c.x) + Math.abs(probe.y - c.y),
      zone: dropZoneOf(targetRect, probe.x, probe.y),
      probe,
      draggedRect: dragged,
    };
  }

  /** One icon over an icon, or icons over a folder; a dragged folder never makes a folder preview. */
  private compactPairQualifies(drag: DragState, targetId: string): boolean {
    if (drag.draggingItem.kind !== "icon" || drag.draggingIds.some((id) => id.startsWith("folder:"))) return false;
    const target = this.itemOf(targetId);
    if (target === undefined) return false;
    return target.kind === "folder" || drag.draggingIds.length === 1;
  }

  private compactZone(drag: DragState, hit: { targetId: string; targetRect: Rect; draggedRect: Rect }): DropZone {
    const probe = centreOf(hit.draggedRect);
    const position = scrollDropPosition(probe, hit.targetRect, this.compactPairQualifies(drag, hit.targetId));
    return position === "middle" ? "center" : position === "before" ? "left" : "right";
  }

  /** A fresh hit with its compact zone. */
  private compactHitWithZone(drag: DragState): (OverlapHit & { probe: Point; draggedRect: Rect }) | null {
    const hit = this.compactHit(drag);
    if (hit === null || drag.draggingIds.includes(hit.targetId)) return null;
    return { ...hit, zone: this.compactZone(drag, hit) };
  }

  private movedSinceReorder(drag: DragState): boolean {
    const last = drag.lastEvasionTriggerPointer;
    return last === null || Math.hypot(drag.pointerX - last.x, drag.pointerY - last.y) >= this.config.evasionRearmDistance;
  }

  private processCompact(x: number, y: number): void {
    const prev = this.drag;
    if (prev === null) return;
    this.clearEdge();
    const drag: DragState = { ...prev, pointerX: x, pointerY: y };
    const hit = this.compactHitWithZone(drag);
    if (hit !== null && drag.hoverTargetId !== null && hit.targetId !== drag.hoverTargetId && !this.movedSinceReorder(drag)) {
      this.clearDwell();
      this.publish(drag);
      return;
    }
    if (hit === null || this.itemOf(hit.targetId) === undefined) {
      this.clearDwell();
      this.clearTimer("autoOpen");
      this.publish({
        ...drag,
        ...NO_HOVER,
        dockPreviewIndex: null,
      });
      return;
    }
    const now = this.scheduler.now();
    const target = hit.targetId;
    const zone = hit.zone;
    const hovered: DragState = {
      ...drag,
      previewSlotIndex: (drag.scrollGroupOrder ?? []).indexOf(target),
      hoverTargetId: target,
      hoverZone: zone,
      hoverIou: hit.iou,
    };
    if (zone === "center" && this.compactPairQualifies(drag, target)) {
      if (drag.folderPreviewTargetId === target) {
        this.clearDwell();
        this.publish(hovered);
        if (this.itemOf(target)?.kind === "folder") this.scheduleFolderAutoOpen(target);
        return;
      }
      const keep = prev.hoverTargetId === target && prev.hoverZone === "center" && prev.dwellStartedAt !== null;
      const started = keep ? prev.dwellStartedAt! : now;
      const key = `compact-folder:${target}`;
      if (this.dwellKey !== key) {
        this.clearTimer("dwell");
        this.dwellKey = key;
        this.startTimer("dwell", Math.max(0, SCROLL_FOLDER_PREVIEW_DWELL_MS - (now - started)), () => {
          this.dwellKey = null;
          this.triggerCompactFolderPreview(target);
        });
      }
      this.publish({ ...hovered, folderPreviewTargetId: null, dwellStartedAt: started });
      return;
    }
    this.clearTimer("autoOpen");
    const signature = `compact-overlap:${target}:${zone}`;
    if (signature === drag.lastEvasionSignature && !this.movedSinceReorder(drag)) {
      this.clearDwell();
      this.publish({ ...hovered, folderPreviewTargetId: null });
      return;
    }
    const keep = prev.hoverTargetId === target && prev.hoverZone === zone && prev.dwellStartedAt !== null;
    const started = keep ? prev.dwellStartedAt! : now;
    const cooldownLeft = drag.lastEvasionAt === null ? 0 : Math.max(0, SCROLL_REORDER_COOLDOWN_MS - (now - drag.lastEvasionAt));
    const wait = Math.max(0, SCROLL_REORDER_DWELL_MS - (now - started), cooldownLeft);
    this.armDwell(signature, wait, () => this.triggerCompactReorder(target, zone));
    this.publish({ ...hovered, folderPreviewTargetId: null, dwellStartedAt: started });
  }

  private triggerCompactFolderPreview(target: string): void {
    const drag = this.drag;
    if (drag === null || drag.context !== "outer" || drag.hoverTargetId !== target || drag.hoverZone !== "center") return;
    const hit = this.compactHitWithZone(drag);
    if (hit === null || hit.targetId !== target || hit.zone !== "center" || !this.compactPairQualifies(drag, target)) return;
    this.publish({ ...drag, hoverIou: hit.iou, folderPreviewTargetId: target, dwellStartedAt: null, lastEvasionSignature: null });
    if (this.itemOf(target)?.kind === "folder") this.scheduleFolderAutoOpen(target);
  }

  private triggerCompactReorder(target: string, zone: DropZone): void {
    const drag = this.drag;
    if (drag === null || drag.context !== "outer" || drag.hoverTargetId !== target || drag.hoverZone !== zone || drag.folderPreviewTargetId !== null) return;
    const hit = this.compactHitWithZone(drag);
    if (hit === null || hit.targetId !== target || hit.zone !== zone || zone === "center") return;
    const signature = `compact-overlap:${target}:${zone}`;
    if (signature === drag.lastEvasionSignature && !this.movedSinceReorder(drag)) return;
    const now = this.scheduler.now();
    if (drag.lastEvasionAt !== null && now - drag.lastEvasionAt < SCROLL_REORDER_COOLDOWN_MS) return;
    const preview = this.buildCompactPreview(drag, hit);
    const items = this.compactPreviewItems(drag);
    const groupOrder = scrollGroupOrderFromWorkingOrder(
      this.host.getActiveScrollGroupItemIds?.() ?? [],
      preview.slots,
      drag.draggingIds,
      items.map(slotKeyOf),
    );
    const same = sameOrder(preview.slots, drag.workingOrder) && sameOrder(groupOrder, drag.scrollGroupOrder ?? []);
    if (same) {
      this.publish({ ...drag, dwellStartedAt: null, lastEvasionSignature: signature });
      return;
    }
    this.publish({
      ...drag,
      workingOrder: preview.slots,
      scrollGroupOrder: groupOrder,
      previewSlotIndex: preview.previewIndex,
      hoverTargetId: hit.targetId,
      hoverZone: zone,
      hoverIou: hit.iou,
      folderPreviewTargetId: null,
      dwellStartedAt: null,
      lastEvasionSignature: signature,
      lastEvasionTriggerPointer: { x: drag.pointerX, y: drag.pointerY },
      lastEvasionAt: now,
    });
  }

  private buildCompactPreview(drag: DragState, hit: OverlapHit): { slots: Slots; previewIndex: number | null } {
    const layout = this.host.getLayout();
    const base = this.compactBase ?? this.compactTopLevelOrder(layout);
    const holdsDragged = drag.workingOrder.some((k) => k !== null && drag.draggingIds.includes(k));
    const source = holdsDragged ? drag.workingOrder : base;
    const without = this.compactBaseWithout ?? this.compactWithoutDragging(base, drag.draggingIds, layout);
    const f = without.indexOf(hit.targetId);
    if (f < 0) return { slots: drag.workingOrder, previewIndex: drag.previewSlotIndex };
    const { columns } = this.host.getMetrics();
    const pageSize = this.host.getPageSize();
    const leadIndex = source.indexOf(drag.draggingId);
    const signature = [
      hit.targetId,
      f,
      hit.zone,
      leadIndex >= 0 ? leadIndex : (drag.sourceSlotIndex ?? "external"),
      drag.draggingIds.join(","),
      pageSize,
      columns,
      this.minPages(),
    ].join(":");
    if (this.compactPreviewCache?.signature === signature) return this.compactPreviewCache;
    const result = compactDropPreview({
      slots: source,
      items: this.compactPreviewItems(drag, layout),
      draggingIds: drag.draggingIds,
      sourceIndex: drag.sourceSlotIndex,
      targetIndex: f,
      targetId: hit.targetId,
      zone: hit.zone,
      pageSize,
      columns,
      minPages: this.minPages(),
    });
    this.compactPreviewCache = { signature, ...result };
    return result;
  }

  /** The key of the one icon a dragged-from folder kept, when that folder no longer stands outside. */
  private singleChildLeft(drag: DragState, before: DragLayout | null, after: DragLayout): string | null {
    if (drag.sourceFolderId === null || before === null) return null;
    const folder = before.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === drag.sourceFolderId);
    if (folder === undefined || after.items.some((i) => i.kind === "folder" && i.id === folder.id)) return null;
    const left = folder.children.filter((c) => !drag.draggingIds.includes(c.key));
    return left.length === 1 ? left[0]!.key : null;
  }

  /** The sidebar took the drag to another group: its order becomes the group's available items and the dragged ids. */
  retargetOuterDragToScrollGroup(groupItemIds: readonly string[]): void {
    const drag = this.drag;
    if (drag === null || drag.context !== "outer" || !this.compact) return;
    this.invalidateGeometry();
    this.clearDwell();
    this.clearTimer("autoOpen");
    this.compactLastHit = null;
    this.compactPreviewCache = null;
    const available = new Set(this.compactPreviewItems(drag).map(slotKeyOf));
    const order = groupItemIds.filter((id) => available.has(id) && !drag.draggingIds.includes(id));
    this.publish({
      ...drag,
      scrollGroupOrder: [...order, ...drag.draggingIds],
      previewSlotIndex: null,
      dockPreviewIndex: null,
      ...NO_HOVER,
      lastEvasionTriggerPointer: null,
      lastEvasionAt: null,
    });
  }

  /** Processes the latest pointer again (the pointer left the sidebar, or the column scrolled). */
  syncOuterDragPreview(): void {
    this.invalidateGeometry();
    if (this.drag?.context === "outer") this.processTopLevel(this.pointer.pointerX, this.pointer.pointerY);
  }

  private resetDropVisuals(): void {
    this.clearTimer("flights");
    this.clearTimer("transition");
    if (this.timers.has("create")) return;
    const s = this.snapshot;
    if (s.hiddenOuterItemIds.size > 0 || s.dropImpact !== null || s.folderCreateTransitionTargetId !== null || s.multiDropFlight !== null) {
      this.emit({ hiddenOuterItemIds: EMPTY_SET, multiDropFlight: null, dropImpact: null, folderCreateTransitionTargetId: null });
    }
  }
}

/** The cells of the page at `offset`, empty where the order ends. */
function pageSlots(order: Slots, offset: number, pageSize: number): Slots {
  const page: Slots = [];
  for (let i = offset; i < offset + pageSize; i += 1) page.push(order[i] ?? null);
  return page;
}

function withHole(keys: string[], key: string): Slots {
  return keys.map((k) => (k === key ? DRAG_HOLE_KEY : k));
}

/**
 * Whether a published state differs in what the views draw. The hovered target and zone are
 * the controller's own (dwell, evasion) and change on nearly every move across the tiles, so
 * they are left out: a change of them alone renders nothing.
 */
export function hasDragStateChanged(a: DragState, b: DragState): boolean {
  return (
    a.context !== b.context ||
    a.sourceFolderId !== b.sourceFolderId ||
    a.pointerId !== b.pointerId ||
    a.dragStartedAt !== b.dragStartedAt ||
    a.draggingId !== b.draggingId ||
    a.draggingItem !== b.draggingItem ||
    !sameOrder(a.draggingIds, b.draggingIds) ||
    !sameOrder(a.workingOrder, b.workingOrder) ||
    a.sourceSlotIndex !== b.sourceSlotIndex ||
    a.previewSlotIndex !== b.previewSlotIndex ||
    a.dockPreviewIndex !== b.dockPreviewIndex ||
    a.folderPreviewTargetId !== b.folderPreviewTargetId ||
    a.initialCenters !== b.initialCenters ||
    !sameOrder(a.scrollGroupOrder ?? null, b.scrollGroupOrder ?? null)
  );
}
