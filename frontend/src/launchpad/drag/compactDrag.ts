// The scroll view's grid drag: the shown group is laid out by its packed
// entries instead of a page of slots, so hits, zones and reorders work on the
// group's order in compact pages, with their own dwell times, and the sidebar
// can take the drag to another group.

import { dropZoneOf, intersectRects, itemSpan, itemsByKey, packSlots, rectArea, slotKeyOf, type DropZone, type Rect } from "../../layout/slots";
import type { FolderLauncherItem, LauncherItem, Slots } from "../../layout/types";
import { compactDropPreview, compactOuterSlots } from "../scroll/compactSlots";
import {
  SCROLL_FOLDER_PREVIEW_DWELL_MS,
  SCROLL_REORDER_COOLDOWN_MS,
  SCROLL_REORDER_DWELL_MS,
  packScrollGroupEntries,
  scrollDropPosition,
  scrollGroupOrderFromWorkingOrder,
} from "../scroll/scrollGroupLayout";
import { centreOf, containsPoint, sameOrder, type OverlapHit } from "./dragKit";
import type { DragSession } from "./dragSession";
import { NO_HOVER, type DragLayout, type DragState, type Point } from "./dragTypes";
import { draggedCentres } from "./startCentres";

/** A hit is kept while the probe point stays this close to where it was found. */
const COMPACT_HIT_STICKY_PX = 10;

type PackedEntry = { id: string; row: number; col: number; span: { cols: number; rows: number } };

export class CompactDrag {
  private compactBase: Slots | null = null;
  private compactBaseWithout: Slots | null = null;
  private compactPreviewCache: { signature: string; slots: Slots; previewIndex: number | null } | null = null;
  private compactLastHit: { probe: Point; targetId: string } | null = null;

  constructor(private readonly s: DragSession) {}

  resetCaches(): void {
    this.compactBase = null;
    this.compactBaseWithout = null;
    this.compactPreviewCache = null;
    this.compactLastHit = null;
  }

  /** A grid drag begins: the base order it starts from, and that order without the dragged items. */
  startFrom(base: Slots, draggingIds: readonly string[], layout: DragLayout): Slots {
    this.compactBase = base;
    this.compactBaseWithout = this.compactWithoutDragging(base, draggingIds, layout);
    return this.compactBaseWithout;
  }

  /** The outer slots packed again with the outer items, then made compact; the view's slots stay. */
  topLevelOrder(layout: DragLayout): Slots {
    const s = this.s;
    const outer = s.outerItems(layout);
    const { columns } = s.host.getMetrics();
    const pageSize = s.host.getPageSize();
    return compactOuterSlots(packSlots(layout.outerSlots, outer, pageSize, columns), outer, pageSize, columns, s.minPages());
  }

  /** The items a compact preview may show: the outer items, the lead and the dragged icons in folders. */
  private compactPreviewItems(drag: { draggingIds: readonly string[]; draggingItem: LauncherItem }, layout: DragLayout = this.s.host.getLayout()): LauncherItem[] {
    const s = this.s;
    const out = [...s.outerItems(layout)];
    const keys = new Set(out.map(slotKeyOf));
    const add = (item: LauncherItem | undefined) => {
      if (item === undefined || keys.has(slotKeyOf(item))) return;
      keys.add(slotKeyOf(item));
      out.push(item);
    };
    add(drag.draggingItem);
    for (const id of drag.draggingIds) add(s.itemOf(id, layout));
    return out;
  }

  /** The base order page by page without the dragged items, each page packed first-fit. */
  private compactWithoutDragging(base: Slots, draggingIds: readonly string[], layout: DragLayout): Slots {
    const s = this.s;
    const dragged = new Set(draggingIds);
    const items = s.outerItems(layout).filter((item) => !dragged.has(slotKeyOf(item)));
    const { columns } = s.host.getMetrics();
    return compactOuterSlots(
      base.map((k) => (k !== null && dragged.has(k) ? null : k)),
      items,
      s.host.getPageSize(),
      columns,
      s.minPages(),
    );
  }

  activeScrollGroupOrder(draggingIds: readonly string[], lead: LauncherItem, layout: DragLayout): string[] {
    const s = this.s;
    const available = new Set(this.compactPreviewItems({ draggingIds, draggingItem: lead }, layout).map(slotKeyOf));
    const order = (s.host.getActiveScrollGroupItemIds?.() ?? []).filter((id) => available.has(id));
    for (const id of draggingIds) if (!order.includes(id)) order.push(id);
    return order;
  }

  enterGrid(drag: DragState, x: number, y: number, layout: DragLayout): void {
    const s = this.s;
    this.resetCaches();
    const base = this.topLevelOrder(layout);
    const working = this.startFrom(base, drag.draggingIds, layout);
    const index = base.indexOf(drag.draggingId);
    const entered: DragState = {
      ...drag,
      context: "outer",
      workingOrder: working,
      sourceSlotIndex: index >= 0 ? index : null,
      previewSlotIndex: null,
      dockPreviewIndex: null,
      ...NO_HOVER,
      lastEvasionTriggerPointer: null,
      scrollGroupOrder: this.activeScrollGroupOrder(drag.draggingIds, drag.draggingItem, layout),
    };
    // The group's tiles where the grid shows them, the dragged ids where they started, the lead at the pointer.
    const tiles = this.tileCentres(entered);
    for (const id of drag.draggingIds) delete tiles[id];
    entered.initialCenters = { ...tiles, ...draggedCentres(drag), [drag.draggingId]: { x, y } };
    s.publish(entered);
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
    const s = this.s;
    const layout = s.host.getLayout();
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

  private entryRect(grid: Rect, e: PackedEntry): Rect {
    const m = this.s.host.getMetrics();
    const gap = this.s.config.gridGap;
    return {
      left: grid.left + e.col * (m.itemWidth + gap),
      top: grid.top + e.row * (m.itemHeight + gap),
      width: e.span.cols * m.itemWidth + (e.span.cols - 1) * gap,
      height: e.span.rows * m.itemHeight + (e.span.rows - 1) * gap,
    };
  }

  /** Centres of the shown group's tiles, packed for the drag's group order. */
  tileCentres(drag: DragState): Record<string, Point> {
    const order = drag.scrollGroupOrder;
    const grid = this.s.geometry.gridRect();
    const out: Record<string, Point> = {};
    if (!order || grid === null) return out;
    for (const e of this.compactEntries(drag, order, this.s.host.getMetrics().columns)) out[e.id] = centreOf(this.entryRect(grid, e));
    return out;
  }

  /** The shown group's packed entries with their rectangles, and the dragged rectangle and probe. */
  private compactHit(drag: DragState): (OverlapHit & { probe: Point; draggedRect: Rect }) | null {
    const s = this.s;
    const order = drag.scrollGroupOrder;
    const grid = s.geometry.gridRect();
    if (!order || order.length === 0 || grid === null) return null;
    const m = s.host.getMetrics();
    const gap = s.config.gridGap;
    const entries = this.compactEntries(drag, order, m.columns);
    const rectOf = (e: PackedEntry): Rect => this.entryRect(grid, e);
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
    const s = this.s;
    if (drag.draggingItem.kind !== "icon" || drag.draggingIds.some((id) => id.startsWith("folder:"))) return false;
    const target = s.itemOf(targetId);
    if (target === undefined) return false;
    return target.kind === "folder" || drag.draggingIds.length === 1;
  }

  private compactZone(drag: DragState, hit: { targetId: string; targetRect: Rect; draggedRect: Rect }): DropZone {
    const probe = centreOf(hit.draggedRect);
    const position = scrollDropPosition(probe, hit.targetRect, this.compactPairQualifies(drag, hit.targetId));
    return position === "middle" ? "center" : position === "before" ? "left" : "right";
  }

  /** A fresh hit with its compact zone. */
  hitWithZone(drag: DragState): (OverlapHit & { probe: Point; draggedRect: Rect }) | null {
    const hit = this.compactHit(drag);
    if (hit === null || drag.draggingIds.includes(hit.targetId)) return null;
    return { ...hit, zone: this.compactZone(drag, hit) };
  }

  private movedSinceReorder(drag: DragState): boolean {
    const s = this.s;
    const last = drag.lastEvasionTriggerPointer;
    return last === null || Math.hypot(drag.pointerX - last.x, drag.pointerY - last.y) >= s.config.evasionRearmDistance;
  }

  process(x: number, y: number): void {
    const s = this.s;
    const prev = s.drag;
    if (prev === null) return;
    s.rules.edge.clearEdge();
    const drag: DragState = { ...prev, pointerX: x, pointerY: y };
    const hit = this.hitWithZone(drag);
    if (hit !== null && drag.hoverTargetId !== null && hit.targetId !== drag.hoverTargetId && !this.movedSinceReorder(drag)) {
      s.rules.evasion.clearDwell();
      s.publish(drag);
      return;
    }
    if (hit === null || s.itemOf(hit.targetId) === undefined) {
      s.rules.evasion.clearDwell();
      s.clearTimer("autoOpen");
      s.publish({
        ...drag,
        ...NO_HOVER,
        dockPreviewIndex: null,
      });
      return;
    }
    const now = s.scheduler.now();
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
        s.rules.evasion.clearDwell();
        s.publish(hovered);
        if (s.itemOf(target)?.kind === "folder") s.rules.folders.scheduleFolderAutoOpen(target);
        return;
      }
      const keep = prev.hoverTargetId === target && prev.hoverZone === "center" && prev.dwellStartedAt !== null;
      const started = keep ? prev.dwellStartedAt! : now;
      const key = `compact-folder:${target}`;
      if (s.dwellKey !== key) {
        s.clearTimer("dwell");
        s.dwellKey = key;
        s.startTimer("dwell", Math.max(0, SCROLL_FOLDER_PREVIEW_DWELL_MS - (now - started)), () => {
          s.dwellKey = null;
          this.triggerCompactFolderPreview(target);
        });
      }
      s.publish({ ...hovered, folderPreviewTargetId: null, dwellStartedAt: started });
      return;
    }
    s.clearTimer("autoOpen");
    const signature = `compact-overlap:${target}:${zone}`;
    if (signature === drag.lastEvasionSignature && !this.movedSinceReorder(drag)) {
      s.rules.evasion.clearDwell();
      s.publish({ ...hovered, folderPreviewTargetId: null });
      return;
    }
    const keep = prev.hoverTargetId === target && prev.hoverZone === zone && prev.dwellStartedAt !== null;
    const started = keep ? prev.dwellStartedAt! : now;
    const cooldownLeft = drag.lastEvasionAt === null ? 0 : Math.max(0, SCROLL_REORDER_COOLDOWN_MS - (now - drag.lastEvasionAt));
    const wait = Math.max(0, SCROLL_REORDER_DWELL_MS - (now - started), cooldownLeft);
    s.rules.evasion.armDwell(signature, wait, () => this.triggerCompactReorder(target, zone));
    s.publish({ ...hovered, folderPreviewTargetId: null, dwellStartedAt: started });
  }

  private triggerCompactFolderPreview(target: string): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null || drag.context !== "outer" || drag.hoverTargetId !== target || drag.hoverZone !== "center") return;
    const hit = this.hitWithZone(drag);
    if (hit === null || hit.targetId !== target || hit.zone !== "center" || !this.compactPairQualifies(drag, target)) return;
    s.publish({ ...drag, hoverIou: hit.iou, folderPreviewTargetId: target, dwellStartedAt: null, lastEvasionSignature: null });
    if (s.itemOf(target)?.kind === "folder") s.rules.folders.scheduleFolderAutoOpen(target);
  }

  private triggerCompactReorder(target: string, zone: DropZone): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null || drag.context !== "outer" || drag.hoverTargetId !== target || drag.hoverZone !== zone || drag.folderPreviewTargetId !== null) return;
    const hit = this.hitWithZone(drag);
    if (hit === null || hit.targetId !== target || hit.zone !== zone || zone === "center") return;
    const signature = `compact-overlap:${target}:${zone}`;
    if (signature === drag.lastEvasionSignature && !this.movedSinceReorder(drag)) return;
    const now = s.scheduler.now();
    if (drag.lastEvasionAt !== null && now - drag.lastEvasionAt < SCROLL_REORDER_COOLDOWN_MS) return;
    const preview = this.buildCompactPreview(drag, hit);
    const items = this.compactPreviewItems(drag);
    const groupOrder = scrollGroupOrderFromWorkingOrder(
      s.host.getActiveScrollGroupItemIds?.() ?? [],
      preview.slots,
      drag.draggingIds,
      items.map(slotKeyOf),
    );
    const same = sameOrder(preview.slots, drag.workingOrder) && sameOrder(groupOrder, drag.scrollGroupOrder ?? []);
    if (same) {
      s.publish({ ...drag, dwellStartedAt: null, lastEvasionSignature: signature });
      return;
    }
    s.publish({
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
    const s = this.s;
    const layout = s.host.getLayout();
    const base = this.compactBase ?? this.topLevelOrder(layout);
    const holdsDragged = drag.workingOrder.some((k) => k !== null && drag.draggingIds.includes(k));
    const source = holdsDragged ? drag.workingOrder : base;
    const without = this.compactBaseWithout ?? this.compactWithoutDragging(base, drag.draggingIds, layout);
    const f = without.indexOf(hit.targetId);
    if (f < 0) return { slots: drag.workingOrder, previewIndex: drag.previewSlotIndex };
    const { columns } = s.host.getMetrics();
    const pageSize = s.host.getPageSize();
    const leadIndex = source.indexOf(drag.draggingId);
    const signature = [
      hit.targetId,
      f,
      hit.zone,
      leadIndex >= 0 ? leadIndex : (drag.sourceSlotIndex ?? "external"),
      drag.draggingIds.join(","),
      pageSize,
      columns,
      s.minPages(),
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
      minPages: s.minPages(),
    });
    this.compactPreviewCache = { signature, ...result };
    return result;
  }

  /** The key of the one icon a dragged-from folder kept, when that folder no longer stands outside. */
  singleChildLeft(drag: DragState, before: DragLayout | null, after: DragLayout): string | null {
    if (drag.sourceFolderId === null || before === null) return null;
    const folder = before.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === drag.sourceFolderId);
    if (folder === undefined || after.items.some((i) => i.kind === "folder" && i.id === folder.id)) return null;
    const left = folder.children.filter((c) => !drag.draggingIds.includes(c.key));
    return left.length === 1 ? left[0]!.key : null;
  }

  /** The sidebar took the drag to another group: its order becomes the group's available items and the dragged ids. */
  retargetOuterDragToScrollGroup(groupItemIds: readonly string[]): void {
    const s = this.s;
    const drag = s.drag;
    if (drag === null || drag.context !== "outer" || !s.compact) return;
    s.invalidateGeometry();
    s.rules.evasion.clearDwell();
    s.clearTimer("autoOpen");
    this.compactLastHit = null;
    this.compactPreviewCache = null;
    const available = new Set(this.compactPreviewItems(drag).map(slotKeyOf));
    const order = groupItemIds.filter((id) => available.has(id) && !drag.draggingIds.includes(id));
    s.publish({
      ...drag,
      scrollGroupOrder: [...order, ...drag.draggingIds],
      previewSlotIndex: null,
      dockPreviewIndex: null,
      ...NO_HOVER,
      lastEvasionTriggerPointer: null,
      lastEvasionAt: null,
    });
  }

  /** Processes the latest pointer again after the pointer left the sidebar: the boxes are read afresh. */
  syncOuterDragPreview(): void {
    this.s.invalidateGeometry();
    this.syncAfterColumnScroll();
  }

  /**
   * Processes the latest pointer again after the column scrolled under it. The column, the dock
   * and the sidebar stay where they are, and the view's grid rectangle follows the offset, so
   * the kept boxes stay: an auto-scroll frame then reads none of them.
   */
  syncAfterColumnScroll(): void {
    const s = this.s;
    if (s.drag?.context === "outer") s.rules.contexts.processTopLevel(s.pointer.pointerX, s.pointer.pointerY);
  }
}
