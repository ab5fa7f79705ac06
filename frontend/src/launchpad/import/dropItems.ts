// Dropped paths before they become icons: cleaning the list, the names shown,
// the dropped items of the confirmation form, and the filter that keeps one
// drop from being handled twice when both drag sources report it.

import { isShellItemPath, pathDisplayName } from "../../lib/pathNames";
import type { EntryDraft, IconSource } from "../../dialogs/addIcon/entryDraft";

export interface DropItemInput {
  path: string;
  displayName?: string | null;
}

export interface DroppedDraft {
  key: string;
  selected: boolean;
  entryKind: "app";
  displayName: string;
  targetPath: string;
  launchArguments: string;
  workingDirectory: string;
  customIconPath: string;
  websiteIconBase64?: string;
  generatedIconBase64?: string;
  iconSource?: IconSource;
  iconColor?: string;
  iconText?: string;
  preview: string;
  previewLoading: boolean;
}

/** Trimmed, without empty paths, one item per path: the last one wins, at the place of the first. */
export function normalizeDropItems(items: readonly DropItemInput[]): Array<{ path: string; displayName: string }> {
  const byPath = new Map<string, { path: string; displayName: string }>();
  for (const item of items) {
    const path = typeof item?.path === "string" ? item.path.trim() : "";
    if (path === "") continue;
    const displayName = typeof item.displayName === "string" ? item.displayName.trim() : "";
    byPath.set(path, { path, displayName });
  }
  return [...byPath.values()];
}

/** A shell item shows the name the drop carried; anything else its file name. */
export function dropDisplayName(path: string, displayName?: string | null): string {
  const shown = (displayName ?? "").trim();
  if (isShellItemPath(path) && shown !== "") return shown;
  return pathDisplayName(path);
}

export function droppedDraftOf(item: { path: string; displayName?: string | null }): DroppedDraft {
  return {
    key: item.path,
    selected: true,
    entryKind: "app",
    displayName: dropDisplayName(item.path, item.displayName),
    targetPath: item.path,
    launchArguments: "",
    workingDirectory: "",
    customIconPath: "",
    preview: "",
    previewLoading: true,
  };
}

/** What the icon entry dialog starts from for a dropped item. */
export function entryDraftOfDropped(draft: DroppedDraft): Partial<EntryDraft> {
  const start: Partial<EntryDraft> = {
    entryKind: draft.entryKind,
    displayName: draft.displayName,
    targetPath: draft.targetPath,
    launchArguments: draft.launchArguments,
    workingDirectory: draft.workingDirectory,
    customIconPath: draft.customIconPath,
  };
  if (draft.websiteIconBase64 !== undefined) start.websiteIconBase64 = draft.websiteIconBase64;
  if (draft.generatedIconBase64 !== undefined) start.generatedIconBase64 = draft.generatedIconBase64;
  if (draft.iconSource !== undefined) start.iconSource = draft.iconSource;
  if (draft.iconColor !== undefined) start.iconColor = draft.iconColor;
  if (draft.iconText !== undefined) start.iconText = draft.iconText;
  return start;
}

/** The input of `create_icon_entry` for a dropped item, with the defaults of a plain drop. */
export function createInputOfDropped(draft: DroppedDraft): Record<string, string> {
  return {
    displayName: draft.displayName,
    targetPath: draft.targetPath,
    launchArguments: draft.launchArguments,
    workingDirectory: draft.workingDirectory,
    customIconPath: draft.customIconPath,
    websiteIconBase64: draft.websiteIconBase64 ?? "",
    generatedIconBase64: draft.generatedIconBase64 ?? "",
    iconSource: draft.iconSource || "target",
    iconColor: draft.iconColor || "none",
    iconText: draft.iconText ?? "",
  };
}

/** The items of a "pinnacove://native-file-drag" payload: its items when there are any, else its paths. */
export function itemsOfNativePayload(payload: unknown): DropItemInput[] {
  if (typeof payload !== "object" || payload === null) return [];
  const { items, paths } = payload as { items?: unknown; paths?: unknown };
  if (Array.isArray(items) && items.length > 0) {
    return items
      .filter((item): item is { path: string; displayName?: string } => typeof item === "object" && item !== null && typeof (item as { path?: unknown }).path === "string")
      .map((item) => ({ path: item.path, displayName: typeof item.displayName === "string" ? item.displayName : undefined }));
  }
  return Array.isArray(paths) ? paths.filter((p): p is string => typeof p === "string").map((path) => ({ path })) : [];
}

/** Local paths of the file: addresses a browser drop carries ("text/uri-list"). */
export function pathsOfUriList(text: string): string[] {
  const paths: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const entry = line.trim();
    if (entry === "" || entry.startsWith("#") || !/^file:/i.test(entry)) continue;
    try {
      const url = new URL(entry);
      let path = decodeURIComponent(url.pathname);
      if (/^\/[A-Za-z]:/.test(path)) path = path.slice(1).replace(/\//g, "\\");
      else if (url.host !== "") path = `\\\\${url.host}${path.replace(/\//g, "\\")}`;
      paths.push(path);
    } catch {
      // Not an address: ignored like any other text.
    }
  }
  return paths;
}

export const REPEATED_DROP_WINDOW_MS = 1000;

/**
 * The native drop target and the window's own drag events can both report
 * one drop; a path list equal to the one accepted within the last second is
 * the same drop again.
 */
export class RepeatedDropFilter {
  private last: { key: string; at: number } | null = null;

  constructor(
    private readonly now: () => number = () => Date.now(),
    private readonly windowMs: number = REPEATED_DROP_WINDOW_MS,
  ) {}

  accept(paths: readonly string[]): boolean {
    const key = paths.join("\n");
    const at = this.now();
    if (this.last !== null && this.last.key === key && at - this.last.at < this.windowMs) return false;
    this.last = { key, at };
    return true;
  }
}
