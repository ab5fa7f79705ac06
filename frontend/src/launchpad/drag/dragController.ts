// The drag controller: a plain state machine outside React that owns a
// running drag of the launchpad (idle → pending → dragging → idle), its
// timers and the drop commit. Views feed it pointer events and read its
// state through `subscribe` / `getSnapshot`; the layout it commits is stored
// and written by the view. It reads rectangles through one small geometry
// interface, so it runs the same over synthetic rectangles in tests.
//
// The rules live in one module per group (press, contexts and targets,
// evasion, the edge switch, folders, finish, cancel and the scroll view's
// compact grid), composed here over one shared session.

import { CompactDrag } from "./compactDrag";
import type { DragConfig } from "./dragConfig";
import { DragCancel } from "./dragCancel";
import { DragContexts } from "./dragContexts";
import { DragPress, type PressDown } from "./dragPress";
import { DragSession } from "./dragSession";
import { browserScheduler, type DragGeometry, type DragHost, type DragSnapshot, type DragState, type Scheduler } from "./dragTypes";
import { DropFinish } from "./dropFinish";
import { DwellEvasion } from "./dwellEvasion";
import { EdgePageSwitch } from "./edgePageSwitch";
import { FolderDrag } from "./folderDrag";
import { StartCentres } from "./startCentres";
import { TopLevelTargets } from "./topLevelTargets";

export {
  INITIAL_SNAPSHOT,
  browserScheduler,
  hasDragStateChanged,
  type DragGeometry,
  type DragHost,
  type DragLayout,
  type DragSnapshot,
  type DragState,
  type DropImpact,
  type FolderDropFlight,
  type GridMetrics,
  type MultiDropFlightRecord,
  type PendingPress,
  type Point,
  type Scheduler,
} from "./dragTypes";

export class DragController {
  private readonly s: DragSession;
  /** The latest pointer, read every frame by the ghost. */
  readonly pointer: { pointerX: number; pointerY: number };

  constructor(
    readonly config: DragConfig,
    host: DragHost,
    geometry: DragGeometry,
    scheduler: Scheduler = browserScheduler,
  ) {
    const s = new DragSession(config, host, geometry, scheduler);
    s.rules = {
      press: new DragPress(s),
      contexts: new DragContexts(s),
      targets: new TopLevelTargets(s),
      evasion: new DwellEvasion(s),
      edge: new EdgePageSwitch(s),
      folders: new FolderDrag(s),
      finish: new DropFinish(s),
      cancel: new DragCancel(s),
      compact: new CompactDrag(s),
      centres: new StartCentres(s),
    };
    this.s = s;
    this.pointer = s.pointer;
  }

  // ---- Store for useSyncExternalStore ----

  subscribe = (listener: () => void): (() => void) => {
    this.s.listeners.add(listener);
    return () => this.s.listeners.delete(listener);
  };

  getSnapshot = (): DragSnapshot => this.s.snapshot;

  get state(): DragState | null {
    return this.s.drag;
  }

  /** The screen changed in a way the views do not publish (a resize, a scroll). */
  invalidateGeometry(): void {
    this.s.invalidateGeometry();
  }

  dispose(): void {
    const s = this.s;
    for (const name of [...s.timers.keys()]) s.clearTimer(name);
    s.cancelFrame();
    s.listeners.clear();
  }

  // ---- Pointer events ----

  pointerDown(press: PressDown): void {
    this.s.rules.press.pointerDown(press);
  }

  /** Every window pointermove. Returns true when the default action should be prevented. */
  pointerMove(pointerId: number, x: number, y: number): boolean {
    const s = this.s;
    if (s.drag !== null && s.drag.pointerId === pointerId) {
      s.pointer.pointerX = x;
      s.pointer.pointerY = y;
      s.requestProcessing();
      return true;
    }
    s.rules.press.pendingMove(pointerId, x, y);
    return false;
  }

  pointerUp(pointerId: number, x: number, y: number): void {
    const s = this.s;
    if (s.drag !== null && s.drag.pointerId === pointerId) {
      s.pointer.pointerX = x;
      s.pointer.pointerY = y;
      s.cancelFrame();
      s.rules.contexts.processLatest();
      s.rules.finish.finish();
      return;
    }
    if (s.pendingPress !== null && s.pendingPress.pointerId === pointerId) s.rules.press.clearPress();
  }

  pointerCancel(pointerId: number): void {
    const s = this.s;
    if (s.drag !== null && s.drag.pointerId === pointerId) this.cancel();
    else if (s.pendingPress !== null && s.pendingPress.pointerId === pointerId) s.rules.press.clearPress();
  }

  /** Escape, blur, the page turning hidden. True when a press or drag was ended. */
  cancel(): boolean {
    return this.s.rules.cancel.cancel();
  }

  /** A new reset token or an icon list without a dragged id ends the drag before the view hydrates. */
  onLayoutSourceChanged(knownIconIds: ReadonlySet<string> | null): void {
    this.s.rules.cancel.onLayoutSourceChanged(knownIconIds);
  }

  isActive(): boolean {
    return this.s.drag !== null || this.s.pendingPress !== null;
  }

  /** Clicks are swallowed for a while after a drag or an aborted press. */
  shouldSuppressClick(): boolean {
    return this.s.scheduler.now() < this.s.suppressClicksUntil;
  }

  // ---- What the views report during a drag ----

  /** The wheel turned the page during a grid drag. */
  clearOuterDragInteractionForPageSwitch(): void {
    this.s.rules.edge.clearOuterDragInteractionForPageSwitch();
  }

  /** The dock scrolled under a dock drag. */
  syncDockDragPreview(): void {
    this.s.rules.contexts.syncDockDragPreview();
  }

  /** The sidebar took the drag to another group: its order becomes the group's available items and the dragged ids. */
  retargetOuterDragToScrollGroup(groupItemIds: readonly string[]): void {
    this.s.rules.compact.retargetOuterDragToScrollGroup(groupItemIds);
  }

  /** Processes the latest pointer again after it left the sidebar. */
  syncOuterDragPreview(): void {
    this.s.rules.compact.syncOuterDragPreview();
  }

  /** Processes the latest pointer again after the scroll view's column scrolled under it. */
  syncAfterColumnScroll(): void {
    this.s.rules.compact.syncAfterColumnScroll();
  }
}
