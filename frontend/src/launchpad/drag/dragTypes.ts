// The drag engine's shared vocabulary: the press, the running drag, the drop
// visuals the views render, and the view's side of the engine (its layout,
// metrics, rectangles and clock).

import { DRAG_HOLE_KEY, type DropZone, type Rect } from "../../layout/slots";
import type { IconLauncherItem, LauncherItem, Slots } from "../../layout/types";
import { sameOrder, type DockSlotGeometry, type DragContext } from "./dragKit";
import type { FolderLayout } from "./folderPolicy";
import { dragFrames } from "./frameLoop";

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

/** A drag's hover fields with nothing hovered and no dwell running. */
export const NO_HOVER = {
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

export type TimerName = "longPress" | "dwell" | "edge" | "autoOpen" | "folderExit" | "create" | "transition" | "flights";

export const EMPTY_SET: ReadonlySet<string> = new Set();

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

/** The cells of the page at `offset`, empty where the order ends. */
export function pageSlots(order: Slots, offset: number, pageSize: number): Slots {
  const page: Slots = [];
  for (let i = offset; i < offset + pageSize; i += 1) page.push(order[i] ?? null);
  return page;
}

export function withHole(keys: string[], key: string): Slots {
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
