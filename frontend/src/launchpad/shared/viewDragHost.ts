// What the drag controller asks of both launchpad views in the same way: the
// arrangement and its grid, the cell sizes, the open folder, the selection and
// the motion setting. Each view adds its paging and its own hooks.

import { useMemo } from "react";
import { t } from "../../i18n";
import type { DragHost, DragLayout } from "../drag/dragController";
import { prefersReducedMotion } from "../drag/dragViewState";
import type { FolderOpening } from "../drag/useFolderOpening";
import { iconStore } from "../iconStore";
import { itemSpan, slotKeyOf } from "../../layout/slots";
import type { LauncherItem } from "../../layout/types";
import type { PageDims, ShownArrangement } from "./useLayoutSync";

export type ViewDragHostBasics = Pick<
  DragHost,
  | "getLayout"
  | "getPageSize"
  | "getMetrics"
  | "getOpenFolderId"
  | "setOpenFolderId"
  | "getSelection"
  | "unselect"
  | "newFolderName"
  | "reducedMotion"
  | "onBeforeOuterPreviewChange"
>;

export interface ViewDragHostParts {
  /** The arrangement and the grid as they are now (read on each call). */
  arrangement: () => ShownArrangement | null;
  dims: () => PageDims | null;
  cell: { itemWidth: number; itemHeight: number; imageSize: number; folderColumns: number };
  folders: FolderOpening;
  beforeOuterPreviewChange: () => void;
}

export function dragLayoutOf(arrangement: ShownArrangement | null): DragLayout {
  return { items: arrangement?.items ?? [], outerSlots: arrangement?.slots ?? [], dockKeys: arrangement?.dockKeys ?? [] };
}

export function viewDragHostBasics(parts: ViewDragHostParts): ViewDragHostBasics {
  const { cell, folders } = parts;
  return {
    getLayout: () => dragLayoutOf(parts.arrangement()),
    getPageSize: () => parts.dims()?.pageSize ?? 1,
    getMetrics: () => {
      const dims = parts.dims();
      const columns = dims?.columns ?? 1;
      return {
        columns,
        rows: Math.ceil((dims?.pageSize ?? 1) / columns),
        itemWidth: cell.itemWidth,
        itemHeight: cell.itemHeight,
        imageSize: cell.imageSize,
        folderColumns: cell.folderColumns,
        folderItemWidth: cell.itemWidth,
        folderItemHeight: cell.itemHeight,
      };
    },
    getOpenFolderId: folders.current,
    setOpenFolderId: folders.set,
    getSelection: () => {
      const state = iconStore.getState();
      return { mode: state.selectionMode, keys: state.selectedIconKeys };
    },
    unselect: (keys) => iconStore.unselectIcons([...keys]),
    newFolderName: () => t("New Folder"),
    reducedMotion: () => prefersReducedMotion(),
    onBeforeOuterPreviewChange: parts.beforeOuterPreviewChange,
  };
}

/**
 * The items outside the dock, their ids and their spans, each a line: the ids and the spans
 * change only with a new arrangement, not with a drag's render.
 */
export function useOuterItems(arrangement: ShownArrangement | null, dockKeys: readonly string[] | undefined) {
  const outerItems = useMemo(() => {
    const dock = new Set(dockKeys ?? []);
    return (arrangement?.items ?? []).filter((item: LauncherItem) => !dock.has(slotKeyOf(item)));
  }, [arrangement, dockKeys]);
  const outerIds = useMemo(() => outerItems.map(slotKeyOf).join("\n"), [outerItems]);
  const spanSignature = useMemo(() => outerItems.map((item) => `${itemSpan(item).cols}${itemSpan(item).rows}`).join(""), [outerItems]);
  return { outerItems, outerIds, spanSignature };
}
