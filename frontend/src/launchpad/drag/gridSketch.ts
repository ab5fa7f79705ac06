// Test support: grids drawn as text. Pages are separated by "|", rows by "/",
// one token per cell; "." is an empty cell, "#" a cell covered by the rest of
// a folder (null in a slots array), "_" the drag hole, a lower-case token an
// icon key and an upper-case letter the folder "folder:<letter>".

import { DRAG_HOLE_KEY } from "../../layout/slots";
import type { FolderSize, IconLauncherItem, LauncherItem, Slots } from "../../layout/types";

export function sketch(text: string): Slots {
  return text
    .split(/[|/]/)
    .flatMap((row) => row.trim().split(/\s+/))
    .map((token) =>
      token === "." || token === "#" ? null : token === "_" ? DRAG_HOLE_KEY : /^[A-Z]$/.test(token) ? `folder:${token}` : token,
    );
}

export function draw(slots: ReadonlyArray<string | null>, columns: number, pageSize: number): string {
  const pages: string[] = [];
  for (let p = 0; p * pageSize < slots.length; p += 1) {
    const rows: string[] = [];
    for (let r = 0; r * columns < pageSize; r += 1) {
      const cells: string[] = [];
      for (let c = 0; c < columns && r * columns + c < pageSize; c += 1) {
        const value = slots[p * pageSize + r * columns + c] ?? null;
        cells.push(value === null ? "." : value === DRAG_HOLE_KEY ? "_" : value.startsWith("folder:") ? value.slice(7) : value);
      }
      rows.push(cells.join(" "));
    }
    pages.push(rows.join(" / "));
  }
  return pages.join(" | ");
}

export const icon = (key: string): IconLauncherItem => ({
  kind: "icon",
  key,
  icon: { id: key, name: key, path: `C:\\${key}.lnk` },
});

export const folder = (id: string, size: FolderSize, childKeys: string[] = [`${id}1`, `${id}2`]): LauncherItem => ({
  kind: "folder",
  id,
  name: id,
  size,
  children: childKeys.map(icon),
});

/** The icons named in a sketch, plus the given folders. */
export function itemsOf(text: string, folders: LauncherItem[] = []): LauncherItem[] {
  const keys = new Set(sketch(text).filter((k): k is string => k !== null && k !== DRAG_HOLE_KEY && !k.startsWith("folder:")));
  return [...[...keys].map(icon), ...folders];
}
