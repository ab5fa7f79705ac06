// The shown group's grid in the content column: the tiles (keyboard-sortable),
// the add-icon tile and the keyboard move's overlay. A drag publishes a state
// for every hover change and the view renders each one; this grid is memoised
// on what it draws, so pointer moves and auto-scroll frames pass it by, and a
// reorder renders only the tiles whose own cell or state changed.

import { DndContext, DragOverlay, KeyboardSensor, MeasuringStrategy, closestCenter, useSensor, useSensors, type DragOverEvent } from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable } from "@dnd-kit/sortable";
import { Plus } from "lucide-react";
import { memo, useCallback, useLayoutEffect, useMemo, useRef } from "react";
import { useI18n } from "../../i18n";
import { titleHeightOf } from "../drag/folderGeometry";
import { LauncherEntryBody, type EntryCell } from "../grid/LauncherEntryBody";
import { itemSpan } from "../../layout/slots";
import type { FolderSize, LauncherItem } from "../../layout/types";
import { inKeptOrder } from "./scrollGeometry";
import type { PackedEntry } from "./scrollGroupLayout";
import { addTileCell, layoutColumnsOf } from "./scrollMetrics";

export interface TileActions {
  press: (event: React.PointerEvent, id: string) => void;
  clickCapture: (event: React.MouseEvent) => void;
  toggle: (key: string) => void;
  openFolder: (id: string) => void;
  launch: (path: string) => void;
  resizeFolder: (id: string, size: FolderSize) => void;
  dissolveFolder: (id: string) => void;
  /** A tile's element as it mounts, null as it leaves. */
  bindTile: (id: string, el: HTMLElement | null) => void;
}

/** The keyboard move's steps (dnd-kit's events), and the add-icon tile's click. */
export interface GridBodyEvents {
  keyboardStart: (id: string) => void;
  keyboardOver: (event: DragOverEvent) => void;
  keyboardEnd: () => void;
  keyboardCancel: () => void;
  addIcon: () => void;
}

export interface KeyboardMove {
  id: string;
  order: string[];
  pinned: { row: number; col: number } | null;
}

export interface ScrollGridBodyProps {
  gridRef: React.Ref<HTMLDivElement>;
  page: number;
  groupId: string;
  entries: PackedEntry[];
  columns: number;
  cell: EntryCell;
  /** Items by slot key, for the keyboard move's overlay. */
  itemMap: ReadonlyMap<string, LauncherItem>;
  hiddenTileIds: ReadonlySet<string>;
  /** Entries showing the drag's folder preview (or its frozen or transition state). */
  previewTargets: ReadonlySet<string>;
  keyboardMove: KeyboardMove | null;
  /** A pointer drag (the drag engine's, not dnd-kit's) runs. */
  pointerDragging: boolean;
  selectionMode: boolean;
  selectedSet: ReadonlySet<string>;
  highlighted: ReadonlySet<string>;
  openFolderId: string | null;
  sharedFolderId: string | null;
  addDisabled: boolean;
  layoutMoving: boolean;
  /** Both of fixed identity: they call the view's latest handlers. */
  actions: TileActions;
  events: GridBodyEvents;
}

// Keyboard moves measure the tiles at all times. The strategy never changes, nor do the tiles'
// sortables turn off during a pointer drag: either change makes dnd-kit measure every tile
// again (hundreds of layout reads), at the drag's start and at its end.
const KEYBOARD_MEASURING = { droppable: { strategy: MeasuringStrategy.Always } };
const noSortingStrategy = () => null;
// Of fixed identity: new sensor options make new sensors, and with them a new dnd-kit context
// that renders every tile, at each render of the grid.
const KEYBOARD_SENSOR_OPTIONS = { coordinateGetter: sortableKeyboardCoordinates };

export const ScrollGridBody = memo(function ScrollGridBody(props: ScrollGridBodyProps) {
  const { entries, cell, columns, keyboardMove, events } = props;
  const sensors = useSensors(useSensor(KeyboardSensor, KEYBOARD_SENSOR_OPTIONS));
  const gap = cell.gap;
  const layoutColumns = layoutColumnsOf(entries, columns);
  const addCell = addTileCell(entries, layoutColumns);
  const rowsShown = Math.max(1, ...entries.map((e) => e.row + e.span.rows), addCell.row + 1);
  const gridWidth = Math.max(columns * cell.width + (columns - 1) * gap, layoutColumns * cell.width + (layoutColumns - 1) * gap);
  const gridHeight = rowsShown * cell.height + (rowsShown - 1) * gap;
  const moving = keyboardMove === null ? undefined : props.itemMap.get(keyboardMove.id);
  // A pointer drag reorders the group many times; the tiles keep the document order they had
  // before it (placed by offsets, they need none), so that React does not move them in the
  // document at each reorder. The drop brings back the group's order (the keyboard's focus order).
  const keptRank = useRef<ReadonlyMap<string, number>>(new Map());
  const pointerDragging = props.pointerDragging;
  // Read by the tiles' key handlers as a key goes down, so that a pointer drag's start and end
  // render no tile for it.
  const keyboardBlocked = useLatest(pointerDragging);
  const drawn = useMemo(() => (pointerDragging ? inKeptOrder(entries, keptRank.current) : entries), [entries, pointerDragging]);
  useLayoutEffect(() => {
    if (!pointerDragging) keptRank.current = new Map(entries.map((e, i) => [e.id, i]));
  }, [entries, pointerDragging]);
  // A new list in the sortable context hands every tile a new context value, which renders all
  // of them (twice: dnd-kit also marks the change for one render). The ids follow the drawn
  // order, so during a pointer drag, where the keyboard sorting is off, the list stays the same
  // one while the drag only reorders; the drop brings back the group's order.
  const sortableIds = useSameList(useMemo(() => drawn.map((e) => e.id), [drawn]));
  const tilesBox = useRef<HTMLDivElement>(null);
  // Keyed on the ids, which a drag's reorders leave as they are: only tiles that mount need the mark.
  useKeyboardRefusalAnnounced(tilesBox, pointerDragging, props.selectionMode, sortableIds);
  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      measuring={KEYBOARD_MEASURING}
      onDragStart={(event) => events.keyboardStart(String(event.active.id))}
      onDragOver={events.keyboardOver}
      onDragEnd={events.keyboardEnd}
      onDragCancel={events.keyboardCancel}
    >
      <SortableContext items={sortableIds} strategy={noSortingStrategy}>
        <div ref={tilesBox} className="flex justify-center">
          <div
            ref={props.gridRef}
            data-scroll-grid-page={props.page}
            data-scroll-grid-inner={props.page}
            data-scroll-group-shown={props.groupId}
            data-keyboard-moving={keyboardMove?.id}
            className="launchpad-edit-grid-motion relative"
            // During a pointer drag the grid is one layer of its own, so that the auto-scroll
            // moves the drawn grid instead of drawing the rows in view again every frame. Not
            // otherwise: wheel scrolling measured slower with the layer (its tiles are drawn
            // afresh as they come into view).
            style={{ width: gridWidth, height: gridHeight, willChange: props.pointerDragging ? "transform" : undefined }}
          >
            {drawn.map((entry) => (
              <ScrollTile
                key={entry.id}
                entry={entry}
                cell={cell}
                hidden={props.hiddenTileIds.has(entry.id) || keyboardMove?.id === entry.id}
                keyboardDisabled={props.selectionMode}
                keyboardBlocked={keyboardBlocked}
                selectionMode={props.selectionMode}
                selected={entry.item.kind === "icon" && props.selectedSet.has(entry.item.key)}
                highlighted={entry.item.kind === "icon" && props.highlighted.has(entry.item.key)}
                preview={props.previewTargets.has(entry.id)}
                folderOpen={entry.item.kind === "folder" && props.openFolderId === entry.item.id}
                sharedLayoutActive={entry.item.kind === "folder" && props.sharedFolderId === entry.item.id}
                actions={props.actions}
              />
            ))}
            <AddIconTile
              left={addCell.col * (cell.width + gap)}
              top={addCell.row * (cell.height + gap)}
              width={cell.width}
              imageSize={cell.imageSize}
              titleLines={cell.titleLines}
              disabled={props.addDisabled}
              hidden={props.layoutMoving}
              onClick={events.addIcon}
            />
          </div>
        </div>
      </SortableContext>
      <DragOverlay dropAnimation={null}>
        {moving !== undefined ? <KeyboardOverlay item={moving} cell={cell} /> : null}
      </DragOverlay>
    </DndContext>
  );
});

/**
 * A pointer drag leaves the tiles' sortables on (turning them off renders and measures every
 * tile) while their key handlers refuse a keyboard move. So that assistive technology is not
 * told they can be picked up meanwhile, the tiles under `box` carry aria-disabled while `blocked`
 * holds (tiles that mount during the drag too: `shown` changes as they do), and get back what
 * their sortables say after.
 */
export function useKeyboardRefusalAnnounced(box: React.RefObject<HTMLElement | null>, blocked: boolean, sortablesDisabled: boolean, shown: unknown): void {
  const wasBlocked = useRef(false);
  useLayoutEffect(() => {
    const announce = blocked || wasBlocked.current;
    wasBlocked.current = blocked;
    const el = box.current;
    if (!announce || el === null) return;
    const value = String(blocked || sortablesDisabled);
    for (const tile of el.querySelectorAll<HTMLElement>("[data-scroll-sortable-id]")) {
      if (tile.getAttribute("aria-disabled") !== value) tile.setAttribute("aria-disabled", value);
    }
  }, [box, blocked, sortablesDisabled, shown]);
}

/** The same array for as long as its elements stay the same, in the same order. */
export function useSameList<T>(next: T[]): T[] {
  const kept = useRef(next);
  const prev = kept.current;
  if (prev !== next && (prev.length !== next.length || next.some((v, i) => v !== prev[i]))) kept.current = next;
  return kept.current;
}

/** A stand-in of fixed identity for a value of the latest render: `latest.current` is read at call time. */
export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

/** The same set object for as long as its members stay the same, so memoised children skip. */
export function useSameSet<T>(next: ReadonlySet<T>): ReadonlySet<T> {
  const kept = useRef(next);
  const prev = kept.current;
  if (prev !== next && (prev.size !== next.size || [...next].some((v) => !prev.has(v)))) kept.current = next;
  return kept.current;
}

interface ScrollTileProps {
  entry: PackedEntry;
  cell: EntryCell;
  hidden: boolean;
  keyboardDisabled: boolean;
  /** While true, a key starts no keyboard move (a pointer drag runs). Of fixed identity. */
  keyboardBlocked: { readonly current: boolean };
  selectionMode: boolean;
  selected: boolean;
  highlighted: boolean;
  /** The drag's folder preview (or its frozen or transition state) is on this entry. */
  preview: boolean;
  folderOpen: boolean;
  sharedLayoutActive: boolean;
  actions: TileActions;
}

/** Entries are packed anew on every order change; a tile whose place and item stayed is the same. */
function sameTile(a: ScrollTileProps, b: ScrollTileProps): boolean {
  for (const key of Object.keys(a) as Array<keyof ScrollTileProps>) {
    if (key !== "entry" && a[key] !== b[key]) return false;
  }
  const x = a.entry;
  const y = b.entry;
  return x.id === y.id && x.item === y.item && x.row === y.row && x.col === y.col && x.span.cols === y.span.cols && x.span.rows === y.span.rows;
}

const ScrollTile = memo(function ScrollTile(props: ScrollTileProps) {
  const { entry, cell, actions } = props;
  const sortable = useSortable({ id: entry.id, disabled: props.keyboardDisabled });
  const { setNodeRef } = sortable;
  const bind = useCallback(
    (el: HTMLDivElement | null) => {
      setNodeRef(el);
      actions.bindTile(entry.id, el);
    },
    [setNodeRef, actions, entry.id],
  );
  const width = entry.span.cols * cell.width + (entry.span.cols - 1) * cell.gap;
  const height = entry.span.rows * cell.height + (entry.span.rows - 1) * cell.gap;
  const item = entry.item;
  return (
    <div
      ref={bind}
      {...sortable.attributes}
      onKeyDown={(event) => {
        if (props.keyboardBlocked.current) return;
        (sortable.listeners?.onKeyDown as React.KeyboardEventHandler | undefined)?.(event);
      }}
      data-scroll-sortable-id={entry.id}
      onPointerDown={(event) => actions.press(event, entry.id)}
      onClickCapture={actions.clickCapture}
      className="flex items-start justify-center rounded-xl outline-none focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)]"
      style={{
        // Placed by offsets rather than as grid items: a reorder then moves the tiles it
        // shifts without laying out the whole group again (hundreds of tiles).
        position: "absolute",
        left: entry.col * (cell.width + cell.gap),
        top: entry.row * (cell.height + cell.gap),
        width,
        height,
        opacity: props.hidden ? 0 : 1,
        transition: "opacity 220ms",
        // Its own stacking context, so that the browser keeps the tile's painting as one piece
        // and reuses it when other tiles move: without, a reorder repainted the whole grid.
        // Not for a selected icon, which is raised above its neighbours, nor for folders.
        isolation: isolatedTile(props) ? "isolate" : undefined,
      }}
    >
      <LauncherEntryBody
        item={item}
        span={entry.span}
        cell={cell}
        selectionMode={props.selectionMode}
        selected={props.selected}
        highlighted={props.highlighted}
        iconPreview={props.preview}
        folderPreview={props.preview}
        folderOpen={props.folderOpen}
        sharedLayoutActive={props.sharedLayoutActive}
        onToggleSelect={actions.toggle}
        onOpenFolder={actions.openFolder}
        onLaunchIcon={actions.launch}
        onResizeFolder={actions.resizeFolder}
        onDissolveFolder={actions.dissolveFolder}
      />
    </div>
  );
}, sameTile);

/** Whether a tile paints as a whole of its own: an icon that nothing lifts out of its tile. */
export function isolatedTile(props: { entry: { item: LauncherItem }; selected: boolean }): boolean {
  return props.entry.item.kind === "icon" && !props.selected;
}

function AddIconTile(props: { left: number; top: number; width: number; imageSize: number; titleLines: "one" | "two"; disabled: boolean; hidden: boolean; onClick: () => void }) {
  const { t: translate } = useI18n();
  const label = translate("添加图标");
  return (
    <div className="absolute flex justify-center" style={{ left: props.left, top: props.top, width: props.width }}>
    <button
      type="button"
      data-scroll-add-icon=""
      aria-label={label}
      title={label}
      disabled={props.disabled || props.hidden}
      onClick={(e) => {
        e.stopPropagation();
        props.onClick();
      }}
      onPointerDown={(e) => e.stopPropagation()}
      className="launchpad-wallpaper-text flex flex-col items-center gap-1 pt-1 text-white disabled:cursor-default disabled:opacity-50"
      style={{ visibility: props.hidden ? "hidden" : "visible" }}
    >
      <span
        className="flex items-center justify-center border-2 border-dashed border-white/70"
        style={{ width: props.imageSize, height: props.imageSize, borderRadius: "var(--launchpad-icon-corner-radius, 25%)" }}
      >
        <Plus size={Math.round(props.imageSize / 2.4)} aria-hidden="true" />
      </span>
      <span className="w-full text-center text-xs leading-[15px]" style={{ height: titleHeightOf(props.titleLines), overflow: "hidden" }}>
        {label}
      </span>
    </button>
    </div>
  );
}

function KeyboardOverlay(props: { item: LauncherItem; cell: EntryCell }) {
  const { cell } = props;
  const span = itemSpan(props.item);
  const width = span.cols * cell.width + (span.cols - 1) * cell.gap;
  const height = span.rows * cell.height + (span.rows - 1) * cell.gap;
  return (
    <div className="flex items-start justify-center rounded-xl bg-white/20 shadow-xl backdrop-blur-md" style={{ width, height }}>
      {props.item.kind === "icon" ? (
        <div className="pt-1">
          <img src={props.item.icon.icon_base64 ?? undefined} alt="" className="object-contain" style={{ width: cell.imageSize, height: cell.imageSize }} />
        </div>
      ) : (
        <span className="pt-2 text-sm text-white">{props.item.name}</span>
      )}
    </div>
  );
}
