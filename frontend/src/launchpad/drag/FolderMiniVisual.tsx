// The small picture of a folder: its first four icons in a 2 × 2 grid. It can
// draw a glass surface of its own behind them, and grow that surface when the
// folder is about to take a dropped icon. It carries the hit box the drag
// engine measures.

import { AppWindow } from "lucide-react";
import type { IconLauncherItem } from "../../layout/types";
import { folderMiniLayout } from "./folderGeometry";

/** A folder child's picture, or the generic application glyph when it has none. */
export function FolderChildPicture({ child, size }: { child: IconLauncherItem; size: number }) {
  return child.icon.icon_base64 ? (
    <img src={child.icon.icon_base64} alt="" draggable={false} className="h-full w-full rounded-[22%] object-contain" style={{ width: size, height: size }} />
  ) : (
    <AppWindow size={Math.max(12, Math.floor(size * 0.8))} className="launchpad-wallpaper-text opacity-80" aria-hidden="true" />
  );
}

export interface FolderMiniVisualProps {
  children: readonly IconLauncherItem[];
  imageSize: number;
  /** The surface reaches 5 px past the picture on every side (the folder is receiving a drop). */
  expanded?: boolean;
  /** Draw the visual's own glass surface behind the cells. */
  surface?: boolean;
}

export function FolderMiniVisual({ children, imageSize, expanded = false, surface = false }: FolderMiniVisualProps) {
  const layout = folderMiniLayout(imageSize, expanded);
  return (
    <div data-folder-icon-hitbox="" className="relative" style={{ width: imageSize, height: imageSize }}>
      <div
        data-folder-icon-visual={expanded ? "expanded" : "idle"}
        data-folder-mini-surface={surface ? "" : undefined}
        className={`launchpad-folder-mini absolute${surface ? " launchpad-folder-mini-surface" : ""}`}
        style={{
          left: layout.surfaceOffset,
          top: layout.surfaceOffset,
          width: layout.surfaceSize,
          height: layout.surfaceSize,
          borderRadius: surface ? `calc(${Math.round(0.22 * layout.surfaceSize)}px * var(--ui-corner-radius-scale, 1))` : undefined,
        }}
      >
        {children.slice(0, 4).map((child, i) => (
          <div
            key={child.key}
            data-folder-mini-cell={i}
            className="launchpad-folder-mini absolute flex items-center justify-center overflow-hidden"
            style={{ left: layout.cells[i]!.left, top: layout.cells[i]!.top, width: layout.cell, height: layout.cell }}
          >
            <FolderChildPicture child={child} size={layout.cell} />
          </div>
        ))}
      </div>
    </div>
  );
}
