// What every rule group of the drag engine shares: the running drag and its
// pending press, the published snapshot, the timers and the frame request,
// and cached lookups over the view's layout. The rule groups reach each other
// through `rules`, which the controller fills when it composes them.

import { packSlots, sharedItemsByKey, slotKeyOf } from "../../layout/slots";
import type { LauncherItem, Slots } from "../../layout/types";
import type { DragConfig } from "./dragConfig";
import { sameOrder } from "./dragKit";
import {
  INITIAL_SNAPSHOT,
  hasDragStateChanged,
  type DragGeometry,
  type DragHost,
  type DragLayout,
  type DragSnapshot,
  type DragState,
  type PendingPress,
  type Scheduler,
  type TimerName,
} from "./dragTypes";
import type { CompactDrag } from "./compactDrag";
import type { DragCancel } from "./dragCancel";
import type { DragContexts } from "./dragContexts";
import type { DragPress } from "./dragPress";
import type { DropFinish } from "./dropFinish";
import type { DwellEvasion } from "./dwellEvasion";
import type { EdgePageSwitch } from "./edgePageSwitch";
import type { FolderDrag } from "./folderDrag";
import type { StartCentres } from "./startCentres";
import type { TopLevelTargets } from "./topLevelTargets";

export interface DragRules {
  press: DragPress;
  contexts: DragContexts;
  targets: TopLevelTargets;
  evasion: DwellEvasion;
  edge: EdgePageSwitch;
  folders: FolderDrag;
  finish: DropFinish;
  cancel: DragCancel;
  compact: CompactDrag;
  centres: StartCentres;
}

export class DragSession {
  snapshot: DragSnapshot = INITIAL_SNAPSHOT;
  readonly listeners = new Set<() => void>();
  pendingPress: PendingPress | null = null;
  drag: DragState | null = null;
  layoutAtStart: DragLayout | null = null;
  readonly timers = new Map<TimerName, unknown>();
  frame: unknown = null;
  suppressClicksUntil = -Infinity;
  private geometryStale = true;
  /** The pointer has been inside the open folder's panel during this drag. */
  enteredFolderContent = false;
  /** A folder opened under the drag before its panel was shown: its tiles' centres come with the panel. */
  panelCentresPending = false;
  /** The running dwell timer's hover spot. */
  dwellKey: string | null = null;
  /** The latest pointer, read every frame by the ghost. */
  readonly pointer = { pointerX: 0, pointerY: 0 };
  rules!: DragRules;

  constructor(
    readonly config: DragConfig,
    readonly host: DragHost,
    readonly geometry: DragGeometry,
    readonly scheduler: Scheduler,
  ) {}

  emit(patch: Partial<DragSnapshot>, keepsGeometry = false): void {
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

  refreshGeometry(): void {
    if (this.geometryStale) this.invalidateGeometry();
  }

  /** Hands a changed drag state to the views when it changes what they draw. */
  publish(next: DragState): void {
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
   * Whether the views' kept rectangles outlast a change from `prev` to `next`: a change within
   * the grid rearranges tiles, and the container and the dock keep their boxes; so does the
   * paged grid, in fixed cells. The scroll view's grid grows and shrinks with its order, but
   * the view keeps that rectangle itself (it follows the column's offset and its column count).
   * Reading them again would cost the frame a style and layout pass.
   */
  private keepsGeometry(prev: DragState, next: DragState): boolean {
    return prev.context === "outer" && next.context === "outer";
  }

  // ---- Timers and frames ----

  startTimer(name: TimerName, ms: number, fn: () => void): void {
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

  clearTimer(name: TimerName): void {
    const handle = this.timers.get(name);
    if (handle !== undefined) this.scheduler.clearTimeout(handle);
    this.timers.delete(name);
  }

  clearDragTimers(): void {
    for (const name of ["longPress", "dwell", "edge", "autoOpen", "folderExit"] as const) this.clearTimer(name);
    this.dwellKey = null;
    this.rules.edge.forgetTarget();
    this.cancelFrame();
  }

  cancelFrame(): void {
    if (this.frame !== null) this.scheduler.cancelFrame(this.frame);
    this.frame = null;
  }

  /** Processes the latest pointer in the next frame (once, however often asked). */
  requestProcessing(): void {
    if (this.frame !== null) return;
    this.frame = this.scheduler.requestFrame(() => {
      this.frame = null;
      this.rules.contexts.processLatest();
    });
  }

  // ---- Layout lookups ----

  get compact(): boolean {
    return this.config.gridDropMode === "compact-page";
  }

  /** Compact mode: the fewest pages a packing keeps. */
  minPages(): number {
    return Math.max(1, Math.floor(this.host.getOuterMinPageCount?.() ?? 1));
  }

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
  outerItems(layout: DragLayout = this.host.getLayout()): LauncherItem[] {
    const memo = this.lookupsOf(layout);
    if (memo.outer === null) {
      const dock = new Set(layout.dockKeys);
      memo.outer = layout.items.filter((item) => !dock.has(slotKeyOf(item)));
    }
    return memo.outer;
  }

  /** Top-level items by slot key. */
  itemsByKeyOf(layout: DragLayout = this.host.getLayout()): ReadonlyMap<string, LauncherItem> {
    return sharedItemsByKey(layout.items);
  }

  packedOuterSlots(layout: DragLayout): Slots {
    const { columns } = this.host.getMetrics();
    return packSlots(layout.outerSlots, this.outerItems(layout), this.host.getPageSize(), columns);
  }

  /** A top-level item by slot key, else a folder's child by key (the first in item order). */
  itemOf(key: string, layout: DragLayout = this.host.getLayout()): LauncherItem | undefined {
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

  topLevelOrder(context: "outer" | "dock", layout: DragLayout): Slots {
    return context === "dock" ? [...layout.dockKeys] : this.packedOuterSlots(layout);
  }
}
