// The paged grid: icons and folders on pages of a fixed grid, one page at a
// time, with the dock at the bottom. The view owns the paged arrangement: it
// hydrates it from the store (or from memory on a re-fetch), measures the
// grid once per geometry key, lays the slots out on those metrics and writes
// the arrangement back on one chain.
//
// Dragging runs in the drag controller: the view hands it its layout state
// and rectangles, shows the drag's working order and writes what it commits.

import { memo, startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { PAGED_DRAG_CONFIG } from "../drag/dragConfig";
import type { DragController, DragHost, DragSnapshot } from "../drag/dragController";
import { useDragController } from "../drag/useDragController";
import { dockDragProps, onlyOuterDropTargetMoved, prefersReducedMotion, useHiddenTileIds, useWindowWidth } from "../drag/dragViewState";
import { GridDragLayers, useGridDragSurfaces } from "../gridDragSurfaces";
import { ICON_SIZE_METRICS, iconStore, useIconStore } from "../iconStore";
import type { ScrollGroup } from "../../layout/layoutPayload";
import {
  buildCoordinates,
  canPlaceAt,
  compactEmptyPages,
  dockDisplayOrder,
  filterDockKeys,
  itemSpan,
  itemsByKey,
  packSlots,
  pageEntries,
  relayoutSlots,
  sameSlots,
  slotKeyOf,
  spanCells,
  buildOccupancy,
  canOccupy,
} from "../../layout/slots";
import type { IconListItem, ItemCoordinates, LauncherItem, Slots } from "../../layout/types";
import { DockBar } from "./DockBar";
import { LayoutGroup } from "motion/react";
import { EdgeGlow } from "../drag/dropVisuals";
import { folderPanelColumns } from "../drag/folderGeometry";
import { dissolveFolder, pullDraggedOutOfFolders, renameFolder, resizeFolderOnPages } from "../drag/folderPolicy";
import { PreviewOrderCache, drawsSameTiles, previewFootprintOf } from "./dragPreview";
import { ReorderMotion } from "../drag/reorderAnimations";
import type { FolderSize } from "../../layout/types";
import {
  GRID_GAP,
  GRID_PADDING,
  WheelPager,
  buildGeometryKey,
  measureGrid,
  isDegenerateGrid,
  minimumPageDims,
  resolveMetrics,
  type FrozenMetrics,
} from "./gridKit";
import type { EntryCell } from "./LauncherEntryBody";
import type { DropTargetSource, TileHandlers } from "./PagedTileLayer";
import { markGlassWhileDragging } from "./dragGlassMark";
import { HIDDEN_PAGE_HOLD_MS, KeptPageBox, keptPagesAround } from "./GridPageBox";
import { LivePageDots, SideArrow } from "./PageControls";
import { useSteadySet } from "./useSteadySet";
import { PageSlide } from "./pageSlide";
import { takePagedLayoutAhead } from "./layoutAhead";
import { useEdgeAheadPage } from "./edgeAhead";
import { cellPlaces } from "../scroll/scrollGeometry";
import { useImportPlacement, type ImportPlacementRequest } from "../shared/useImportPlacement";
import { shownPayload, useLayoutHydration, useLayoutSync, useLayoutWrite, type PageDims, type ShownArrangement } from "../shared/useLayoutSync";
import { useOuterItems, viewDragHostBasics } from "../shared/viewDragHost";

export interface IconGridProps {
  icons: IconListItem[];
  layoutResetToken: number;
  importPlacementRequest: ImportPlacementRequest | null;
  /** Called before the shown order changes during a drag, to capture tile positions. */
  onBeforeOuterPreviewChange?: () => void;
  /**
   * The launchpad part is narrower for a while (the assistant's pane beside it): the pages are
   * laid out on the room measured now, whatever metrics the geometry keeps, and nothing is
   * written. When it ends, the stored layout is read and shown again.
   */
  transientFit?: boolean;
}

type Arrangement = ShownArrangement;
type Tracker = PageDims;

/**
 * The switch-off step: the dock's items, in dock order, move onto a new
 * last page, each at the first anchor at or after the cell following the
 * previous one where its span fits.
 */
export function moveDockToLastPage(slots: Slots, items: readonly LauncherItem[], dockKeys: readonly string[], pageSize: number, columns: number): Slots {
  const byKey = itemsByKey(items);
  const out: Slots = [...slots];
  while (out.length % pageSize !== 0) out.push(null);
  const start = out.length;
  for (let i = 0; i < pageSize; i += 1) out.push(null);
  const { occupancy } = buildOccupancy(out, items, columns, pageSize);
  let cursor = start;
  for (const key of dockKeys) {
    const item = byKey.get(key);
    if (item === undefined) continue;
    const span = itemSpan(item);
    for (let i = cursor; i < start + pageSize; i += 1) {
      if (out[i] === null && canOccupy(occupancy, i, span, columns, pageSize)) {
        out[i] = key;
        for (const cell of spanCells(i, span, columns, pageSize) ?? [i]) occupancy[cell] = key;
        cursor = i + 1;
        break;
      }
    }
  }
  return out;
}

/** Places imported keys on the current page, displacing its last icons onto the next page. */
export function placeImported(
  slots: Slots,
  items: readonly LauncherItem[],
  keys: readonly string[],
  page: number,
  pageSize: number,
  columns: number,
): Slots {
  const imported = new Set(keys);
  let base: Slots = slots.map((key) => (key !== null && imported.has(key) ? null : key));
  const byKey = itemsByKey(items);
  const start = page * pageSize;
  const preferred = new Map<string, number>();
  const displaced: string[] = [];
  const claimed = new Set<number>();
  const working: Slots = [...base];
  for (const key of keys) {
    const item = byKey.get(key);
    if (item === undefined) continue;
    const span = itemSpan(item);
    let anchor: number | undefined;
    for (let i = start; i < start + pageSize; i += 1) {
      if (canPlaceAt(working, items, i, span, columns, pageSize)) {
        anchor = i;
        break;
      }
    }
    if (anchor === undefined && span.cols === 1 && span.rows === 1) {
      for (let i = start + pageSize - 1; i >= start; i -= 1) {
        if (claimed.has(i)) continue;
        const standing = working[i];
        if (typeof standing === "string" && itemSpan(byKey.get(standing)).cols === 1 && itemSpan(byKey.get(standing)).rows === 1) {
          displaced.push(standing);
          anchor = i;
          break;
        }
      }
    }
    if (anchor === undefined) continue;
    claimed.add(anchor);
    while (working.length <= anchor) working.push(null);
    working[anchor] = key;
    preferred.set(key, anchor);
  }
  const nextStart = (page + 1) * pageSize;
  const emptyNext = Array.from({ length: pageSize }, (_, i) => base[nextStart + i] ?? null).filter((v) => v === null).length;
  if (displaced.length > emptyNext) {
    base = [...base.slice(0, nextStart), ...new Array<string | null>(pageSize).fill(null), ...base.slice(nextStart)];
    while (base.length < nextStart + pageSize) base.push(null);
  }
  for (const key of displaced) base = base.map((k) => (k === key ? null : k));
  const origins = new Map(displaced.map((key) => [key, nextStart]));
  return compactEmptyPages(
    packSlots(base, items, pageSize, columns, {
      preferredAnchorById: preferred,
      fallbackOriginAnchorById: origins,
      spillStrategy: "row-major-forward",
    }),
    pageSize,
  );
}

/** The items in the order the slots show them (first cell first), those in no cell last. */
function inReadingOrder(slots: Slots, items: readonly LauncherItem[]): LauncherItem[] {
  const first = new Map<string, number>();
  slots.forEach((key, index) => {
    if (key !== null && !first.has(key)) first.set(key, index);
  });
  const at = (item: LauncherItem) => first.get(slotKeyOf(item)) ?? Number.MAX_SAFE_INTEGER;
  return [...items].sort((a, b) => at(a) - at(b));
}

export function IconGrid({ icons, layoutResetToken, importPlacementRequest, transientFit = false }: IconGridProps) {
  const { iconSize, windowMode, dockEnabled, selectionMode, selectedIconKeys, titleLineCount } = useIconStore((s) => ({
    titleLineCount: s.titleLineCount,
    iconSize: s.iconSize,
    windowMode: s.windowMode,
    dockEnabled: s.dockEnabled,
    selectionMode: s.selectionMode,
    selectedIconKeys: s.selectedIconKeys,
  }));
  const metrics = ICON_SIZE_METRICS[iconSize];
  const geometryKey = buildGeometryKey(windowMode, iconSize, dockEnabled);

  const [arrangement, setArrangement] = useState<Arrangement | null>(null);
  const [grid, setGrid] = useState<{ columns: number; rows: number } | null>(null);
  const [tracker, setTracker] = useState<Tracker | null>(null);
  const [currentPage, setCurrentPage] = useState(0);
  // The old page while a turn slides its box out.
  const [leavingPage, setLeavingPage] = useState<number | null>(null);

  const container = useRef<HTMLDivElement>(null);
  // The shown page's box.
  const gridBox = useRef<HTMLDivElement | null>(null);
  // Every drawn page's box, shown or kept, by page.
  const pageBoxes = useRef(new Map<number, HTMLDivElement>());
  const frozen = useRef<FrozenMetrics | null>(null);
  const persisted = useRef<{ pageSize: number; columns: number; coordinates?: ItemCoordinates[] } | null>(null);
  const firstLayoutAfterHydration = useRef(true);
  const loadedGeometryKey = useRef<string | undefined>(undefined);
  const scrollGroups = useRef<ScrollGroup[] | undefined>(undefined);
  // Set when a transient fit ends, until the stored layout has been hydrated again.
  const leavingTransient = useRef(false);
  const wasTransient = useRef(transientFit);
  const [storedReload, setStoredReload] = useState(0);
  const stateRef = useRef({ arrangement, tracker, currentPage });
  stateRef.current = { arrangement, tracker, currentPage };
  // The drag measures the grid's frame, which a page slide does not move (the grid box does).
  const gridFrame = useRef<HTMLDivElement>(null);
  const surfaces = useGridDragSurfaces(container, gridFrame);
  const folders = surfaces.folders;
  const windowWidth = useWindowWidth();
  const folderMetrics = { columns: folderPanelColumns(metrics.columnWidth, windowWidth) };
  const switchPageRef = useRef<(page: number) => void>(() => {});
  // A failed read shows a fresh packing, writes nothing and reads again later.
  const sync = useLayoutSync();
  const { laidOut, setLaidOut, hydrationCount, hydratedToken } = sync;

  const host: DragHost = {
    ...viewDragHostBasics({
      arrangement: () => stateRef.current.arrangement,
      dims: () => stateRef.current.tracker,
      cell: { itemWidth: metrics.columnWidth, itemHeight: metrics.tileHeight, imageSize: metrics.imageSize, folderColumns: folderMetrics.columns },
      folders,
      beforeOuterPreviewChange: () => captureTilePositions.current(),
    }),
    setLayout: (layout) => {
      const next: Arrangement = { items: layout.items, slots: layout.outerSlots, dockKeys: layout.dockKeys };
      stateRef.current = { ...stateRef.current, arrangement: next };
      setArrangement(next);
    },
    getCurrentPage: () => stateRef.current.currentPage,
    setCurrentPage: (next) => switchPageRef.current(next),
  };
  const [reorderMotion] = useState(() => new ReorderMotion(prefersReducedMotion));
  const tileElements = () =>
    new Map(
      [...(gridBox.current?.querySelectorAll<HTMLElement>("[data-grid-entry]") ?? [])].map((el) => [el.getAttribute("data-grid-entry")!, el]),
    );
  // Tiles stand in fixed cells: the slides are worked out from the cells shown before and after
  // a change, so that neither the capture nor the slides read the page's layout.
  const shownPlaces = useRef<ReadonlyMap<string, { x: number; y: number }>>(new Map());
  const captureTilePositions = useRef<() => void>(() => reorderMotion.captureCells(shownPlaces.current));
  // A drag publishes each cell the pointer enters, and each icon or folder it would join. Where
  // that moves only the preview's footprint or that target (the pages drawn keep their tiles
  // where they are), the grid keeps the snapshot it drew: only the footprint box and the tiles
  // that gain or lose the target render.
  const drawnOrder = useRef<{ order: Slots; slots: Slots; items: readonly LauncherItem[]; pageSize: number; columns: number; pages: number[] } | null>(
    null,
  );
  const [previewOrders] = useState(() => new PreviewOrderCache());
  const keepsDrawn = (drawn: DragSnapshot, next: DragSnapshot): boolean => {
    const last = drawnOrder.current;
    // The edge glows and the page built ahead follow the edge band themselves.
    const seen = next.edgeDirection === drawn.edgeDirection ? next : { ...next, edgeDirection: drawn.edgeDirection };
    if (last === null || next.drag === null || !onlyOuterDropTargetMoved(drawn, seen)) return false;
    const order = previewOrders.order(next.drag, last.slots, last.items, last.pageSize, last.columns);
    return drawsSameTiles(order, last.order, last.pages, last.pageSize);
  };
  const drag = useDragController(PAGED_DRAG_CONFIG, host, surfaces.geometry, () => container.current, keepsDrawn);
  const dragState = drag.snapshot.drag;
  const dragging = dragState !== null;

  const activeDockKeys = useMemo(() => (dockEnabled ? (arrangement?.dockKeys ?? []) : []), [dockEnabled, arrangement]);
  const { outerItems, outerIds, spanSignature } = useOuterItems(arrangement, activeDockKeys);

  // ---- Measuring: once per animation frame, metrics frozen per geometry key ----
  const measure = useCallback(() => {
    const el = container.current;
    if (el === null) return;
    const measured = measureGrid(el.clientWidth, el.clientHeight, metrics, dockEnabled, outerItems);
    const resolved = transientFit
      ? { metrics: isDegenerateGrid(measured.columns, measured.rows) ? null : measured, frozen: frozen.current }
      : resolveMetrics(frozen.current, geometryKey, measured);
    frozen.current = resolved.frozen;
    if (resolved.metrics !== null) {
      setGrid((current) =>
        current !== null && current.columns === resolved.metrics!.columns && current.rows === resolved.metrics!.rows
          ? current
          : resolved.metrics,
      );
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [metrics, dockEnabled, geometryKey, spanSignature, hydrationCount, transientFit]);

  useLayoutEffect(() => {
    measure();
    let pending: number | null = null;
    const schedule = () => {
      if (pending === null) pending = requestAnimationFrame(() => ((pending = null), measure()));
    };
    const observer = new ResizeObserver(schedule);
    if (container.current) observer.observe(container.current);
    window.addEventListener("resize", schedule);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", schedule);
      if (pending !== null) cancelAnimationFrame(pending);
    };
  }, [measure]);

  // ---- A transient fit ends: what it showed was never written, so the store's layout returns ----
  useEffect(() => {
    if (wasTransient.current && !transientFit) {
      leavingTransient.current = true;
      setStoredReload((n) => n + 1);
    }
    wasTransient.current = transientFit;
  }, [transientFit]);

  // ---- Hydration: from memory on a re-fetch, from the store after a reset ----
  useLayoutHydration(sync, {
    scope: "paged",
    icons,
    layoutResetToken,
    reloadKey: storedReload,
    mustRead: () => leavingTransient.current,
    readAhead: takePagedLayoutAhead,
    shownLayout: () => {
      const { arrangement: current, tracker: dims } = stateRef.current;
      return current && shownPayload(current, dims, loadedGeometryKey.current, { coordinates: true });
    },
    onSourceChanged: (ids) => drag.controller.onLayoutSourceChanged(ids),
    apply: ({ source, items, slots, dockKeys, stored }) => {
      const pageSize = stored?.pageSize;
      const columns = stored?.columns;
      const hasMetrics = typeof pageSize === "number" && typeof columns === "number" && pageSize > 1 && columns > 1;
      persisted.current = hasMetrics ? { pageSize, columns, coordinates: stored?.coordinates } : null;
      scrollGroups.current = stored?.scrollGroups;
      if (source === "persisted") {
        loadedGeometryKey.current = stored?.geometryKey;
        const state = iconStore.getState();
        const key = buildGeometryKey(state.windowMode, state.iconSize, state.dockEnabled);
        frozen.current =
          hasMetrics && stored?.geometryKey === key ? { key, columns, rows: Math.round(pageSize / columns) } : null;
        firstLayoutAfterHydration.current = true;
      } else {
        firstLayoutAfterHydration.current = false;
      }
      setArrangement({ items, slots, dockKeys });
      leavingTransient.current = false;
    },
  });

  // ---- Laying the slots out on the measured metrics ----
  useEffect(() => {
    if (arrangement === null || grid === null || hydratedToken.current === null) return;
    // A hydration may have frozen the stored metrics after the last measurement:
    // they win over it, or a stale measurement would be laid out and written.
    const fresh = !transientFit && frozen.current !== null && frozen.current.key === geometryKey ? frozen.current : grid;
    const dims = minimumPageDims(outerItems, fresh.columns, fresh.columns * fresh.rows);
    const previous = tracker;
    let slots: Slots;
    if (transientFit) {
      // Nothing of a transient fit is kept, so it keeps the order the icons are read in, not their cells.
      slots = packSlots([], inReadingOrder(arrangement.slots, outerItems), dims.pageSize, dims.columns);
    } else if (previous !== null && !firstLayoutAfterHydration.current) {
      slots = relayoutSlots(
        arrangement.slots,
        outerItems,
        previous.pageSize,
        dims.pageSize,
        previous.columns,
        dims.columns,
        buildCoordinates(arrangement.slots, outerItems, previous.pageSize, previous.columns),
      );
    } else if (firstLayoutAfterHydration.current && persisted.current !== null) {
      const p = persisted.current;
      slots = relayoutSlots(arrangement.slots, outerItems, p.pageSize, dims.pageSize, p.columns, dims.columns, p.coordinates);
    } else {
      slots = packSlots(arrangement.slots, outerItems, dims.pageSize, dims.columns);
    }
    firstLayoutAfterHydration.current = false;
    const stillInDock = new Set(arrangement.dockKeys);
    const gridItems = outerItems.filter((item) => !stillInDock.has(slotKeyOf(item)));
    slots = packSlots(slots, gridItems, dims.pageSize, dims.columns);
    let dockKeys = arrangement.dockKeys;
    if (!dockEnabled && dockKeys.length > 0) {
      const known = filterDockKeys(dockKeys, arrangement.items.map(slotKeyOf));
      slots = moveDockToLastPage(slots, arrangement.items, known, dims.pageSize, dims.columns);
      dockKeys = [];
      slots = packSlots(slots, outerItems, dims.pageSize, dims.columns);
    }
    slots = compactEmptyPages(slots, dims.pageSize);
    if (previous === null || previous.pageSize !== dims.pageSize || previous.columns !== dims.columns) setTracker(dims);
    if (!sameSlots(slots, arrangement.slots) || dockKeys !== arrangement.dockKeys) {
      setArrangement({ ...arrangement, slots, dockKeys });
    }
    setLaidOut(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [grid, dockEnabled, hydrationCount, outerIds, tracker?.pageSize, tracker?.columns, transientFit]);

  // ---- Writing, chained so that writes reach the store in order ----
  useLayoutWrite(sync, {
    scope: "paged",
    arrangement,
    dims: tracker,
    geometryKey,
    paused: transientFit,
    target: (_current, dims) =>
      dims.pageSize <= 1 || leavingTransient.current ? null : { geometryKey: frozen.current?.key ?? geometryKey, scrollGroups: scrollGroups.current },
  });

  // ---- Placing imported icons on the current page ----
  const highlighted = useImportPlacement(importPlacementRequest, laidOut, tracker, (request) => {
    if (arrangement === null || tracker === null) return null;
    const outer = new Set(outerItems.map(slotKeyOf));
    const keys = request.iconKeys.filter((key) => outer.has(key));
    if (keys.length === 0) return keys;
    const page = Math.max(0, currentPage);
    const slots = placeImported(arrangement.slots, outerItems, keys, page, tracker.pageSize, tracker.columns);
    setArrangement({ ...arrangement, slots });
    const onPage = keys.some((key) => {
      const index = slots.indexOf(key);
      return index >= page * tracker.pageSize && index < (page + 1) * tracker.pageSize;
    });
    if (!onPage) {
      const first = slots.indexOf(keys[0]!);
      if (first >= 0) switchPage(Math.floor(first / tracker.pageSize));
    }
    return keys;
  });

  // ---- Pages ----
  const pageSize = tracker?.pageSize ?? 1;
  const slotsNow = arrangement?.slots ?? [];
  // While a drag carries icons out of folders, the folders are drawn without them.
  const shownItems = useMemo(
    () => (dragState === null ? (arrangement?.items ?? []) : pullDraggedOutOfFolders(arrangement?.items ?? [], dragState.draggingIds)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [arrangement, dragState?.draggingIds],
  );
  const shownOuterItems = useMemo(() => {
    const dock = new Set(activeDockKeys);
    return shownItems.filter((item) => !dock.has(slotKeyOf(item)));
  }, [shownItems, activeDockKeys]);
  const shownColumns = tracker?.columns ?? grid?.columns ?? 1;
  // The preview places the drop over every item, so it is worked out again only when one of
  // its inputs changed: a drag publishes for hover changes too, and the pointer moves on.
  const previewCache = useRef<{ inputs: unknown[]; order: Slots } | null>(null);
  const shownOrder = useMemo(() => {
    if (dragState?.context === "outer") {
      const inputs = [
        dragState.workingOrder,
        dragState.previewSlotIndex,
        dragState.folderPreviewTargetId,
        dragState.draggingIds,
        dragState.draggingId,
        dragState.draggingItem,
        dragState.sourceSlotIndex,
        dragState.sourceFolderId,
        slotsNow,
        shownOuterItems,
        pageSize,
        shownColumns,
      ];
      const cached = previewCache.current;
      if (cached !== null && cached.inputs.every((value, i) => value === inputs[i])) return cached.order;
      const order = previewOrders.order(dragState, slotsNow, shownOuterItems, pageSize, shownColumns);
      previewCache.current = { inputs, order };
      return order;
    }
    previewCache.current = null;
    if (dragState !== null && dragState.context === "dock") {
      const dragged = new Set(dragState.draggingIds);
      return slotsNow.map((key) => (key !== null && dragged.has(key) ? null : key));
    }
    return drag.snapshot.frozenOuterOrder ?? slotsNow;
  }, [dragState, slotsNow, drag.snapshot.frozenOuterOrder, shownOuterItems, pageSize, shownColumns]);
  const pages = pageCountOf(shownOrder, pageSize);
  // The page count of the drag's latest snapshot, which the grid may not have drawn: pages
  // coming and going beyond the ones drawn change only the dots and the page count.
  const livePageCount = useRef<(snapshot: DragSnapshot) => number>(() => 1);
  livePageCount.current = (snapshot) => {
    const last = drawnOrder.current;
    const next = snapshot.drag;
    if (snapshot === drag.snapshot || last === null || next === null || next.context !== "outer") return pages;
    return pageCountOf(previewOrders.order(next, last.slots, last.items, last.pageSize, last.columns), last.pageSize);
  };
  const readLivePageCount = useCallback((snapshot: DragSnapshot) => livePageCount.current(snapshot), []);
  const page = Math.min(currentPage, pages - 1);
  useEffect(() => {
    if (currentPage > pages - 1) setCurrentPage(pages - 1);
  }, [currentPage, pages]);

  // One ref callback per page, of a fixed identity, so that a box is not unregistered and
  // registered again at each render.
  const boxRefs = useRef(new Map<number, (el: HTMLDivElement | null) => void>());
  const boxRefOf = (p: number) => {
    let ref = boxRefs.current.get(p);
    if (ref === undefined) {
      ref = (el) => {
        if (el !== null) pageBoxes.current.set(p, el);
        else pageBoxes.current.delete(p);
      };
      boxRefs.current.set(p, ref);
    }
    return ref;
  };
  useLayoutEffect(() => {
    gridBox.current = pageBoxes.current.get(page) ?? null;
  });
  const [pageSlide] = useState(() => new PageSlide());
  const shownGridWidth = useRef(0);
  const endSlide = useCallback(() => setLeavingPage(null), []);
  const switchPage = useCallback(
    (next: number) => {
      const from = stateRef.current.currentPage;
      if (next === from) return;
      // The old page's own box slides out; it stays drawn until the slide is over. The width
      // is the one the grid was drawn with: reading a box's own would lay the page out here.
      pageSlide.turn(pageBoxes.current.get(from) ?? null, shownGridWidth.current, next > from ? -1 : 1, endSlide);
      stateRef.current = { ...stateRef.current, currentPage: next };
      setLeavingPage(from);
      // A page built ahead is only shown: it slides in with the frame the turn starts. Any
      // other is rendered as a transition, in slices between the slide's frames, and joins
      // the slide once drawn. Not during a drag: each published drag change would restart the
      // transition's render, the turn would wait for seconds, and the edge band would turn
      // further meanwhile.
      const built = pageBoxes.current.get(next)?.hasAttribute("data-page-built") === true;
      if (built || drag.controller.state !== null) setCurrentPage(next);
      else startTransition(() => setCurrentPage(next));
    },
    [],
  );
  switchPageRef.current = switchPage;
  // The shown page's box joins a running slide as soon as it is drawn; the slides of earlier
  // turns end once their boxes are hidden again.
  useLayoutEffect(() => {
    const box = pageBoxes.current.get(page);
    if (box !== undefined) pageSlide.enter(box);
  }, [page]);
  useLayoutEffect(() => pageSlide.settle(), [page, leavingPage]);
  useEffect(() => () => pageSlide.dispose(), []);

  const [pager] = useState(() => new WheelPager());
  const root = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const surface = dragging ? root.current?.closest(".launchpad-surface") : null;
    if (!surface) return;
    return markGlassWhileDragging(surface, document.documentElement.dataset.drawing === "software");
  }, [dragging]);
  useEffect(() => {
    const el = root.current;
    if (el === null) return;
    const onWheel = (event: WheelEvent) => {
      if (pages <= 1) return;
      if (event.target instanceof Element && event.target.closest("[data-dock]")) return;
      const running = drag.controller.state;
      if (running !== null && running.context !== "outer") return;
      if (folders.current() !== null && running === null) return;
      const delta = Math.abs(event.deltaY) >= Math.abs(event.deltaX) ? event.deltaY : event.deltaX;
      if (Math.abs(delta) < 0.1) return;
      event.preventDefault();
      const step = pager.feed(event.deltaX, event.deltaY, event.timeStamp);
      if (step === 0) return;
      switchPage(Math.min(pages - 1, Math.max(0, stateRef.current.currentPage + step)));
      drag.controller.clearOuterDragInteractionForPageSwitch();
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [pages, switchPage]);

  // ---- Folders ----
  const openFolder = folders.open;
  const closeFolder = folders.close;
  const updateArrangement = (change: (current: Arrangement) => Arrangement | null) => {
    const current = stateRef.current.arrangement;
    if (current === null) return;
    const next = change(current);
    if (next === null) return;
    stateRef.current = { ...stateRef.current, arrangement: next };
    setArrangement(next);
  };
  const onResizeFolder = (id: string, size: FolderSize) =>
    updateArrangement((current) => {
      const dims = stateRef.current.tracker;
      if (dims === null) return null;
      const dock = new Set(current.dockKeys);
      const outer = current.items.filter((item) => !dock.has(slotKeyOf(item)));
      const result = resizeFolderOnPages(current.slots, outer, id, size, dims);
      if (result === null) {
        // A folder in the dock has no cells to rearrange; only its size changes.
        const inDock = current.items.some((i) => i.kind === "folder" && i.id === id && i.size !== size);
        return inDock ? { ...current, items: current.items.map((i) => (i.kind === "folder" && i.id === id ? { ...i, size } : i)) } : null;
      }
      const resized = new Map(result.items.map((item) => [slotKeyOf(item), item]));
      // The slots now stand on the new dimensions: the tracker follows, so the next layout starts there.
      if (result.dims.columns !== dims.columns || result.dims.pageSize !== dims.pageSize) {
        stateRef.current = { ...stateRef.current, tracker: result.dims };
        setTracker(result.dims);
      }
      return { ...current, items: current.items.map((item) => resized.get(slotKeyOf(item)) ?? item), slots: result.slots };
    });
  const onDissolveFolder = (id: string) => {
    const dims = stateRef.current.tracker;
    if (dims === null) return;
    updateArrangement((current) => {
      const out = dissolveFolder({ items: current.items, outerSlots: current.slots, dockKeys: current.dockKeys }, id, dims);
      return out && { items: out.items, slots: out.outerSlots, dockKeys: out.dockKeys };
    });
    if (folders.current() === id) closeFolder(false);
  };
  const onRenameFolder = (id: string, name: string) =>
    updateArrangement((current) => ({ ...current, items: renameFolder(current.items, id, name) }));
  const launch = (path: string) => void iconStore.launchApp(path).catch(() => {});

  // ---- Rendering ----
  const columns = tracker?.columns ?? grid?.columns ?? 1;
  const rows = Math.ceil(pageSize / columns);
  const hasPage = arrangement !== null && tracker !== null;
  // Only a new shown order or page changes the entries: a publish for the hovered cell alone
  // (which moves the footprint) hands the tile layer the same list.
  const entries = useMemo(
    () => (hasPage ? pageEntries(shownOrder, shownOuterItems, page, pageSize, columns) : []),
    [hasPage, shownOrder, shownOuterItems, page, pageSize, columns],
  );
  // Each tile's cell origin in the grid box.
  const places = useMemo(
    () => cellPlaces(entries, metrics.columnWidth + GRID_GAP, metrics.tileHeight + GRID_GAP),
    [entries, metrics],
  );
  // Tiles slide to their new cells after each published change; a drop ripples instead.
  const lastImpact = useRef<number | null>(null);
  useLayoutEffect(() => {
    const impact = drag.snapshot.dropImpact;
    if (impact !== null && impact.sequence !== lastImpact.current) {
      lastImpact.current = impact.sequence;
      reorderMotion.playImpact(tileElements(), impact, metrics.columnWidth, metrics.tileHeight, GRID_GAP, new Set(drag.snapshot.multiDropFlight?.itemIds), places);
      return;
    }
    // One query for the page's tiles, made when the first tile has moved, rather than one per tile.
    let tiles: ReadonlyMap<string, HTMLElement> | null = null;
    const tileOf = (key: string) => (tiles ??= tileElements()).get(key) ?? null;
    reorderMotion.playCellSlides(places, tileOf, new Set(dragState?.draggingIds ?? []), PAGED_DRAG_CONFIG.reorderAnimationMs);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shownOrder, drag.snapshot.dropImpact]);

  useLayoutEffect(() => {
    shownPlaces.current = places;
  }, [places]);

  useLayoutEffect(() => {
    // The pages drawn from the shown order: the kept boxes that follow it (during a drag, the
    // shown page and the one a turn is pending to).
    const drawnPages = (keptPages.length === 0 ? [page] : keptPages).filter((p) => p === page || !dragging || p === pending);
    drawnOrder.current = { order: shownOrder, slots: slotsNow, items: shownOuterItems, pageSize, columns: shownColumns, pages: drawnPages };
  });
  const hiddenTileIds = useSteadySet(useHiddenTileIds(drag.snapshot));
  // Read by scripts/bench-grid: the first frame that shows tiles.
  const painted = useRef(false);
  useEffect(() => {
    if (painted.current || entries.length === 0) return;
    painted.current = true;
    requestAnimationFrame(() => performance.mark?.("launchpad:page-painted"));
  }, [entries.length]);
  const selectedSet = useMemo(() => new Set(selectedIconKeys), [selectedIconKeys]);
  const itemById = useMemo(() => itemsByKey(shownItems), [shownItems]);
  const displaySlots = dockDisplayOrder({
    dockKeys: activeDockKeys,
    draggingKeys: dragState?.draggingIds ?? null,
    previewIndex: dragState?.context === "dock" ? dragState.dockPreviewIndex : null,
    workingOrder:
      dragState?.context === "dock" && activeDockKeys.includes(dragState.draggingId) ? dragState.workingOrder : null,
  });
  const idsOf = (...ids: Array<string | null | undefined>) => new Set(ids.filter((k): k is string => typeof k === "string"));
  // The drag's own drop target reaches the tiles through `dropTarget`.
  const iconPreviewIds = useSteadySet(idsOf(drag.snapshot.folderPreviewFreezeTargetId));
  const folderPreviewIds = useSteadySet(idsOf(drag.snapshot.folderCreateTransitionTargetId));
  const controller = drag.controller;
  const dropTarget: DropTargetSource = useMemo(
    () => ({ subscribe: controller.subscribe, current: () => controller.getSnapshot().drag?.folderPreviewTargetId ?? null }),
    [controller],
  );
  const cell: EntryCell = useMemo(
    () => ({
      width: metrics.columnWidth,
      height: metrics.tileHeight,
      imageSize: metrics.imageSize,
      gap: GRID_GAP,
      titleLines: titleLineCount,
      reorderAnimationMs: PAGED_DRAG_CONFIG.reorderAnimationMs,
      fadeMs: 150,
    }),
    [metrics, titleLineCount],
  );
  const gridStyle = useMemo(
    () => ({ gridTemplateColumns: `repeat(${columns}, ${metrics.columnWidth}px)`, gridTemplateRows: `repeat(${rows}, ${metrics.tileHeight}px)`, gap: GRID_GAP }),
    [columns, rows, metrics],
  );
  // Every kept box is a layer of its own, the shown one too, before any turn: a turn then only
  // moves and fades layers that are rastered already, where the old page's box would otherwise
  // be painted into a layer of its own and rastered in the turn's first frames. The shown page's
  // text gains nothing by staying off one: the grid's root is itself a transparent layer over
  // the wallpaper's, so that text is never drawn on an opaque page.
  // The pages beside the shown one are kept drawn, hidden, so that a turn to them only shows
  // their box. They are built while nothing moves; during a drag only the page the drag held in
  // an edge band for a while is (one added beyond the last page is drawn empty).
  const aheadPage = useEdgeAheadPage(drag.controller, page, pages, HIDDEN_PAGE_HOLD_MS);
  const pending = dragging ? aheadPage : null;
  // While a turn slides, the boxes drawn are the ones kept before it and the new page's: the
  // new page's other neighbour is only built once the slide is over, and creating and laying out
  // its empty box in the turn's own frame would cost that frame a few milliseconds.
  const turning = leavingPage !== null && leavingPage >= 0;
  const keptBeforeTurn = turning ? keptPagesAround(leavingPage, pages, null, null) : [];
  const keptPages = !hasPage
    ? []
    : keptPagesAround(page, pages, pending, turning ? leavingPage : null).filter((p) => !turning || p === page || p === pending || keptBeforeTurn.includes(p));
  const gridWidth = columns * metrics.columnWidth + (columns - 1) * GRID_GAP;
  shownGridWidth.current = gridWidth;
  const gridHeight = rows * metrics.tileHeight + (rows - 1) * GRID_GAP;
  // While a drag runs, the view's container holds the pointer and the tiles take no pointer
  // events: the browser still hit-tests every move for the hover state, and over the pages'
  // tiles that costs each move more than the drag's own work.
  const gridFrameStyle = { width: gridWidth, height: gridHeight, pointerEvents: dragging ? ("none" as const) : undefined };
  const bottom = dockEnabled ? GRID_PADDING.bottomWithDock : GRID_PADDING.bottomWithoutDock;
  const toggle = (key: string) => iconStore.toggleSelectIcon(key);
  // The entries get handlers of a fixed identity that call the latest ones, so that an entry
  // whose item did not change skips its render.
  const latestHandlers = useRef({ openFolder, launch, onResizeFolder, onDissolveFolder, drag });
  latestHandlers.current = { openFolder, launch, onResizeFolder, onDissolveFolder, drag };
  const tileHandlers: TileHandlers = useMemo(
    () => ({
      onPress: (e: React.PointerEvent, id: string) => latestHandlers.current.drag.pressItem(e, "outer", id),
      onClickCapture: (e: React.MouseEvent) => latestHandlers.current.drag.clickCapture(e),
      onToggleSelect: (key: string) => iconStore.toggleSelectIcon(key),
      onOpenFolder: (id: string) => latestHandlers.current.openFolder(id),
      onLaunchIcon: (path: string) => latestHandlers.current.launch(path),
      onResizeFolder: (id: string, size: FolderSize) => latestHandlers.current.onResizeFolder(id, size),
      onDissolveFolder: (id: string) => latestHandlers.current.onDissolveFolder(id),
    }),
    [],
  );

  const tileProps = {
    cell,
    keepOrder: dragState !== null,
    selectionMode,
    selectedSet,
    highlighted,
    hiddenIds: hiddenTileIds,
    iconPreviewIds,
    folderPreviewIds,
    dropTarget,
    openFolderId: folders.openFolderId,
    sharedFolderId: folders.sharedFolderId,
    handlers: tileHandlers,
  };
  const footprintBox = tracker !== null && (
    <PreviewFootprintBox controller={drag.controller} items={shownOuterItems} page={page} pageSize={pageSize} columns={columns} />
  );

  return (
    <LayoutGroup id="folder-shell-layout">
    <div
      ref={root}
      data-paged-grid=""
      data-geometry-key={geometryKey}
      // data-page-count is written by LivePageDots, which follows the drag's snapshots.
      data-current-page={page}
      // Read by scripts/bench-grid: a turn's slide runs.
      data-page-sliding={leavingPage !== null ? "" : undefined}
      data-drag-config={JSON.stringify(PAGED_DRAG_CONFIG)}
      data-single-item-dragging={dragState !== null && dragState.draggingIds.length === 1 ? "true" : undefined}
      data-drag-context={dragState?.context}
      className="absolute inset-0"
    >
      <LiveEdgeGlow controller={drag.controller} direction="left" />
      <LiveEdgeGlow controller={drag.controller} direction="right" />
      <div
        ref={container}
        data-grid-container=""
        className="absolute flex justify-center"
        style={{ left: GRID_PADDING.side, right: GRID_PADDING.side, top: GRID_PADDING.top, bottom }}
      >
        {tracker !== null && (
          <div ref={gridFrame} className="launchpad-edit-grid-motion relative" style={gridFrameStyle}>
            {(keptPages.length === 0 ? [page] : keptPages).map((p) => (
              <KeptPageBox
                key={p}
                page={p}
                shown={p === page}
                shownEntries={p === page ? entries : null}
                order={shownOrder}
                items={shownOuterItems}
                pageSize={pageSize}
                follow={!dragging || p === pending}
                building={dragging ? p === pending : leavingPage === null}
                leaving={p === leavingPage}
                layered
                tiles={tileProps}
                cellCount={pageSize}
                columns={columns}
                gridStyle={gridStyle}
                footprint={p === page ? footprintBox : undefined}
                boxRef={boxRefOf(p)}
              />
            ))}
          </div>
        )}
      </div>

      {page > 0 && (
        <SideArrow side="left" label="Previous page" gridWidth={gridWidth} top={GRID_PADDING.top + gridHeight / 2} to={page - 1} onTurn={switchPage} />
      )}
      {page < pages - 1 && (
        <SideArrow side="right" label="Next page" gridWidth={gridWidth} top={GRID_PADDING.top + gridHeight / 2} to={page + 1} onTurn={switchPage} />
      )}

      <LivePageDots
        controller={drag.controller}
        pageCountOf={readLivePageCount}
        page={page}
        bottom={dockEnabled ? 112 : 20}
        onTurn={switchPage}
        root={root}
      />

      {dockEnabled && arrangement !== null && (
        <DockBar
          displaySlots={displaySlots}
          itemById={itemById}
          iconImageSize={metrics.imageSize}
          iconTileWidth={metrics.columnWidth}
          iconTileHeight={metrics.tileHeight}
          selectionMode={selectionMode}
          selectedSet={selectedSet}
          onToggleSelectIcon={toggle}
          {...dockDragProps(drag, surfaces.folders)}
          bindDockContainerRef={surfaces.bindDockContainer}
          onLaunchIcon={launch}
          onOpenFolder={openFolder}
          onRemoveItem={(key) =>
            setArrangement((current) => current && { ...current, dockKeys: current.dockKeys.filter((k) => k !== key) })
          }
        />
      )}

      <GridDragLayers
        surfaces={surfaces}
        drag={drag}
        items={arrangement?.items}
        cell={cell}
        folderColumns={folderMetrics.columns}
        hiddenTileIds={hiddenTileIds}
        selectionMode={selectionMode}
        selectedSet={selectedSet}
        onRenameFolder={onRenameFolder}
        onLaunch={launch}
        tileElement={(key) => gridBox.current?.querySelector(`[data-grid-entry="${CSS.escape(key)}"]`) ?? null}
        itemOf={(key) => itemById.get(key)}
      />
    </div>
    </LayoutGroup>
  );
}

/**
 * The box over the cells a grid drag's drop would take. It follows the controller itself: the
 * grid skips the publishes that move only the box.
 */
function PreviewFootprintBox(props: { controller: DragController; items: readonly LauncherItem[]; page: number; pageSize: number; columns: number }) {
  const { controller } = props;
  const drag = useSyncExternalStore(controller.subscribe, () => controller.getSnapshot().drag);
  const footprint = drag?.context === "outer" ? previewFootprintOf(drag, props.items, props.page, props.pageSize, props.columns) : null;
  if (footprint === null) return null;
  return (
    <div
      aria-hidden="true"
      data-preview-footprint=""
      className="pointer-events-none rounded-2xl border-2 border-dashed border-white/70 bg-white/10"
      style={{ gridColumn: `${footprint.col + 1} / span ${footprint.cols}`, gridRow: `${footprint.row + 1} / span ${footprint.rows}` }}
    />
  );
}

/** How many pages an order fills (at least one). */
function pageCountOf(order: Slots, pageSize: number): number {
  return Math.max(1, Math.ceil(Math.max(pageSize, order.length) / pageSize));
}

/** A glow at one side, lit while the drag's pointer is in that edge band: it follows the drag itself. */
const LiveEdgeGlow = memo(function LiveEdgeGlow({ controller, direction }: { controller: DragController; direction: "left" | "right" }) {
  const active = useSyncExternalStore(controller.subscribe, () => controller.getSnapshot().edgeDirection === direction);
  return <EdgeGlow direction={direction} active={active} />;
});

export default IconGrid;
