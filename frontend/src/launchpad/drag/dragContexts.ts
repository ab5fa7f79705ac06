// Where the pointer works: each processed position is handed to the folder
// panel's rule or to the top level, whose context (grid or dock) follows the
// pointer. Moving to a top-level context rebuilds the working order there;
// a top-level position then previews, hovers, shows a folder preview or dwells.

import type { Slots } from "../../layout/types";
import { containsPoint, topLevelContextAt } from "./dragKit";
import type { DragSession } from "./dragSession";
import { draggedCentres } from "./startCentres";
import { NO_HOVER, type DragState, type Point } from "./dragTypes";

export class DragContexts {
  constructor(private readonly s: DragSession) {}

  /** Processes the latest pointer position of the running drag. */
  processLatest(): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null) return;
    s.refreshGeometry();
    const x = s.pointer.pointerX;
    const y = s.pointer.pointerY;
    if (drag.context === "folder") {
      const panel = s.geometry.folderPanelRect();
      if (panel === null || !containsPoint(panel, x, y)) s.rules.folders.scheduleFolderExit();
      else {
        s.enteredFolderContent = true;
        s.clearTimer("folderExit");
      }
      s.rules.folders.processFolder(x, y);
      return;
    }
    const context = topLevelContextAt(s.geometry.dockRect(), x, y);
    if (context !== drag.context) this.moveToTopLevel(context, x, y);
    this.processTopLevel(x, y);
  }

  /** Takes the drag to the top-level context under the pointer (rule of the folder exit too). */
  moveToTopLevelAtPointer(): void {
    const { pointerX: x, pointerY: y } = this.s.pointer;
    this.moveToTopLevel(topLevelContextAt(this.s.geometry.dockRect(), x, y), x, y);
    this.processTopLevel(x, y);
  }

  moveToTopLevel(context: "outer" | "dock", x: number, y: number): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null) return;
    if (drag.context === "folder") {
      s.clearTimer("folderExit");
      s.host.setOpenFolderId(null);
    }
    s.rules.evasion.clearDwell();
    if (context === "dock") s.rules.edge.clearEdge();
    const layout = s.host.getLayout();
    if (s.compact && context === "outer") {
      s.rules.compact.enterGrid(drag, x, y, layout);
      return;
    }
    const packed: Slots = s.topLevelOrder(context, layout);
    const order = [...packed];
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
      initialCenters: this.enteringCentres(drag, context, order, packed, x, y),
    };
    const nearest = s.rules.targets.nearestSlot(moved, x, y, true);
    moved.previewSlotIndex = nearest;
    moved.dockPreviewIndex = context === "dock" ? nearest : null;
    s.publish(moved);
  }

  /** The new context's tiles, the dragged ids where they started, the lead at the pointer. */
  private enteringCentres(drag: DragState, context: "outer" | "dock", order: Slots, packed: Slots, x: number, y: number): Record<string, Point> {
    const { centres } = this.s.rules;
    const tiles = centres.contextTiles(context, order);
    const entered = { ...tiles, ...draggedCentres(drag), [drag.draggingId]: { x, y } };
    return centres.complete(entered, drag.draggingIds, x, y, { order: context === "outer" ? packed : [], tiles: context === "outer" ? tiles : {}, beside: context === "outer" });
  }

  processTopLevel(x: number, y: number): void {
    const s = this.s;
    const { targets, evasion } = s.rules;
    let drag = s.drag;
    if (drag === null || drag.context === "folder") return;
    if (s.compact && drag.context === "outer") {
      s.rules.compact.process(x, y);
      return;
    }
    if (drag.context === "outer") {
      s.rules.edge.maybeEdgeSwitch(x, y);
      drag = s.drag!;
    } else s.rules.edge.clearEdge();
    drag = { ...drag, pointerX: x, pointerY: y };
    const nearest = targets.nearestSlot(drag, x, y, true);
    const candidate = targets.candidateAnchor(drag, x, y, nearest);
    const hit = targets.findTopLevelHit(drag, x, y);
    const inContext = hit !== null && s.itemOf(hit.targetId) !== undefined;
    if (hit === null || !inContext) {
      evasion.clearDwell();
      s.publish(resetHover(drag, nearest));
      return;
    }
    const qualifies = targets.qualifiesForFolder(drag, hit);
    const fromDock = s.layoutAtStart?.dockKeys.includes(drag.draggingId) ?? false;
    if (drag.context === "dock") {
      evasion.clearDwell();
      if (qualifies) {
        const index = hit.targetIndex;
        s.publish({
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
        s.publish({ ...resetHover(drag, nearest), hoverTargetId: hit.targetId, hoverZone: hit.zone, hoverIou: hit.iou });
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
      s.publish({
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
    const preview = targets.overlapPreviewIndex(drag, hit, x, y, candidate);
    const hovered: DragState = { ...drag, previewSlotIndex: preview, hoverTargetId: hit.targetId, hoverZone: hit.zone, hoverIou: hit.iou };
    if (qualifies) {
      evasion.clearDwell();
      s.publish({ ...hovered, folderPreviewTargetId: hit.targetId, dwellStartedAt: null, lastEvasionSignature: null });
      const target = s.itemOf(hit.targetId);
      if (target?.kind === "folder" && hit.zone === "center") s.rules.folders.scheduleFolderAutoOpen(hit.targetId);
      return;
    }
    s.clearTimer("autoOpen");
    evasion.runDwell({ ...hovered, folderPreviewTargetId: null }, hit, drag);
  }

  /** The dock scrolled under a dock drag. */
  syncDockDragPreview(): void {
    this.s.invalidateGeometry();
    if (this.s.drag?.context === "dock") this.processTopLevel(this.s.pointer.pointerX, this.s.pointer.pointerY);
  }
}

export function resetHover(drag: DragState, nearest: number | null): DragState {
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
