// The scroll view: the launcher items in scroll groups, a sidebar listing the
// groups and a vertically scrolling column showing one group, followed by the
// add-icon tile. Dock, folder tiles and panel, ghost and drop animations are
// the paged view's components; dragging runs the drag controller in its
// compact mode. The view keeps its own arrangement under the scroll layout key.
//
// The groups are the source of the arrangement: the outer slots are always
// rewritten from them (page i holds group i), so that the drag engine, which
// reads a group's order from the slots, starts from the order the group shows.

import type { DragOverEvent } from "@dnd-kit/core";
import { LayoutGroup } from "motion/react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { t } from "../../i18n";
import type { DragHost, DragState } from "../drag/dragController";
import { useDragController } from "../drag/useDragController";
import { dockDragProps, onlyPreviewIndexMoved, prefersReducedMotion, useHiddenTileIds, useWindowWidth } from "../drag/dragViewState";
import { folderPanelColumns } from "../drag/folderGeometry";
import { pullDraggedOutOfFolders, renameFolder } from "../drag/folderPolicy";
import { dragFrames } from "../drag/frameLoop";
import { ReorderMotion } from "../drag/reorderAnimations";
import { DockBar } from "../grid/DockBar";
import { buildGeometryKey } from "../grid/gridKit";
import type { EntryCell } from "../grid/LauncherEntryBody";
import { GridDragLayers, useGridDragSurfaces } from "../gridDragSurfaces";
import { ICON_SIZE_METRICS, iconStore, useIconStore } from "../iconStore";
import type { ScrollGroup } from "../../layout/layoutPayload";
import { useImportPlacement, type ImportPlacementRequest } from "../shared/useImportPlacement";
import { shownPayload, useLayoutHydration, useLayoutSync, useLayoutWrite, type ShownArrangement } from "../shared/useLayoutSync";
import { useOuterItems, viewDragHostBasics } from "../shared/viewDragHost";
import { dockDisplayOrder, filterDockKeys, itemSpan, itemsByKey, slotKeyOf } from "../../layout/slots";
import type { FolderLauncherItem, FolderSize, IconListItem } from "../../layout/types";
import { normalizeScrollGroups } from "../../layout/scrollGroups";
import { ScrollGridBody, useLatest, useSameSet, type GridBodyEvents, type KeyboardMove, type TileActions } from "./ScrollGridBody";
import { outerSlotsFromGroups } from "./compactSlots";
import { commitFolderCreateToGroups } from "./scrollDropCommits";
import { ScrollGroupSidebar, type GroupDraft } from "./ScrollGroupSidebar";
import { ColumnScrollOffset } from "./columnScrollOffset";
import { ScrolledRectCache, cellPlaces, idsNearView } from "./scrollGeometry";
import { SCROLL_GLASS_SELECTOR, markWhileScrolling } from "./scrollingMark";
import { SCROLL_DRAG_CONFIG, compactGhostOffset, compactGhostSize, edgeScrollSpeed } from "./scrollDragConfig";
import {
  appendIdsToScrollGroup,
  applyScrollGroupPreview,
  clampIndex,
  createScrollGroup,
  deleteScrollGroup,
  moveBeforeOrAfter,
  packScrollGroupEntries,
  pageAfterDelete,
  reorderGroups,
  reorderScrollGroupItems,
  scrollGroupOrderFromWorkingOrder,
  type PackedEntry,
} from "./scrollGroupLayout";
import { SCROLL_GRID_GAP, SCROLL_PADDING, layoutColumnsOf, scrollGridMetrics, scrollItemHeight, sidebarMeasureDelay, type ScrollMetrics } from "./scrollMetrics";

export interface ScrollableIconGridProps {
  icons: IconListItem[];
  layoutResetToken: number;
  sidebarCompact?: boolean;
  onToggleSidebarCompact?: () => void;
  addIconDisabled?: boolean;
  onAddIcon?: (groupId: string) => void;
  importPlacementRequest: ImportPlacementRequest | null;
}

interface Arrangement extends ShownArrangement {
  groups: ScrollGroup[];
}

interface RenderedPreview {
  groupId: string;
  itemIds: string[];
  draggingIds: string[];
}

const KEYBOARD_MOVE_SETTLE_MS = 280;
const REORDER_ANIMATION_MS = 300;
const GAP = SCROLL_GRID_GAP;
const defaultGroupName = (i: number) => t("网格 {index}", { index: i + 1 });
const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

export function ScrollableIconGrid({
  icons,
  layoutResetToken,
  sidebarCompact = false,
  onToggleSidebarCompact,
  addIconDisabled = false,
  onAddIcon,
  importPlacementRequest,
}: ScrollableIconGridProps) {
  const { iconSize, windowMode, dockEnabled, selectionMode, selectedIconKeys, titleLineCount, launchpadGridViewMode } = useIconStore((s) => ({
    iconSize: s.iconSize,
    windowMode: s.windowMode,
    dockEnabled: s.dockEnabled,
    selectionMode: s.selectionMode,
    selectedIconKeys: s.selectedIconKeys,
    titleLineCount: s.titleLineCount,
    launchpadGridViewMode: s.launchpadGridViewMode,
  }));
  const cellMetrics = ICON_SIZE_METRICS[iconSize];
  const itemWidth = cellMetrics.columnWidth;
  const itemHeight = scrollItemHeight(itemWidth);
  const imageSize = cellMetrics.imageSize;
  const geometryKey = `${buildGeometryKey(windowMode, iconSize, dockEnabled)}:scroll`;

  const [arrangement, setArrangementState] = useState<Arrangement | null>(null);
  const [metrics, setMetrics] = useState<ScrollMetrics | null>(null);
  const [tracker, setTracker] = useState<{ pageSize: number; columns: number } | null>(null);
  const [currentPage, setCurrentPageState] = useState(0);
  const [sidebarHover, setSidebarHover] = useState<{ active: boolean; groupId: string | null }>({ active: false, groupId: null });
  const [keyboardMove, setKeyboardMove] = useState<KeyboardMove | null>(null);
  const [layoutMoving, setLayoutMoving] = useState(false);
  const windowWidth = useWindowWidth();

  const stateRef = useRef({ arrangement, tracker, currentPage });
  stateRef.current = { ...stateRef.current, arrangement, tracker, currentPage };
  const rootRef = useRef<HTMLDivElement>(null);
  const containerRef = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const surfaces = useGridDragSurfaces(containerRef, gridRef);
  const folders = surfaces.folders;
  // A failed read shows a fresh packing, writes nothing and reads again later.
  const sync = useLayoutSync();
  const { laidOut, setLaidOut, hydrationCount, hydratedToken } = sync;
  const storedGeometryKey = useRef<string | undefined>(undefined);
  const renderedPreview = useRef<RenderedPreview | null>(null);
  // Moving tiles are painted above the still ones: a reorder under a drag slides dozens of tiles,
  // and each still tile painted after a sliding one would otherwise become a layer of its own.
  // The raise lifts a tile only over its siblings: what else overlaps the column (the dock, the
  // window's drag strip, panels) stands higher.
  const [reorderMotion] = useState(() => new ReorderMotion(prefersReducedMotion, { raiseMoving: true }));
  const lastColumns = useRef<number | null>(null);

  const setArrangement = useCallback((next: Arrangement) => {
    stateRef.current = { ...stateRef.current, arrangement: next };
    setArrangementState(next);
  }, []);
  const setCurrentPage = useCallback((page: number) => {
    stateRef.current = { ...stateRef.current, currentPage: page };
    setCurrentPageState(page);
  }, []);

  // The column's scroll offset, read again only after a scroll event; the grid's rectangle is
  // read once per layout and moved by it, so the drag's hit tests, run for every pointer move
  // and auto-scroll frame, force no layout.
  const columnOffset = useRef<ColumnScrollOffset>(null!);
  columnOffset.current ??= new ColumnScrollOffset(() => containerRef.current);
  const gridRect = useRef<ScrolledRectCache>(null!);
  gridRect.current ??= new ScrolledRectCache(
    () => {
      const grid = gridRef.current;
      if (grid === null || containerRef.current === null) return null;
      return { rect: grid.getBoundingClientRect(), scrollTop: columnOffset.current.get() };
    },
    () => columnOffset.current.get(),
  );

  // Tiles register themselves. A reorder's slides are worked out from the tiles' cell origins
  // (they are placed by offsets) and start only for tiles near the column's view (two rows
  // either side), since a group can hold hundreds and the others cannot be seen; a drop's ripple
  // and the slides of a new column count, where the centred grid itself moves, measure those.
  const tiles = useRef(new Map<string, HTMLElement>());
  const renderedEntries = useRef<readonly PackedEntry[]>([]);
  const captured = useRef<ReadonlySet<string>>(new Set());
  // The column's box, kept until it resizes: a slide after a reorder reads no layout for it.
  const columnBox = useRef<DOMRect | null>(null);
  /** The rendered entries near the column's view, or null while the column is not laid out. */
  const idsInView = (): Set<string> | null => {
    const column = (columnBox.current ??= containerRef.current?.getBoundingClientRect() ?? null);
    const grid = gridRect.current.get();
    if (!column || column.height <= 0 || grid === null) {
      columnBox.current = null; // not laid out yet: measured again next time
      return null;
    }
    const pitch = itemHeightRef.current + GAP;
    return idsNearView(renderedEntries.current, grid.top, pitch, column.top, column.bottom, 2 * pitch);
  };
  const tilesNearView = (extra: ReadonlySet<string> = new Set()): Map<string, HTMLElement> => {
    const near = idsInView();
    if (near === null) return new Map(tiles.current);
    const out = new Map<string, HTMLElement>();
    for (const [id, el] of tiles.current) if (near.has(id) || extra.has(id)) out.set(id, el);
    return out;
  };
  const itemHeightRef = useRef(itemHeight);
  itemHeightRef.current = itemHeight;
  const cellPitch = useRef({ x: itemWidth + GAP, y: itemHeight + GAP });
  cellPitch.current = { x: itemWidth + GAP, y: itemHeight + GAP };
  // Before a change in the same columns: every rendered tile's cell origin (arithmetic only).
  const captureScrollGridItemPositions = useCallback(() => {
    reorderMotion.captureCells(cellPlaces(renderedEntries.current, cellPitch.current.x, cellPitch.current.y));
  }, []);
  // Before a new column count: the rectangles of the tiles near the view.
  const captureScrollGridItemRects = useCallback(() => {
    const near = tilesNearView();
    captured.current = new Set(near.keys());
    reorderMotion.capture(near);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const activeDockKeys = useMemo(() => (dockEnabled ? (arrangement?.dockKeys ?? []) : []), [dockEnabled, arrangement]);
  const { outerItems, outerIds, spanSignature } = useOuterItems(arrangement, arrangement?.dockKeys);
  const groupCount = arrangement?.groups.length ?? 1;

  /** Groups and the outer slots rewritten from them, in one step. */
  const commitGroups = useCallback(
    (groups: ScrollGroup[], base: Arrangement | null = stateRef.current.arrangement, capture = false) => {
      if (base === null) return;
      const dims = stateRef.current.tracker;
      const dock = new Set(base.dockKeys);
      const outer = base.items.filter((item) => !dock.has(slotKeyOf(item)));
      const slots = dims ? outerSlotsFromGroups(groups, outer, dims.pageSize, dims.columns) : base.slots;
      if (groups === base.groups && sameJson(slots, base.slots)) return;
      if (capture) captureScrollGridItemPositions();
      setArrangement({ ...base, groups, slots });
    },
    [captureScrollGridItemPositions, setArrangement],
  );

  // ---- Metrics: every measurement applies; a compact toggle waits for the sidebar ----
  const measure = useCallback(() => {
    const el = containerRef.current;
    if (el === null) return;
    const width = el.clientWidth - 2 * SCROLL_PADDING.side;
    const height = el.clientHeight - SCROLL_PADDING.top - (dockEnabled ? SCROLL_PADDING.bottomWithDock : SCROLL_PADDING.bottomWithoutDock);
    const next = scrollGridMetrics(width, height, { itemWidth, itemHeight, layoutRowHeight: cellMetrics.layoutRowHeight }, dockEnabled, outerItems);
    if (lastColumns.current !== null && lastColumns.current !== next.columns) captureScrollGridItemRects();
    lastColumns.current = next.columns;
    setMetrics((current) => (current && current.columns === next.columns && current.rows === next.rows ? current : next));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [itemWidth, itemHeight, dockEnabled, spanSignature, outerItems.length, hydrationCount]);

  const compactSeen = useRef(sidebarCompact);
  useLayoutEffect(() => {
    let pending: number | null = null;
    let delayed: ReturnType<typeof setTimeout> | null = null;
    const schedule = () => {
      gridRect.current.invalidate();
      columnBox.current = null;
      if (pending === null) pending = requestAnimationFrame(() => ((pending = null), measure()));
    };
    if (compactSeen.current !== sidebarCompact) {
      compactSeen.current = sidebarCompact;
      delayed = setTimeout(schedule, sidebarMeasureDelay(sidebarCompact, prefersReducedMotion()));
    } else measure();
    const observer = new ResizeObserver(schedule);
    if (containerRef.current) observer.observe(containerRef.current);
    window.addEventListener("resize", schedule);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", schedule);
      if (pending !== null) cancelAnimationFrame(pending);
      if (delayed !== null) clearTimeout(delayed);
    };
  }, [measure, sidebarCompact]);

  useEffect(() => {
    const column = containerRef.current;
    if (column === null) return;
    const onScroll = () => columnOffset.current.markScrolled();
    column.addEventListener("scroll", onScroll, { passive: true });
    // The page's glass (header, dock, folder tiles) carries the style rules' scrolling mark.
    const surface = column.closest<HTMLElement>(".launchpad-surface") ?? column;
    const unmark = markWhileScrolling(column, () => surface.querySelectorAll(SCROLL_GLASS_SELECTOR));
    return () => {
      column.removeEventListener("scroll", onScroll);
      unmark();
    };
  }, []);

  // ---- Drag controller in the compact mode ----
  const folderColumns = folderPanelColumns(itemWidth, windowWidth);
  const shownGroup = (): ScrollGroup | undefined => {
    const a = stateRef.current.arrangement;
    return a?.groups[clampIndex(stateRef.current.currentPage, a.groups.length)];
  };
  const onOuterDragFinished = (drag: DragState, _unused: null, singleChildKey: string | null) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    const snapshot = renderedPreview.current;
    const counts = snapshot !== null && snapshot.draggingIds.join("\n") === drag.draggingIds.join("\n");
    const target = counts ? a.groups.find((g) => g.id === snapshot!.groupId) : shownGroup();
    renderedPreview.current = null;
    if (target === undefined) return;
    const dock = new Set(dockEnabled ? a.dockKeys : []);
    const available = a.items.map(slotKeyOf).filter((k) => !dock.has(k));
    const order = counts
      ? snapshot!.itemIds
      : scrollGroupOrderFromWorkingOrder(
          target.itemIds,
          drag.scrollGroupOrder ?? drag.workingOrder,
          drag.draggingIds,
          [...new Set([...available, ...target.itemIds, ...drag.draggingIds])],
        );
    const replacement = new Map<string, string | null>();
    if (drag.sourceFolderId !== null && !available.includes(`folder:${drag.sourceFolderId}`)) replacement.set(`folder:${drag.sourceFolderId}`, singleChildKey);
    const groups = applyScrollGroupPreview(a.groups, target.id, order, available, drag.draggingIds, replacement);
    commitGroups(groups, a, groups !== a.groups);
  };
  const onFolderCreateCommitted = (drag: DragState, folderKey: string, targetId: string) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    renderedPreview.current = null;
    commitFolderCreateToGroups(a.groups, drag, folderKey, targetId, reorderMotion, (groups, capture) => commitGroups(groups, a, capture));
  };
  const host: DragHost = {
    ...viewDragHostBasics({
      arrangement: () => stateRef.current.arrangement,
      dims: () => stateRef.current.tracker,
      cell: { itemWidth, itemHeight, imageSize, folderColumns },
      folders,
      beforeOuterPreviewChange: captureScrollGridItemPositions,
    }),
    setLayout: (layout) => {
      const a = stateRef.current.arrangement;
      if (a === null) return;
      setArrangement({ ...a, items: layout.items, slots: layout.outerSlots, dockKeys: layout.dockKeys });
    },
    getCurrentPage: () => 0,
    setCurrentPage: () => {},
    getOuterMinPageCount: () => stateRef.current.arrangement?.groups.length ?? 1,
    getActiveScrollGroupItemIds: () => shownGroup()?.itemIds ?? [],
    onOuterDragFinished,
    onFolderCreateCommitted,
  };
  const geometry = useMemo(() => ({ ...surfaces.geometry, gridRect: () => gridRect.current.get() }), [surfaces.geometry]);
  // The view draws nothing of the preview index (the hovered tile's place in the group), which
  // a drag publishes each time the pointer or the auto-scroll brings another tile under it: such
  // a publish keeps the snapshot drawn.
  const drag = useDragController(SCROLL_DRAG_CONFIG, host, geometry, () => containerRef.current, onlyPreviewIndexMoved);
  const dragState = drag.snapshot.drag;
  const dragRef = useRef(dragState);
  dragRef.current = dragState;

  // ---- Loading: one persisted read per reset token, shared by overlapping hydrations ----
  useLayoutHydration(sync, {
    scope: "scroll",
    icons,
    layoutResetToken,
    waitForFirstIcons: true,
    shownLayout: () => {
      const { arrangement: a, tracker: dims } = stateRef.current;
      return a && shownPayload(a, dims, storedGeometryKey.current, { scrollGroups: a.groups });
    },
    onSourceChanged: (ids) => drag.controller.onLayoutSourceChanged(ids),
    apply: ({ source, items, slots, dockKeys, stored }) => {
      const fromMemory = source === "memory";
      if (!fromMemory) storedGeometryKey.current = stored?.geometryKey;
      const dock = new Set(dockKeys);
      const outer = items.map(slotKeyOf).filter((k) => !dock.has(k));
      const pageSize = typeof stored?.pageSize === "number" && stored.pageSize >= 1 ? stored.pageSize : Math.max(1, slots.length);
      const groups = normalizeScrollGroups({
        groups: stored?.scrollGroups,
        outerItemIds: outer,
        legacySlots: slots,
        legacyPageSize: pageSize,
        hasExplicitItems: fromMemory || stored?.scrollGroupItemsExplicit === true,
        defaultName: defaultGroupName,
        preferredGroupId: fromMemory ? (stateRef.current.arrangement?.groups[stateRef.current.currentPage]?.id ?? null) : null,
      });
      setArrangement({ items, slots, dockKeys, groups });
    },
  });

  // ---- Keeping the groups and the slots on the metrics and the outer ids ----
  useEffect(() => {
    const a = stateRef.current.arrangement;
    if (a === null || metrics === null || hydratedToken.current === null) return;
    let wide = false;
    let tall = false;
    for (const item of outerItems) {
      const s = itemSpan(item);
      wide ||= s.cols > 1;
      tall ||= s.rows > 1;
    }
    const columns = Math.max(metrics.columns, wide ? 2 : 1);
    const pageSize = Math.max(metrics.pageSize, tall ? columns * 2 : 1);
    const dims = { pageSize, columns };
    if (tracker === null || tracker.pageSize !== pageSize || tracker.columns !== columns) setTracker(dims);
    stateRef.current = { ...stateRef.current, tracker: dims };
    let base = a;
    // The dock switched off: its items return to the grid, at the end of the shown group.
    if (!dockEnabled && a.dockKeys.length > 0) base = { ...a, dockKeys: [] };
    const dock = new Set(base.dockKeys);
    const outer = base.items.map(slotKeyOf).filter((k) => !dock.has(k));
    const shownId = base.groups[clampIndex(stateRef.current.currentPage, base.groups.length)]?.id ?? null;
    const normalized = normalizeScrollGroups({
      groups: base.groups,
      outerItemIds: outer,
      hasExplicitItems: true,
      defaultName: defaultGroupName,
      preferredGroupId: shownId,
    });
    const groups = sameJson(normalized, base.groups) ? base.groups : normalized;
    const outerItemsNow = base.items.filter((item) => !dock.has(slotKeyOf(item)));
    const slots = outerSlotsFromGroups(groups, outerItemsNow, pageSize, columns);
    if (base !== a || groups !== a.groups || !sameJson(slots, a.slots)) setArrangement({ ...base, groups, slots });
    setLaidOut(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [metrics, dockEnabled, outerIds, spanSignature, groupCount, hydrationCount]);

  // ---- Persisting, chained; nothing before the first measurement ----
  useLayoutWrite(sync, {
    scope: "scroll",
    arrangement,
    dims: tracker,
    geometryKey,
    paused: launchpadGridViewMode !== "scroll",
    target: (a, dims) => (dims.pageSize <= 1 && dims.columns <= 1 ? null : { geometryKey, scrollGroups: a.groups }),
  });

  // ---- Imported icons: to the end of the target group, highlighted; the view stays ----
  const highlighted = useImportPlacement(importPlacementRequest, laidOut, tracker, (request) => {
    const a = stateRef.current.arrangement;
    if (a === null || tracker === null) return null;
    const dock = new Set(a.dockKeys);
    const outer = a.items.map(slotKeyOf).filter((k) => !dock.has(k));
    const keys = request.iconKeys.filter((k) => outer.includes(k));
    if (keys.length === 0) return keys;
    const target = a.groups.find((g) => g.id === request.targetGroupId) ?? a.groups[clampIndex(stateRef.current.currentPage, a.groups.length)];
    if (target === undefined) return [];
    const normalized = normalizeScrollGroups({ groups: a.groups, outerItemIds: outer, hasExplicitItems: true, defaultName: defaultGroupName, preferredGroupId: target.id });
    commitGroups(appendIdsToScrollGroup(sameJson(normalized, a.groups) ? a.groups : normalized, target.id, keys), a, true);
    return keys;
  });

  // ---- Group handlers ----
  const groups = arrangement?.groups ?? [];
  const page = clampIndex(currentPage, groups.length);
  const withGroups = (change: (groups: ScrollGroup[]) => ScrollGroup[]) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    commitGroups(change(a.groups), a);
  };
  const handleScrollGridActivePageChange = (index: number) => setCurrentPage(clampIndex(index, stateRef.current.arrangement?.groups.length ?? 1));
  const handleAddScrollGroup = (draft: GroupDraft) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    const next = [...a.groups, createScrollGroup(draft.name, draft.icon, a.groups)];
    commitGroups(next, a);
    setCurrentPage(next.length - 1);
  };
  const handleEditScrollGroup = (index: number, draft: GroupDraft) =>
    withGroups((list) => {
      const i = clampIndex(index, list.length);
      return list.map((g, j) => (j === i ? { ...g, name: draft.name, icon: draft.icon } : g));
    });
  const handleDeleteScrollGroup = (index: number) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    const i = clampIndex(index, a.groups.length);
    const next = deleteScrollGroup(a.groups, a.groups[i]!.id);
    if (next === a.groups) return;
    commitGroups(next, a);
    setCurrentPage(pageAfterDelete(stateRef.current.currentPage, i, next.length));
  };
  const handleReorderScrollGroup = (from: number, to: number) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    const result = reorderGroups(a.groups, from, to, clampIndex(stateRef.current.currentPage, a.groups.length));
    if (result.groups === a.groups) return;
    commitGroups(result.groups, a);
    setCurrentPage(result.page);
  };
  const handleCommitScrollGroupItemOrder = (groupId: string, order: readonly string[]) => withGroups((list) => reorderScrollGroupItems(list, groupId, order));

  // ---- The sidebar under a running outer drag (looked up every frame) ----
  // In the drag's read phase, as the auto-scroll: a look-up after the frame's style writes
  // would lay the page out again.
  useEffect(() => {
    if (dragState === null || dragState.context !== "outer") {
      setSidebarHover((h) => (h.active || h.groupId !== null ? { active: false, groupId: null } : h));
      return;
    }
    let cancel = () => {};
    let wasOver = false;
    // What the view was last told, so that a frame that changes nothing sets no state.
    let told: { active: boolean; groupId: string | null } | null = null;
    // The sidebar does not move during a drag (but with the window): the element under the
    // pointer is looked up only while the pointer is inside the sidebar's box, since each
    // look-up forces a layout of the page.
    const sidebarEl = rootRef.current?.querySelector("[data-scroll-group-sidebar]") ?? null;
    let box = sidebarEl?.getBoundingClientRect() ?? null;
    const onResize = () => (box = sidebarEl?.getBoundingClientRect() ?? null);
    window.addEventListener("resize", onResize);
    const tick = () => {
      const p = drag.controller.pointer;
      const inBox = box !== null && p.pointerX >= box.left && p.pointerX <= box.right && p.pointerY >= box.top && p.pointerY <= box.bottom;
      const el = inBox ? document.elementFromPoint(p.pointerX, p.pointerY) : null;
      const sidebar = el?.closest("[data-scroll-group-sidebar]") ?? null;
      const entry = el?.closest<HTMLElement>("[data-scroll-group-id]") ?? null;
      const groupId = sidebar !== null ? (entry?.getAttribute("data-scroll-group-id") ?? null) : null;
      if (told === null || told.active !== (sidebar !== null) || told.groupId !== groupId) {
        const next = { active: sidebar !== null, groupId };
        told = next;
        setSidebarHover((h) => (h.active === next.active && h.groupId === next.groupId ? h : next));
      }
      if (sidebar !== null && groupId !== null) {
        const a = stateRef.current.arrangement;
        const index = a?.groups.findIndex((g) => g.id === groupId) ?? -1;
        if (a !== null && index >= 0 && index !== clampIndex(stateRef.current.currentPage, a.groups.length)) {
          renderedPreview.current = null;
          drag.controller.retargetOuterDragToScrollGroup(a.groups[index]!.itemIds);
          setCurrentPage(index);
          columnOffset.current.scrollTo(0);
        }
      }
      if (wasOver && sidebar === null) drag.controller.syncOuterDragPreview();
      wasOver = sidebar !== null;
      cancel = dragFrames.read(tick);
    };
    cancel = dragFrames.read(tick);
    return () => {
      cancel();
      window.removeEventListener("resize", onResize);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dragState?.dragStartedAt, dragState?.context]);

  // ---- Auto-scroll of the column for drags of more than one item ----
  // Each step runs in the drag's read phase, before the ghost's style writes of the frame: the
  // offset write brings style and layout up to date, and after those writes it would do so
  // a second time in the frame.
  useEffect(() => {
    if (dragState === null || dragState.context !== "outer" || dragState.draggingIds.length < 2) return;
    let cancel: (() => void) | null = null;
    // The column keeps its box during a drag; its band is read once (and after a resize).
    let rect = containerRef.current?.getBoundingClientRect() ?? null;
    const onResize = () => (rect = containerRef.current?.getBoundingClientRect() ?? null);
    window.addEventListener("resize", onResize);
    const step = () => {
      cancel = null;
      const current = dragRef.current;
      if (rect === null || current === null || current.context !== "outer") return;
      const speed = edgeScrollSpeed(drag.controller.pointer.pointerY, rect.top, rect.bottom);
      if (speed === 0) return;
      const offset = columnOffset.current;
      if (!offset.scrollTo(offset.get() + speed)) return;
      drag.controller.syncAfterColumnScroll();
      cancel = dragFrames.read(step);
    };
    const onMove = () => {
      cancel ??= dragFrames.read(step);
    };
    window.addEventListener("pointermove", onMove);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("resize", onResize);
      cancel?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dragState?.dragStartedAt, dragState?.context, dragState?.draggingIds.length]);

  // ---- Sections and the entries of the shown group ----
  // Keyed on the dragged ids, not on each published drag state, so that the entries (and with
  // them the tiles) stay the same objects while a drag only moves its pointer.
  const draggedKey = dragState === null ? null : dragState.draggingIds.join("\n");
  const itemMap = useMemo(
    () => itemsByKey(draggedKey === null ? (arrangement?.items ?? []) : pullDraggedOutOfFolders(arrangement?.items ?? [], draggedKey.split("\n"))),
    [arrangement, draggedKey],
  );
  const columns = tracker?.columns ?? metrics?.columns ?? 1;
  const activeGroup = groups[page];
  const overSidebar = sidebarHover.active;
  const shownOrder = useMemo(() => {
    if (activeGroup === undefined) return [];
    if (keyboardMove !== null) return keyboardMove.order;
    if (dragState?.context === "outer" && !overSidebar && dragState.scrollGroupOrder) return dragState.scrollGroupOrder;
    return activeGroup.itemIds;
  }, [activeGroup, keyboardMove, dragState, overSidebar]);
  const entries: PackedEntry[] = useMemo(() => {
    const packed = packScrollGroupEntries(shownOrder, itemMap, columns);
    if (keyboardMove?.pinned) {
      return packScrollGroupEntries(shownOrder, itemMap, columns, [{ id: keyboardMove.id, ...keyboardMove.pinned }]);
    }
    return packed;
  }, [shownOrder, itemMap, columns, keyboardMove]);
  const scrollGridSections = useMemo(
    () => groups.map((g, index) => ({ index, groupId: g.id, itemCount: g.itemIds.length, entries: index === page ? entries : [], meta: g })),
    [groups, page, entries],
  );

  // The rendered order of an outer drag, for its commit.
  useLayoutEffect(() => {
    if (dragState?.context === "outer" && activeGroup !== undefined && !overSidebar) {
      renderedPreview.current = { groupId: activeGroup.id, itemIds: entries.map((e) => e.id), draggingIds: [...dragState.draggingIds] };
    }
  });

  // Tiles slide from captured positions after each layout; drops and keyboard drops ripple.
  const lastImpact = useRef<number | null>(null);
  const keyboardImpact = useRef<{ itemId: string; targetId: string } | null>(null);
  const renderedColumns = useRef(columns);
  useLayoutEffect(() => {
    const before = renderedEntries.current;
    // The grid is centred in the column: it moves only when it is laid out on other columns.
    const sameColumns = renderedColumns.current === columns && layoutColumnsOf(before, columns) === layoutColumnsOf(entries, columns);
    renderedEntries.current = entries;
    renderedColumns.current = columns;
    if (!sameColumns) gridRect.current.invalidate();
    const impact = drag.snapshot.dropImpact;
    const near = idsInView() ?? undefined;
    const places = cellPlaces(entries, cellPitch.current.x, cellPitch.current.y, near);
    const ripple = keyboardImpact.current ?? (impact !== null && impact.sequence !== lastImpact.current ? impact : null);
    if (ripple !== null) {
      const flying = ripple === impact ? new Set(drag.snapshot.multiDropFlight?.itemIds) : new Set<string>();
      if (ripple === impact) lastImpact.current = impact.sequence;
      keyboardImpact.current = null;
      reorderMotion.playImpact(tilesNearView(), ripple, itemWidth, itemHeight, GAP, flying, places);
      return;
    }
    const skip = new Set(dragState?.draggingIds ?? []);
    if (keyboardMove) skip.add(keyboardMove.id);
    // With a new column count the grid itself may have moved: the tiles measured before it slide
    // from their rectangles. Otherwise only the tiles near the view whose cell changed (or whose
    // cut-short slide still shows) start one, from the captured cell origins.
    if (!sameColumns) reorderMotion.playSlides(tilesNearView(captured.current), skip, REORDER_ANIMATION_MS);
    else reorderMotion.playCellSlides(places, (id) => tiles.current.get(id) ?? null, skip, REORDER_ANIMATION_MS);
    captured.current = new Set();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entries, drag.snapshot.dropImpact]);

  // ---- Keyboard moves (dnd-kit) ----
  const settleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const settle = () => {
    if (settleTimer.current !== null) clearTimeout(settleTimer.current);
    settleTimer.current = setTimeout(() => setLayoutMoving(false), KEYBOARD_MOVE_SETTLE_MS);
  };
  useEffect(() => () => void (settleTimer.current !== null && clearTimeout(settleTimer.current)), []);
  const onKeyboardOver = (event: DragOverEvent) => {
    const over = event.over?.id;
    setKeyboardMove((move) => {
      if (move === null || typeof over !== "string" || over === move.id) return move;
      const from = move.order.indexOf(move.id);
      const to = move.order.indexOf(over);
      if (from < 0 || to < 0) return move;
      const order = moveBeforeOrAfter(move.order, move.id, over, from < to ? "after" : "before");
      if (order === move.order) return move;
      captureScrollGridItemPositions();
      const placed = packScrollGroupEntries(order, itemMap, columns).find((e) => e.id === move.id);
      return { ...move, order, pinned: placed ? { row: placed.row, col: placed.col } : null };
    });
  };

  // ---- Folders ----
  const openFolder = folders.open;
  const closeFolder = folders.close;
  const onResizeFolder = (id: string, size: FolderSize) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    captureScrollGridItemPositions();
    setArrangement({ ...a, items: a.items.map((i) => (i.kind === "folder" && i.id === id ? { ...i, size } : i)) });
  };
  const onDissolveFolder = (id: string) => {
    const a = stateRef.current.arrangement;
    if (a === null) return;
    const f = a.items.find((i): i is FolderLauncherItem => i.kind === "folder" && i.id === id);
    if (f === undefined) return;
    const key = `folder:${id}`;
    const index = a.items.indexOf(f);
    const items = [...a.items.slice(0, index), ...f.children, ...a.items.slice(index + 1)];
    // The children take the folder's place in its group.
    const groupsNext = a.groups.map((g) => (g.itemIds.includes(key) ? { ...g, itemIds: g.itemIds.flatMap((k) => (k === key ? f.children.map((c) => c.key) : [k])) } : g));
    captureScrollGridItemPositions();
    commitGroups(groupsNext, { ...a, items, dockKeys: filterDockKeys(a.dockKeys, items.map(slotKeyOf)) });
    if (folders.current() === id) closeFolder(false);
  };
  const onRenameFolder = (id: string, name: string) => {
    const a = stateRef.current.arrangement;
    if (a !== null) setArrangement({ ...a, items: renameFolder(a.items, id, name) });
  };
  const launch = (path: string) => void iconStore.launchApp(path).catch(() => {});

  // ---- Rendering ----
  const selectedSet = useMemo(() => new Set(selectedIconKeys), [selectedIconKeys]);
  // Each published drag state makes new sets; the grid below is handed the same ones while
  // their members stay, so a hover change alone does not render it.
  const hiddenTileIds = useSameSet(useHiddenTileIds(drag.snapshot));
  const previewTargets = useSameSet(
    new Set(
      [dragState?.folderPreviewTargetId, drag.snapshot.folderPreviewFreezeTargetId, drag.snapshot.folderCreateTransitionTargetId].filter(
        (k): k is string => typeof k === "string",
      ),
    ),
  );
  const displaySlots = dockDisplayOrder({
    dockKeys: activeDockKeys,
    draggingKeys: dragState?.draggingIds ?? null,
    previewIndex: dragState?.context === "dock" ? dragState.dockPreviewIndex : null,
    workingOrder: dragState?.context === "dock" && activeDockKeys.includes(dragState.draggingId) ? dragState.workingOrder : null,
  });
  const cell: EntryCell = useMemo(
    () => ({
      width: itemWidth,
      height: itemHeight,
      imageSize,
      gap: GAP,
      titleLines: titleLineCount,
      reorderAnimationMs: REORDER_ANIMATION_MS,
      fadeMs: 220,
      motionProfile: "scroll",
    }),
    [itemWidth, itemHeight, imageSize, titleLineCount],
  );
  const sidebarWidth = sidebarCompact ? "4.5rem" : windowWidth <= 900 ? "10.5rem" : "12rem";
  const toggle = (key: string) => iconStore.toggleSelectIcon(key);
  const tileClickCapture = (event: React.MouseEvent) => {
    if (keyboardMove !== null) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    drag.clickCapture(event);
  };
  // The tiles get one stable set of actions that calls this render's handlers, so a memoised
  // tile redraws only when its own entry or state changes (a drag publishes every few frames).
  const latestActions = useLatest<Omit<TileActions, "bindTile">>({
    press: (event, id) => {
      if (keyboardMove === null) drag.pressItem(event, "outer", id, null, { activateOnMove: true });
    },
    clickCapture: tileClickCapture,
    toggle,
    openFolder,
    launch,
    resizeFolder: onResizeFolder,
    dissolveFolder: onDissolveFolder,
  });
  const tileActions = useMemo<TileActions>(
    () => ({
      press: (event, id) => latestActions.current.press(event, id),
      clickCapture: (event) => latestActions.current.clickCapture(event),
      toggle: (key) => latestActions.current.toggle(key),
      openFolder: (id) => latestActions.current.openFolder(id),
      launch: (path) => latestActions.current.launch(path),
      resizeFolder: (id, size) => latestActions.current.resizeFolder(id, size),
      dissolveFolder: (id) => latestActions.current.dissolveFolder(id),
      bindTile: (id, el) => {
        if (el !== null) tiles.current.set(id, el);
        else tiles.current.delete(id);
      },
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const latestEvents = useLatest<GridBodyEvents>({
    keyboardStart: (id) => {
      if (selectionMode || activeGroup === undefined) return;
      setLayoutMoving(true);
      setKeyboardMove({ id, order: [...activeGroup.itemIds], pinned: null });
    },
    keyboardOver: onKeyboardOver,
    keyboardEnd: () => {
      const move = keyboardMove;
      setKeyboardMove(null);
      settle();
      if (move === null || activeGroup === undefined) return;
      captureScrollGridItemPositions();
      keyboardImpact.current = { itemId: move.id, targetId: move.id };
      handleCommitScrollGroupItemOrder(activeGroup.id, move.order);
    },
    keyboardCancel: () => {
      setKeyboardMove(null);
      settle();
    },
    addIcon: () => {
      if (activeGroup !== undefined) onAddIcon?.(activeGroup.id);
    },
  });
  const bodyEvents = useMemo<GridBodyEvents>(
    () => ({
      keyboardStart: (id) => latestEvents.current.keyboardStart(id),
      keyboardOver: (event) => latestEvents.current.keyboardOver(event),
      keyboardEnd: () => latestEvents.current.keyboardEnd(),
      keyboardCancel: () => latestEvents.current.keyboardCancel(),
      addIcon: () => latestEvents.current.addIcon(),
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  return (
    <LayoutGroup id="folder-shell-layout">
      <div
        ref={rootRef}
        data-scroll-grid=""
        data-geometry-key={geometryKey}
        data-current-page={page}
        data-single-item-dragging={dragState !== null && dragState.draggingIds.length === 1 ? "true" : "false"}
        data-drag-context={dragState?.context}
        className={`launchpad-scroll-layout absolute inset-0 grid ${sidebarCompact ? "launchpad-scroll-sidebar-compact" : ""}`}
        style={{ gridTemplateColumns: `${sidebarWidth} minmax(0, 1fr)`, transition: "grid-template-columns 0.22s ease" }}
      >
        <div className="min-h-0 pt-20 pb-6 pl-3">
          <ScrollGroupSidebar
            containerRef={containerRef}
            sidebarCompact={sidebarCompact}
            sections={scrollGridSections}
            currentPage={page}
            dragHoveredGroupId={sidebarHover.groupId}
            onToggleSidebarCompact={onToggleSidebarCompact}
            onActivePageChange={handleScrollGridActivePageChange}
            onAddGroup={handleAddScrollGroup}
            onEditGroup={handleEditScrollGroup}
            onReorderGroup={handleReorderScrollGroup}
            onDeleteGroup={handleDeleteScrollGroup}
          />
        </div>
        <div
          ref={containerRef}
          data-scroll-grid-container=""
          className="relative min-h-0 overflow-y-auto overflow-x-hidden [scrollbar-width:none]"
          style={{
            paddingLeft: SCROLL_PADDING.side,
            paddingRight: SCROLL_PADDING.side,
            paddingTop: SCROLL_PADDING.top,
            paddingBottom: dockEnabled ? SCROLL_PADDING.bottomWithDock : SCROLL_PADDING.bottomWithoutDock,
          }}
        >
          {tracker !== null && activeGroup !== undefined && (
            <ScrollGridBody
              gridRef={gridRef}
              page={page}
              groupId={activeGroup.id}
              entries={entries}
              columns={columns}
              cell={cell}
              itemMap={itemMap}
              hiddenTileIds={hiddenTileIds}
              previewTargets={previewTargets}
              keyboardMove={keyboardMove}
              pointerDragging={dragState !== null}
              selectionMode={selectionMode}
              selectedSet={selectedSet}
              highlighted={highlighted}
              openFolderId={folders.openFolderId}
              sharedFolderId={folders.sharedFolderId}
              addDisabled={addIconDisabled || onAddIcon === undefined}
              layoutMoving={layoutMoving}
              actions={tileActions}
              events={bodyEvents}
            />
          )}
        </div>

        {dockEnabled && arrangement !== null && (
          <div className="scroll-grid-dock pointer-events-none absolute inset-y-0 right-0" style={{ left: sidebarWidth }}>
            <div className="pointer-events-auto">
              <DockBar
                displaySlots={displaySlots}
                itemById={itemMap}
                iconImageSize={imageSize}
                iconTileWidth={itemWidth}
                iconTileHeight={itemHeight}
                selectionMode={selectionMode}
                selectedSet={selectedSet}
                onToggleSelectIcon={toggle}
                {...dockDragProps(drag, surfaces.folders)}
                bindDockContainerRef={surfaces.bindDockContainer}
                onLaunchIcon={launch}
                onOpenFolder={openFolder}
                onRemoveItem={(key) => {
                  const a = stateRef.current.arrangement;
                  if (a !== null) setArrangement({ ...a, dockKeys: a.dockKeys.filter((k) => k !== key) });
                }}
              />
            </div>
          </div>
        )}

        <GridDragLayers
          surfaces={surfaces}
          drag={drag}
          items={arrangement?.items}
          cell={cell}
          folderColumns={folderColumns}
          hiddenTileIds={hiddenTileIds}
          selectionMode={selectionMode}
          selectedSet={selectedSet}
          onRenameFolder={onRenameFolder}
          onLaunch={launch}
          tileElement={(key) => tiles.current.get(key) ?? null}
          itemOf={(key) => itemMap.get(key)}
          compactGhostSize={overSidebar ? compactGhostSize(sidebarCompact) : null}
          contentInsetLeft={sidebarWidth}
          compactGhostOffset={overSidebar ? compactGhostOffset(sidebarCompact) : null}
        />
      </div>
    </LayoutGroup>
  );
}

export default ScrollableIconGrid;
