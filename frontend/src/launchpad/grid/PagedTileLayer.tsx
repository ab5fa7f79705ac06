// A page's tiles in the paged grid. A drag publishes many changes a second and each
// renders the grid view; the layer is memoised on what it draws, and each tile on its own
// cell, item and flags, so that a publish renders only the tiles it changed.

import { memo, useCallback, useLayoutEffect, useMemo, useRef, useSyncExternalStore } from "react";
import type { PageEntry } from "../../layout/slots";
import type { FolderSize, LauncherItem } from "../../layout/types";
import { inKeptOrder } from "../scroll/scrollGeometry";
import { LauncherEntryBody, type EntryCell } from "./LauncherEntryBody";

/** Callbacks of a fixed identity: the layer and its tiles skip their render for their sake. */
export interface TileHandlers {
  onPress: (event: React.PointerEvent, id: string) => void;
  onClickCapture: (event: React.MouseEvent) => void;
  onToggleSelect: (key: string) => void;
  onOpenFolder: (id: string) => void;
  onLaunchIcon: (path: string) => void;
  onResizeFolder: (id: string, size: FolderSize) => void;
  onDissolveFolder: (id: string) => void;
}

/**
 * The icon or folder a running drag would join, read from the drag itself: each tile follows it
 * on its own, so that the target coming and going as the pointer crosses tiles redraws only the
 * two tiles concerned, not the grid.
 */
export interface DropTargetSource {
  subscribe: (listener: () => void) => () => void;
  current: () => string | null;
}

const NO_DROP_TARGET: DropTargetSource = { subscribe: () => () => {}, current: () => null };

export interface PagedTileLayerProps {
  entries: readonly PageEntry[];
  /** Only the shown page's tiles carry their keys: the grid's queries find no hidden page. */
  shown: boolean;
  cell: EntryCell;
  /** A drag runs: the tiles keep the document order they had before it. */
  keepOrder: boolean;
  selectionMode: boolean;
  selectedSet: ReadonlySet<string>;
  highlighted: ReadonlySet<string>;
  hiddenIds: ReadonlySet<string>;
  /** Icons that show the folder preview in their place (besides the drag's drop target). */
  iconPreviewIds: ReadonlySet<string>;
  /** Tiles that show that a drop would go into them (besides the drag's drop target). */
  folderPreviewIds: ReadonlySet<string>;
  /** The running drag's drop target, which shows both previews. */
  dropTarget?: DropTargetSource;
  openFolderId: string | null;
  sharedFolderId: string | null;
  handlers: TileHandlers;
}

export const PagedTileLayer = memo(function PagedTileLayer(props: PagedTileLayerProps) {
  const { entries, keepOrder } = props;
  // Tiles are placed in their grid cells, so their document order is free: kept while a drag
  // rearranges them, they are not moved in the document at each change (a moved tile is styled
  // and laid out afresh). The drop brings back the page's order, the keyboard's focus order.
  const keptRank = useRef<ReadonlyMap<string, number>>(new Map());
  const drawn = useMemo(() => (keepOrder ? inKeptOrder(entries, keptRank.current) : entries), [entries, keepOrder]);
  useLayoutEffect(() => {
    if (!keepOrder) keptRank.current = new Map(entries.map((e, i) => [e.id, i]));
  }, [entries, keepOrder]);
  // The tiles' keys are set here rather than by the tiles: a page turn shows one box and hides
  // another, and a prop would draw every tile of both pages again for one attribute. A tile
  // mounts only with a new list of entries, which runs this effect after it.
  const tileElements = useRef(new Map<string, HTMLElement>());
  const registerTile = useCallback((id: string, el: HTMLElement | null) => {
    if (el !== null) tileElements.current.set(id, el);
    else tileElements.current.delete(id);
  }, []);
  const { shown } = props;
  useLayoutEffect(() => {
    for (const [id, el] of tileElements.current) {
      if (!shown) el.removeAttribute("data-grid-entry");
      else if (el.getAttribute("data-grid-entry") !== id) el.setAttribute("data-grid-entry", id);
    }
  }, [drawn, shown]);
  return (
    <>
      {drawn.map((entry) => (
        <PagedTile
          key={entry.id}
          id={entry.id}
          register={registerTile}
          item={entry.item}
          col={entry.col}
          row={entry.row}
          cols={entry.span.cols}
          rows={entry.span.rows}
          hidden={props.hiddenIds.has(entry.id)}
          cell={props.cell}
          selectionMode={props.selectionMode}
          selected={entry.item.kind === "icon" && props.selectedSet.has(entry.item.key)}
          highlighted={entry.item.kind === "icon" && props.highlighted.has(entry.item.key)}
          iconPreview={props.iconPreviewIds.has(entry.id)}
          folderPreview={props.folderPreviewIds.has(entry.id)}
          dropTarget={props.dropTarget ?? NO_DROP_TARGET}
          folderOpen={entry.item.kind === "folder" && props.openFolderId === entry.item.id}
          sharedLayoutActive={entry.item.kind === "folder" && props.sharedFolderId === entry.item.id}
          handlers={props.handlers}
        />
      ))}
    </>
  );
});

interface PagedTileProps {
  id: string;
  /** Hands the layer the tile's element, which gets its key from the layer. */
  register: (id: string, el: HTMLElement | null) => void;
  item: LauncherItem;
  col: number;
  row: number;
  cols: number;
  rows: number;
  hidden: boolean;
  cell: EntryCell;
  selectionMode: boolean;
  selected: boolean;
  highlighted: boolean;
  iconPreview: boolean;
  folderPreview: boolean;
  dropTarget: DropTargetSource;
  folderOpen: boolean;
  sharedLayoutActive: boolean;
  handlers: TileHandlers;
}

const PagedTile = memo(function PagedTile(props: PagedTileProps) {
  const { id, handlers, register } = props;
  const ref = useCallback((el: HTMLElement | null) => register(id, el), [register, id]);
  const span = useMemo(() => ({ cols: props.cols, rows: props.rows }), [props.cols, props.rows]);
  const { dropTarget } = props;
  const targeted = useSyncExternalStore(dropTarget.subscribe, () => dropTarget.current() === id);
  return (
    <div
      ref={ref}
      onPointerDown={(e) => handlers.onPress(e, id)}
      onClickCapture={handlers.onClickCapture}
      className="flex items-start justify-center"
      style={{
        gridColumn: `${props.col + 1} / span ${props.cols}`,
        gridRow: `${props.row + 1} / span ${props.rows}`,
        opacity: props.hidden ? 0 : 1,
        transition: "opacity 150ms",
      }}
    >
      <LauncherEntryBody
        item={props.item}
        span={span}
        cell={props.cell}
        selectionMode={props.selectionMode}
        selected={props.selected}
        highlighted={props.highlighted}
        iconPreview={props.iconPreview || targeted}
        folderPreview={props.folderPreview || targeted}
        folderOpen={props.folderOpen}
        sharedLayoutActive={props.sharedLayoutActive}
        onToggleSelect={handlers.onToggleSelect}
        onOpenFolder={handlers.onOpenFolder}
        onLaunchIcon={handlers.onLaunchIcon}
        onResizeFolder={handlers.onResizeFolder}
        onDissolveFolder={handlers.onDissolveFolder}
      />
    </div>
  );
});
