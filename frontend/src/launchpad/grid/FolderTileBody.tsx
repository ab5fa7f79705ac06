// The one-cell body of a folder: a glass square with the small pictures of
// its first four children. Until the folder views land, every stored folder
// is drawn with it at its span.

import type { FolderLauncherItem } from "../../layout/types";

export function folderVisualInset(panelBase: number): number {
  return Math.round(Math.min(5, Math.max(3, 0.06 * panelBase)));
}

export function FolderTileBody({ folder, width, height }: { folder: FolderLauncherItem; width: number; height: number }) {
  const side = Math.min(width, height);
  const inset = folderVisualInset(side);
  const visual = Math.max(24, side - 2 * inset);
  const cell = (visual - 3 * 2) / 2;
  return (
    <div
      data-folder-drop-receiver="idle"
      className="launchpad-folder-surface flex items-center justify-center rounded-[22%] border border-white/30 bg-white/25 backdrop-blur-xl"
      style={{ width: side, height: side }}
    >
      <div className="grid grid-cols-2 gap-[3px]" style={{ width: visual, height: visual, padding: 2 }}>
        {folder.children.slice(0, 4).map((child) => (
          <div key={child.key} className="overflow-hidden rounded-[25%]" style={{ width: cell, height: cell }}>
            {child.icon.icon_base64 ? <img src={child.icon.icon_base64} alt="" draggable={false} className="h-full w-full" /> : null}
          </div>
        ))}
      </div>
    </div>
  );
}
