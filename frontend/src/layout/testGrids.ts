// Text drawings of slot arrays and small item fixtures for the layout tests.
import { DRAG_HOLE_KEY } from "./slots";
import type { FolderSize, LauncherItem } from "./types";

// Grids are drawn as text: pages separated by "|", rows by "/", one token per
// cell; "." is an empty cell, "#" a cell covered by the rest of a folder
// (null in a slots array), "_" the drag hole. A token "F" names folder:F.
export function grid(text: string): Array<string | null> {
  return text
    .split(/[|/]/)
    .flatMap((row) => row.trim().split(/\s+/))
    .map((token) => (token === "." || token === "#" ? null : token === "_" ? DRAG_HOLE_KEY : /^[A-Z]$/.test(token) ? `folder:${token}` : token));
}

export function draw(slots: ReadonlyArray<string | null>, columns: number, pageSize: number): string {
  const pages: string[] = [];
  for (let p = 0; p * pageSize < slots.length; p += 1) {
    const rows: string[] = [];
    for (let r = 0; r * columns < pageSize; r += 1) {
      const cells: string[] = [];
      for (let c = 0; c < columns && r * columns + c < pageSize; c += 1) {
        const value = slots[p * pageSize + r * columns + c] ?? null;
        cells.push(value === null ? "." : value.startsWith("folder:") ? value.slice(7) : value);
      }
      rows.push(cells.join(" "));
    }
    pages.push(rows.join(" / "));
  }
  return pages.join(" | ");
}

export const icon = (key: string): LauncherItem => ({ kind: "icon", key, icon: { id: key, name: key, path: `C:\\${key}.lnk` } });
export const folder = (id: string, size: FolderSize): LauncherItem => ({
  kind: "folder",
  id,
  name: id,
  size,
  children: [icon(`${id}1`) as never, icon(`${id}2`) as never],
});
export const icons = (...keys: string[]) => keys.map(icon);
