// Folders during a drag: the auto-open of a folder held under a dragged icon,
// the exit from the open folder's panel, and the hole's moves between the
// panel's tiles.

import { DRAG_HOLE_KEY, dropZoneOf, type DropZone } from "../../layout/slots";
import type { FolderLauncherItem, IconLauncherItem } from "../../layout/types";
import { FOLDER_AUTO_OPEN_MS, FOLDER_EXIT_MS } from "./dragConfig";
import { containsPoint, evasionSignature, hitGridCell, moveHole } from "./dragKit";
import { cellRect, folderGrid } from "./dragGrids";
import type { DragSession } from "./dragSession";
import { withHole, type DragState } from "./dragTypes";
import { addIconsToFolder, collapseFolderInLayout, draggedChildrenByFolder, findFolderIdOfKey } from "./folderPolicy";

export class FolderDrag {
  private autoOpenKey: string | null = null;

  constructor(private readonly s: DragSession) {}

  scheduleFolderAutoOpen(folderKey: string): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null || drag.context !== "outer" || drag.draggingIds.length !== 1 || drag.draggingItem.kind !== "icon") return;
    if (s.timers.has("autoOpen") && this.autoOpenKey === folderKey) return;
    this.autoOpenKey = folderKey;
    s.startTimer("autoOpen", FOLDER_AUTO_OPEN_MS, () => {
      this.autoOpenKey = null;
      const current = s.drag;
      if (current === null || current.context !== "outer" || current.draggingIds.length !== 1) return;
      if (current.folderPreviewTargetId !== folderKey || current.hoverTargetId !== folderKey || current.hoverZone !== "center") return;
      const hit = s.compact ? s.rules.compact.hitWithZone(current) : s.rules.targets.findTopLevelHit(current, current.pointerX, current.pointerY);
      if (hit === null || hit.targetId !== folderKey || hit.zone !== "center") return;
      this.commitIntoExistingFolderForAutoOpen(current, folderKey);
    });
  }

  private commitIntoExistingFolderForAutoOpen(drag: DragState, folderKey: string): void {
    const s = this.s;
    const { finish } = s.rules;
    const folderId = folderKey.slice("folder:".length);
    const lead = drag.draggingItem as IconLauncherItem;
    let layout = finish.takeOutOfFolders(s.host.getLayout(), [lead]);
    const sources = [...draggedChildrenByFolder(s.host.getLayout().items, [lead.key]).keys()];
    layout = addIconsToFolder(layout, folderId, [lead]);
    for (const id of sources) layout = collapseFolderInLayout(layout, id);
    layout = finish.finalizeLayout(layout);
    s.host.onBeforeOuterPreviewChange?.();
    s.host.setLayout(layout);
    if (s.compact) s.host.onOuterDragFinished?.(drag, null, null);
    s.host.movePointerCaptureToContainer?.(drag.pointerId);
    s.host.setOpenFolderId(folderId);
    s.rules.edge.clearEdge();
    s.rules.evasion.clearDwell();
    const children = layout.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === folderId)?.children ?? [];
    const order = withHole(
      children.map((c) => c.key),
      lead.key,
    );
    s.enteredFolderContent = false;
    // The panel opens with this state: its tiles' centres are read once it is shown.
    const panelTiles = s.rules.centres.contextTiles("folder", order);
    s.panelCentresPending = Object.keys(panelTiles).length === 0;
    s.publish({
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
      initialCenters: { ...panelTiles, [lead.key]: { x: drag.pointerX, y: drag.pointerY } },
      scrollGroupOrder: null,
    });
  }

  scheduleFolderExit(): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null || drag.context !== "folder") return;
    const startedInFolder = s.layoutAtStart !== null && drag.sourceFolderId !== null && findFolderIdOfKey(s.layoutAtStart.items, drag.draggingId) === drag.sourceFolderId;
    if (!startedInFolder && !s.enteredFolderContent) return;
    if (s.timers.has("folderExit")) return;
    s.startTimer("folderExit", FOLDER_EXIT_MS, () => {
      const current = s.drag;
      if (current === null || current.context !== "folder") return;
      const panel = s.geometry.folderPanelRect();
      const { pointerX: x, pointerY: y } = s.pointer;
      if (panel !== null && containsPoint(panel, x, y)) return;
      s.rules.contexts.moveToTopLevelAtPointer();
    });
  }

  /** A position over the folder panel: the hole follows the tile under the pointer. */
  processFolder(x: number, y: number): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null) return;
    s.rules.evasion.clearDwell();
    const grid = folderGrid(s, drag.workingOrder);
    const base: DragState = { ...drag, pointerX: x, pointerY: y };
    if (s.panelCentresPending && grid !== null) {
      s.panelCentresPending = false;
      base.initialCenters = { ...s.rules.centres.contextTiles("folder", drag.workingOrder), [drag.draggingId]: drag.initialCenters[drag.draggingId]! };
    }
    const index = grid === null ? null : hitGridCell(grid, x, y);
    if (index === null || index >= drag.workingOrder.length) {
      s.publish({ ...base, hoverTargetId: null, hoverZone: null });
      return;
    }
    const key = drag.workingOrder[index];
    if (key === null || key === undefined || key === DRAG_HOLE_KEY || key === drag.draggingId) {
      s.publish({ ...base, hoverTargetId: null, hoverZone: null, workingOrder: key === DRAG_HOLE_KEY ? drag.workingOrder : moveHole(drag.workingOrder, index) });
      return;
    }
    const rect = cellRect(grid!, index);
    const zone: DropZone = rect ? dropZoneOf(rect, x, y) : "center";
    const hovered: DragState = { ...base, hoverTargetId: key, hoverZone: zone, hoverIou: 0 };
    const leadCentre = base.initialCenters[drag.draggingId];
    const targetCentre = base.initialCenters[key];
    const towardSide =
      leadCentre && targetCentre && (zone === "left" || zone === "right") && (targetCentre.x > leadCentre.x ? "right" : "left") === zone;
    const signature = evasionSignature(key, zone);
    if (towardSide) {
      const now = s.scheduler.now();
      const last = drag.lastEvasionTriggerPointer;
      const moved = last === null || Math.hypot(x - last.x, y - last.y) >= s.config.evasionRearmDistance;
      const cooled = drag.lastEvasionAt === null || now - drag.lastEvasionAt >= s.config.evasionCooldownMs;
      if (moved && cooled && signature !== drag.lastEvasionSignature) {
        s.publish({
          ...hovered,
          workingOrder: moveHole(drag.workingOrder, index),
          lastEvasionSignature: signature,
          lastEvasionTriggerPointer: { x, y },
          lastEvasionAt: now,
        });
      } else s.publish(hovered);
      return;
    }
    const to = zone === "right" || zone === "down" ? Math.min(index + 1, drag.workingOrder.length - 1) : index;
    s.publish({ ...hovered, lastEvasionSignature: null, workingOrder: moveHole(drag.workingOrder, to) });
  }
}
