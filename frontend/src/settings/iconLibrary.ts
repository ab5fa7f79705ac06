// The icon library tab's rules, apart from its rendering.

import type { IconManagerItem } from "../layout/types";

export interface InvalidIconEntry {
  id: string;
  name: string;
  path: string;
  target_path?: string | null;
  reason: "entry_missing" | "target_unresolved" | "target_missing" | string;
}

export type VisibilityFilter = "all" | "visible" | "hidden";

export interface SourceFileSettings {
  deleteIconSourceFile: boolean;
  deleteNewFileSource: boolean;
}

export function filterIconItems(items: readonly IconManagerItem[], filter: VisibilityFilter, search: string): IconManagerItem[] {
  const needle = search.trim().toLowerCase();
  return items.filter((item) => {
    if (filter === "visible" && item.hidden) return false;
    if (filter === "hidden" && !item.hidden) return false;
    if (needle === "") return true;
    return [item.name, item.path, item.target_path ?? ""].join(" ").toLowerCase().includes(needle);
  });
}

export function itemDeletesSource(item: IconManagerItem, settings: SourceFileSettings): boolean {
  return settings.deleteIconSourceFile || (settings.deleteNewFileSource && item.origin === "new");
}

/** The button's wording: every selected item's source goes to the Recycle Bin. */
export function selectionDeletesSources(selected: readonly IconManagerItem[], settings: SourceFileSettings): boolean {
  if (settings.deleteIconSourceFile) return true;
  return settings.deleteNewFileSource && selected.length > 0 && selected.every((item) => item.origin === "new");
}

/** How many selected items will have their source recycled, for the confirmation. */
export function sourcesRecycledCount(selected: readonly IconManagerItem[], settings: SourceFileSettings): number {
  return selected.filter((item) => itemDeletesSource(item, settings)).length;
}

/** Which commands put the acted-on items back into their previous visibility. */
export function undoPlan(previous: readonly IconManagerItem[]): { hide: string[]; unhide: string[] } {
  return {
    hide: previous.filter((item) => item.hidden).map((item) => item.id),
    unhide: previous.filter((item) => !item.hidden).map((item) => item.id),
  };
}

export function invalidReasonText(reason: string): string {
  if (reason === "entry_missing") return "入口文件不存在";
  if (reason === "target_unresolved") return "无法解析快捷方式目标";
  return "目标文件不存在";
}

export function lastPathComponent(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== "");
  return parts[parts.length - 1] ?? "-";
}

export function targets(ids: readonly string[]): Array<{ id: string }> {
  return ids.map((id) => ({ id }));
}
