// The edge page switch: holding a grid drag in the band at the container's
// left or right edge turns the page after a dwell; past a last page that
// holds an item it appends an empty page to the drag's working order.

import { DRAG_HOLE_KEY, pageCount } from "../../layout/slots";
import type { DragSession } from "./dragSession";

export class EdgePageSwitch {
  /** The direction and destination the running edge timer is for. */
  private edgeTarget: string | null = null;

  constructor(private readonly s: DragSession) {}

  forgetTarget(): void {
    this.edgeTarget = null;
  }

  clearEdge(): void {
    const s = this.s;
    s.clearTimer("edge");
    this.edgeTarget = null;
    if (s.snapshot.edgeDirection !== null) s.emit({ edgeDirection: null });
  }

  maybeEdgeSwitch(x: number, y: number): void {
    const s = this.s;
    const drag = s.drag;
    const rect = s.geometry.containerRect();
    if (drag === null || rect === null || y < rect.top || y > rect.top + rect.height) {
      this.clearEdge();
      return;
    }
    const zone = s.config.dragEdgeSwitchZone;
    const direction = x <= rect.left + zone ? "left" : x >= rect.left + rect.width - zone ? "right" : null;
    if (direction === null) {
      this.clearEdge();
      return;
    }
    if (s.snapshot.edgeDirection !== direction) s.emit({ edgeDirection: direction });
    const pageSize = s.host.getPageSize();
    const pages = pageCount(drag.workingOrder, pageSize);
    const page = s.host.getCurrentPage();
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
      s.clearTimer("edge");
      this.edgeTarget = null;
      return;
    }
    if (target === this.edgeTarget && s.timers.has("edge")) return;
    this.edgeTarget = target;
    const chosen = target;
    s.startTimer("edge", s.config.dragEdgeSwitchMs, () => {
      this.edgeTarget = null;
      const current = s.drag;
      if (current === null || current.context !== "outer") return;
      let order = current.workingOrder;
      if (chosen.startsWith("append:")) {
        order = [...order];
        while (order.length % pageSize !== 0) order.push(null);
        order.push(...new Array<string | null>(pageSize).fill(null));
      }
      const pagesNow = pageCount(order, pageSize);
      const destination = Math.min(pagesNow - 1, Math.max(0, Number(chosen.split(":")[1])));
      s.host.onBeforeOuterPreviewChange?.();
      s.host.setCurrentPage(destination);
      s.rules.evasion.clearDwell();
      s.publish({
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
      s.requestProcessing();
    });
  }

  /** The wheel turned the page during a grid drag. */
  clearOuterDragInteractionForPageSwitch(): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null || drag.context !== "outer") return;
    s.invalidateGeometry();
    this.clearEdge();
    s.rules.evasion.clearDwell();
    s.publish({ ...drag, hoverTargetId: null, hoverZone: null, hoverIou: 0, folderPreviewTargetId: null, previewSlotIndex: null, dockPreviewIndex: null });
  }
}
