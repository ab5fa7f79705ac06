// What both grid views wire alike around their drag controller: the open
// folder, the elements the controller measures besides the view's own
// container and grid (the dock, the folder panel and its grid), and the layers
// drawn over the tiles (folder panel, drop flights, ghost with its trail).

import { useMemo, useRef } from "react";
import type { DragGeometry } from "./drag/dragController";
import { DragOverlays } from "./drag/DragOverlays";
import { elementGeometry, findFolder, useStackedIcons } from "./drag/dragViewState";
import type { DragBindings } from "./drag/useDragController";
import { useFolderOpening, type FolderOpening } from "./drag/useFolderOpening";
import type { EntryCell } from "./grid/LauncherEntryBody";
import { iconStore } from "./iconStore";
import type { LauncherItem } from "../layout/types";

type ElementRef = { readonly current: Element | null };
type Bind = (el: HTMLElement | null) => void;

export interface GridDragSurfaces {
  folders: FolderOpening;
  /** The controller's view of the screen, read from the elements when asked. */
  geometry: DragGeometry;
  bindDockContainer: Bind;
  bindFolderPanel: Bind;
  bindFolderGrid: Bind;
}

/** `container` and `grid` are the view's own elements; the others are bound by the layers. */
export function useGridDragSurfaces(container: ElementRef, grid: ElementRef): GridDragSurfaces {
  const folders = useFolderOpening();
  const dock = useRef<HTMLElement | null>(null);
  const folderPanel = useRef<HTMLElement | null>(null);
  const folderGrid = useRef<HTMLElement | null>(null);
  // The refs never change, so neither do the geometry and the binders: a child given them
  // does not redraw for their sake.
  const fixed = useMemo(
    () => ({
      geometry: elementGeometry({ container, grid, dock, folderPanel, folderGrid }),
      bindDockContainer: (el: HTMLElement | null) => void (dock.current = el),
      bindFolderPanel: (el: HTMLElement | null) => void (folderPanel.current = el),
      bindFolderGrid: (el: HTMLElement | null) => void (folderGrid.current = el),
    }),
    [container, grid],
  );
  return { folders, ...fixed };
}

export interface GridDragLayersProps {
  surfaces: GridDragSurfaces;
  drag: DragBindings;
  /** The view's items; the open folder and the trailing icons are looked up in them. */
  items: readonly LauncherItem[] | undefined;
  cell: EntryCell;
  folderColumns: number;
  hiddenTileIds: ReadonlySet<string>;
  selectionMode: boolean;
  selectedSet: ReadonlySet<string>;
  onRenameFolder: (id: string, name: string) => void;
  onLaunch: (path: string) => void;
  /** The grid tile of a slot key, where drop flights end. */
  tileElement: (key: string) => Element | null;
  /** The item of a slot key, drawn by its drop flight. */
  itemOf: (key: string) => LauncherItem | undefined;
  /** The ghost's shrunken size while it is over a compact target, else null. */
  compactGhostSize?: number | null;
  /** Where that ghost's centre sits from the pointer, clear of what it is dropped on. */
  compactGhostOffset?: { x: number; y: number } | null;
  /**
   * The width beside the content the folder panel is centred on, a CSS length (the scroll
   * view's sidebar); none centres it on the window.
   */
  contentInsetLeft?: string | null;
}

export function GridDragLayers(props: GridDragLayersProps) {
  const { surfaces, drag, items } = props;
  const stackedIcons = useStackedIcons(drag.snapshot, items);
  return (
    <DragOverlays
      drag={drag}
      folders={surfaces.folders}
      openFolder={findFolder(items, surfaces.folders.openFolderId)}
      cell={props.cell}
      folderColumns={props.folderColumns}
      hiddenTileIds={props.hiddenTileIds}
      stackedIcons={stackedIcons}
      selectionMode={props.selectionMode}
      selectedSet={props.selectedSet}
      onToggleSelect={(key) => iconStore.toggleSelectIcon(key)}
      onClearSelection={() => iconStore.clearSelection()}
      onRenameFolder={props.onRenameFolder}
      onLaunch={props.onLaunch}
      bindPanel={surfaces.bindFolderPanel}
      bindGrid={surfaces.bindFolderGrid}
      tileElement={props.tileElement}
      itemOf={props.itemOf}
      compactGhostSize={props.compactGhostSize ?? null}
      compactGhostOffset={props.compactGhostOffset ?? null}
      contentInsetLeft={props.contentInsetLeft ?? null}
    />
  );
}
