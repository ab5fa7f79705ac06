// Cancel: Escape, pointercancel, blur, the page turning hidden or the layout
// changing under the drag end it without changing the layout; a pending press
// is just cleared.

import { CLICK_SUPPRESS_MS } from "./dragConfig";
import type { DragSession } from "./dragSession";

export class DragCancel {
  constructor(private readonly s: DragSession) {}

  /** True when a press or drag was ended. */
  cancel(): boolean {
    const s = this.s;
    if (s.drag === null) {
      if (s.pendingPress === null) return false;
      s.rules.press.clearPress();
      return true;
    }
    const drag = s.drag;
    s.clearDragTimers();
    s.host.releasePointer?.(drag.pointerId);
    if (drag.context === "outer") s.host.onBeforeOuterPreviewChange?.();
    s.drag = null;
    if (s.layoutAtStart !== null) s.host.setLayout(s.layoutAtStart);
    s.layoutAtStart = null;
    s.suppressClicksUntil = s.scheduler.now() + CLICK_SUPPRESS_MS;
    s.emit({ drag: null, pending: false, edgeDirection: null });
    return true;
  }

  /** A new reset token or an icon list without a dragged id ends the drag before the view hydrates. */
  onLayoutSourceChanged(knownIconIds: ReadonlySet<string> | null): void {
    const drag = this.s.drag;
    if (drag === null) return;
    if (knownIconIds === null) {
      this.cancel();
      return;
    }
    const missing = drag.draggingIds.some((id) => !id.startsWith("folder:") && !knownIconIds.has(id));
    if (missing) this.cancel();
  }
}
