// Dwell and evasion in the grid: resting on a neighbour's zone for the dwell
// time makes it step aside, at most once per target and zone and never twice
// within the cooldown.

import { itemSpan, type DropZone } from "../../layout/slots";
import { computeEvasionWait, evasionSignature, sameOrder, type OverlapHit } from "./dragKit";
import type { DragSession } from "./dragSession";
import type { DragState } from "./dragTypes";
import { computeEvasionOrder } from "./evasion";

export class DwellEvasion {
  constructor(private readonly s: DragSession) {}

  clearDwell(): void {
    this.s.clearTimer("dwell");
    this.s.dwellKey = null;
  }

  /** Starts the dwell timer for a hover spot, unless that spot's timer already runs. */
  armDwell(signature: string, wait: number, fire: () => void): void {
    const s = this.s;
    if (s.dwellKey === signature) return;
    s.clearTimer("dwell");
    s.dwellKey = signature;
    s.startTimer("dwell", wait, () => {
      s.dwellKey = null;
      fire();
    });
  }

  /** Publishes the hovered state and arms the evasion for its target and zone. */
  runDwell(next: DragState, hit: OverlapHit, previous: DragState): void {
    const s = this.s;
    const signature = evasionSignature(hit.targetId, hit.zone);
    const now = s.scheduler.now();
    const sameSpot = previous.hoverTargetId === hit.targetId && previous.hoverZone === hit.zone && previous.dwellStartedAt !== null;
    const state: DragState = sameSpot ? next : { ...next, dwellStartedAt: now, lastEvasionSignature: null };
    if (state.lastEvasionSignature !== signature) {
      const wait = computeEvasionWait(now, state.dwellStartedAt ?? now, state.lastEvasionAt, s.config.evasionDwellMs, s.config.evasionCooldownMs);
      this.armDwell(signature, wait, () => this.triggerDwellEvasion(hit.targetId, hit.zone));
    }
    s.publish(state);
  }

  private triggerDwellEvasion(targetId: string, zone: DropZone): void {
    const s = this.s;
    const { targets } = s.rules;
    const drag = s.drag;
    if (drag === null || drag.context !== "outer" || drag.hoverTargetId !== targetId || drag.hoverZone !== zone || drag.folderPreviewTargetId !== null) return;
    const hit = targets.findTopLevelHit(drag, drag.pointerX, drag.pointerY);
    if (hit === null || hit.targetId !== targetId || hit.zone !== zone) return;
    if (targets.qualifiesForFolder(drag, hit)) {
      s.publish({ ...drag, folderPreviewTargetId: targetId });
      return;
    }
    const now = s.scheduler.now();
    if (drag.lastEvasionAt !== null && now - drag.lastEvasionAt < s.config.evasionCooldownMs) return;
    const signature = evasionSignature(targetId, zone);
    if (signature === drag.lastEvasionSignature) return;
    const m = s.host.getMetrics();
    const draggedSpan = itemSpan(drag.draggingItem);
    const targetSpan = itemSpan(s.itemOf(targetId));
    const multi = drag.draggingIds.length > 1 || draggedSpan.cols * draggedSpan.rows > 1 || targetSpan.cols * targetSpan.rows > 1;
    const order = computeEvasionOrder(drag.workingOrder, hit, s.host.getPageSize(), m.columns, {
      targetAnchorIndex: multi ? drag.previewSlotIndex : null,
      items: s.outerItems(),
      draggedItem: drag.draggingItem,
      draggedIds: drag.draggingIds,
    });
    if (sameOrder(order, drag.workingOrder)) return;
    s.publish({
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
}
