// What one grid entry draws, in either view: an icon tile with the folder
// preview it turns into while a drag hovers it, or a folder tile.

import { memo } from "react";
import { FolderTile } from "../drag/FolderTile";
import { FolderPreviewSurface } from "../drag/dropVisuals";
import type { TitleLines } from "../drag/folderGeometry";
import type { FolderSize, LauncherItem, Span } from "../../layout/types";
import { IconTile } from "./IconTile";

/** The cell geometry and timings both views hand to every entry. */
export interface EntryCell {
  width: number;
  height: number;
  imageSize: number;
  gap: number;
  titleLines: TitleLines;
  reorderAnimationMs: number;
  /** How long the icon fades while it becomes a folder preview. */
  fadeMs: number;
  motionProfile?: "default" | "scroll";
}

export interface LauncherEntryBodyProps {
  item: LauncherItem;
  span: Span;
  cell: EntryCell;
  selectionMode: boolean;
  selected: boolean;
  highlighted: boolean;
  /** An icon shows the folder preview in its place. */
  iconPreview: boolean;
  /** A folder tile shows that a drop would go into it. */
  folderPreview: boolean;
  folderOpen: boolean;
  sharedLayoutActive: boolean;
  onToggleSelect: (key: string) => void;
  onOpenFolder: (id: string) => void;
  onLaunchIcon: (path: string) => void;
  onResizeFolder: (id: string, size: FolderSize) => void;
  onDissolveFolder: (id: string) => void;
}

// A drag publishes a new shown order many times a second and every publish renders the view:
// an entry whose own props did not change skips its render. The span is compared by value,
// since the page's entries are computed afresh each time.
function sameEntryProps(a: LauncherEntryBodyProps, b: LauncherEntryBodyProps): boolean {
  for (const key of Object.keys(b) as Array<keyof LauncherEntryBodyProps>) {
    if (key === "span") {
      if (a.span.cols !== b.span.cols || a.span.rows !== b.span.rows) return false;
    } else if (a[key] !== b[key]) return false;
  }
  return Object.keys(a).length === Object.keys(b).length;
}

export const LauncherEntryBody = memo(LauncherEntryBodyView, sameEntryProps);

// The icon under a folder preview keeps its props while the preview comes and goes (a drag
// crossing tiles does so several times a second): it and its context menu skip their render.
const SteadyIconTile = memo(IconTile);

function LauncherEntryBodyView(props: LauncherEntryBodyProps) {
  const { item, cell } = props;
  if (item.kind !== "icon") {
    return (
      <FolderTile
        folder={item}
        span={props.span}
        slotWidth={cell.width}
        slotHeight={cell.height}
        gridGap={cell.gap}
        titleLines={cell.titleLines}
        imageSize={cell.imageSize}
        folderPreview={props.folderPreview}
        folderOpen={props.folderOpen}
        sharedLayoutActive={props.sharedLayoutActive}
        selectionMode={props.selectionMode}
        onOpenFolder={props.onOpenFolder}
        onLaunchIcon={props.onLaunchIcon}
        onResizeFolder={props.onResizeFolder}
        onDissolveFolder={props.onDissolveFolder}
      />
    );
  }
  return (
    <div className="relative">
      <div style={{ opacity: props.iconPreview ? 0 : 1, transition: `opacity ${cell.fadeMs}ms` }}>
        <SteadyIconTile
          icon={item.icon}
          selectionKey={item.key}
          selectionMode={props.selectionMode}
          selected={props.selected}
          onToggleSelect={props.onToggleSelect}
          highlighted={props.highlighted}
          motionProfile={cell.motionProfile}
        />
      </div>
      <FolderPreviewSurface
        active={props.iconPreview}
        icon={item.icon}
        imgSize={cell.imageSize}
        reorderAnimationMs={cell.reorderAnimationMs}
        tileWidth={cell.width}
        tileHeight={cell.height}
        titleLines={cell.titleLines}
      />
    </div>
  );
}
