// The layers both grid views draw over their tiles: the open folder's panel,
// the flights of dropped icons, and the drag ghost.

import type { EntryCell } from "../grid/LauncherEntryBody";
import type { FolderLauncherItem, LauncherItem } from "../../layout/types";
import { DragGhostLayer, type StackedIcon } from "./DragGhostLayer";
import { FolderDropFlightView, MultiDropFlightsView, tileVisualRect } from "./dropVisuals";
import { FolderPanel } from "./FolderPanel";
import type { FolderOpening } from "./useFolderOpening";
import type { DragBindings } from "./useDragController";
import { prefersReducedMotion } from "./dragViewState";

export interface DragOverlaysProps {
  drag: DragBindings;
  folders: FolderOpening;
  /** The open folder's item, null while none is open or it has gone. */
  openFolder: FolderLauncherItem | null;
  cell: EntryCell;
  folderColumns: number;
  hiddenTileIds: ReadonlySet<string>;
  stackedIcons: StackedIcon[];
  selectionMode: boolean;
  selectedSet: ReadonlySet<string>;
  onToggleSelect: (key: string) => void;
  onClearSelection: () => void;
  onRenameFolder: (id: string, name: string) => void;
  onLaunch: (path: string) => void;
  bindPanel: (el: HTMLElement | null) => void;
  bindGrid: (el: HTMLElement | null) => void;
  /** The grid tile of a slot key, where drop flights end. */
  tileElement: (key: string) => Element | null;
  /** The item of a slot key, drawn by its drop flight. */
  itemOf: (key: string) => LauncherItem | undefined;
  /** The ghost's shrunken size while it is over a compact target, else null. */
  compactGhostSize?: number | null;
  /** Where that shrunken ghost sits from the pointer. */
  compactGhostOffset?: { x: number; y: number } | null;
  /**
   * The width beside the content the folder panel is centred on, a CSS length (the scroll
   * view's sidebar); none centres it on the window.
   */
  contentInsetLeft?: string | null;
}

export function DragOverlays(props: DragOverlaysProps) {
  const { drag, folders, openFolder, cell } = props;
  const dragState = drag.snapshot.drag;
  return (
    <>
      <FolderPanel
        openFolder={openFolder}
        sharedLayoutActive={openFolder !== null && folders.sharedFolderId === openFolder.id}
        renderOrder={dragState?.context === "folder" && dragState.sourceFolderId === folders.openFolderId ? dragState.workingOrder : null}
        reorderAnimationMs={cell.reorderAnimationMs}
        hiddenItemIds={props.hiddenTileIds}
        dragInside={dragState?.context === "folder"}
        selectionMode={props.selectionMode}
        selectedSet={props.selectedSet}
        onToggleSelectIcon={props.onToggleSelect}
        folderColumns={props.folderColumns}
        cellWidth={cell.width}
        cellHeight={cell.height}
        contentInsetLeft={props.contentInsetLeft ?? null}
        bindPanel={props.bindPanel}
        bindGrid={props.bindGrid}
        onClose={folders.close}
        onRename={props.onRenameFolder}
        onActivateIcon={(path) => {
          props.onLaunch(path);
          folders.close(false);
        }}
        onTilePointerDown={(e, folderId, key) => drag.pressItem(e, "folder", key, folderId)}
        onTileClickCapture={drag.clickCapture}
        onEmptyAreaClick={() => {
          if (props.selectionMode) props.onClearSelection();
        }}
      />

      <FolderDropFlightView
        flight={drag.snapshot.folderDropFlight}
        imageSize={cell.imageSize}
        reorderAnimationMs={cell.reorderAnimationMs}
        targetRect={(key) => props.tileElement(key)?.getBoundingClientRect() ?? null}
        reducedMotion={prefersReducedMotion()}
      />

      <MultiDropFlightsView
        flight={drag.snapshot.multiDropFlight}
        itemOf={props.itemOf}
        visualRect={(key) => tileVisualRect(props.tileElement(key))}
        reorderAnimationMs={cell.reorderAnimationMs}
        reducedMotion={prefersReducedMotion()}
      />

      <DragGhostLayer
        dragPointerRef={drag.controller.pointer}
        ghostItem={dragState?.draggingItem ?? null}
        iconImageSize={cell.imageSize}
        slotWidth={cell.width}
        slotHeight={cell.height}
        gridGap={cell.gap}
        dragStartedAt={dragState?.dragStartedAt ?? null}
        stackedIcons={props.stackedIcons}
        reducedMotion={prefersReducedMotion()}
        compactSize={props.compactGhostSize ?? null}
        compactOffset={props.compactGhostOffset ?? null}
        titleLines={cell.titleLines}
      />
    </>
  );
}
