// Folder rules of the launchpad: membership, collapsing a folder that lost
// its icons, dissolving, and the folder made by a drop. Pure: items, slots
// and dock keys in, new ones out. Folders hold icons only, never folders.

import {
  DRAG_HOLE_KEY,
  buildCoordinates,
  canPlaceAt,
  compactEmptyPages,
  findResizeAnchor,
  itemSpan,
  newFolderId,
  packSlots,
  relayoutSlots,
  slotKeyOf,
  spanCells,
} from "../../layout/slots";
import { minimumPageDims } from "../grid/gridKit";
import type { FolderLauncherItem, IconLauncherItem, LauncherItem, Slots } from "../../layout/types";

export const FOLDER_NAME_MAX = 64;

export interface FolderLayout {
  items: LauncherItem[];
  outerSlots: Slots;
  dockKeys: string[];
}

export const folderKeyOf = (id: string) => `folder:${id}`;

function findFolder(items: readonly LauncherItem[], id: string): FolderLauncherItem | undefined {
  return items.find((item): item is FolderLauncherItem => item.kind === "folder" && item.id === id);
}

export function folderChildren(items: readonly LauncherItem[], folderId: string): IconLauncherItem[] {
  return findFolder(items, folderId)?.children ?? [];
}

export function findFolderIdOfKey(items: readonly LauncherItem[], key: string): string | null {
  for (const item of items) if (item.kind === "folder" && item.children.some((c) => c.key === key)) return item.id;
  return null;
}

export function draggedChildrenByFolder(items: readonly LauncherItem[], keys: Iterable<string>): Map<string, IconLauncherItem[]> {
  const wanted = new Set(keys);
  const out = new Map<string, IconLauncherItem[]>();
  if (wanted.size === 0) return out;
  for (const item of items) {
    if (item.kind !== "folder") continue;
    const hit = item.children.filter((c) => wanted.has(c.key));
    if (hit.length > 0) out.set(item.id, hit);
  }
  return out;
}

/**
 * The items as a drag shows them: dragged icons taken out of the folders that hold them (a
 * folder left with none is not shown) and listed as items of their own.
 */
export function pullDraggedOutOfFolders(items: readonly LauncherItem[], keys: Iterable<string>): LauncherItem[] {
  const byFolder = draggedChildrenByFolder(items, keys);
  if (byFolder.size === 0) return [...items];
  const out: LauncherItem[] = [];
  const pulled: IconLauncherItem[] = [];
  for (const item of items) {
    const dragged = item.kind === "folder" ? byFolder.get(item.id) : undefined;
    if (item.kind !== "folder" || dragged === undefined) {
      out.push(item);
      continue;
    }
    const gone = new Set(dragged.map((c) => c.key));
    const kept = item.children.filter((c) => !gone.has(c.key));
    if (kept.length > 0) out.push({ ...item, children: kept });
    pulled.push(...dragged);
  }
  const present = new Set(out.map((i) => (i.kind === "icon" ? i.key : `folder:${i.id}`)));
  return [...out, ...pulled.filter((c) => !present.has(c.key))];
}

export function setFolderChildren(
  items: readonly LauncherItem[],
  folderId: string,
  children: readonly IconLauncherItem[],
  { collapseSingleChild = true }: { collapseSingleChild?: boolean } = {},
): LauncherItem[] {
  const out: LauncherItem[] = [];
  for (const item of items) {
    if (item.kind !== "folder" || item.id !== folderId) out.push(item);
    else if (children.length >= 2 || (children.length === 1 && !collapseSingleChild)) out.push({ ...item, children: [...children] });
    else if (children.length === 1) out.push(children[0]!);
  }
  return out;
}

/** A folder with one child left becomes that child in place; with none it goes. */
export function collapseFolderInLayout(layout: FolderLayout, folderId: string): FolderLayout {
  const folder = findFolder(layout.items, folderId);
  if (folder === undefined || folder.children.length >= 2) return layout;
  const key = folderKeyOf(folderId);
  const child = folder.children[0];
  if (child !== undefined) {
    return {
      items: layout.items.map((item) => (item === folder ? child : item)),
      outerSlots: layout.outerSlots.map((k) => (k === key ? child.key : k)),
      dockKeys: layout.dockKeys.map((k) => (k === key ? child.key : k)),
    };
  }
  return {
    items: layout.items.filter((item) => item !== folder),
    outerSlots: layout.outerSlots.map((k) => (k === key ? null : k)),
    dockKeys: layout.dockKeys.filter((k) => k !== key),
  };
}

export function withDragHole(keys: readonly string[], key: string): Array<string> | null {
  const index = keys.indexOf(key);
  if (index < 0) return null;
  const out = [...keys];
  out[index] = DRAG_HOLE_KEY;
  return out;
}

/** The folder's icons replace it: the first in its place, the others in the first free cells. */
export function dissolveFolder(
  layout: FolderLayout,
  folderId: string,
  { columns, pageSize }: { columns: number; pageSize: number },
): FolderLayout | null {
  const folder = findFolder(layout.items, folderId);
  if (folder === undefined) return null;
  const key = folderKeyOf(folderId);
  const items: LauncherItem[] = layout.items.flatMap((item) => (item === folder ? folder.children : [item]));
  const slots: Slots = [...layout.outerSlots];
  while (slots.length < pageSize) slots.push(null);
  let dockKeys = [...layout.dockKeys];
  const children = folder.children.map((c) => c.key);
  let rest = children;
  let cursor = 0;
  const dockIndex = dockKeys.indexOf(key);
  const slotIndex = slots.indexOf(key);
  if (dockIndex >= 0 && children.length > 0) {
    dockKeys[dockIndex] = children[0]!;
    rest = children.slice(1);
  } else if (slotIndex >= 0 && children.length > 0) {
    slots[slotIndex] = children[0]!;
    rest = children.slice(1);
    cursor = slotIndex + 1;
  }
  dockKeys = dockKeys.filter((k) => k !== key);
  for (let i = 0; i < slots.length; i += 1) if (slots[i] === key) slots[i] = null;
  const one = { cols: 1, rows: 1 };
  for (const child of rest) {
    let placed = -1;
    for (let step = 0; step < slots.length; step += 1) {
      const index = (cursor + step) % slots.length;
      if (canPlaceAt(slots, items, index, one, columns, pageSize)) {
        placed = index;
        break;
      }
    }
    if (placed < 0) {
      placed = Math.ceil(slots.length / pageSize) * pageSize;
      while (slots.length < placed + pageSize) slots.push(null);
    }
    slots[placed] = child;
    cursor = placed + 1;
  }
  return { items, outerSlots: slots, dockKeys };
}

/** The folder a drop on an icon makes: the target first, then the dropped icon, in the target's place. */
export function createFolderFromDrop(
  layout: FolderLayout,
  targetKey: string,
  droppedKey: string,
  name: string,
  id: string = newFolderId(),
): FolderLayout | null {
  const target = layout.items.find((item) => item.kind === "icon" && item.key === targetKey) as IconLauncherItem | undefined;
  const dropped =
    (layout.items.find((item) => item.kind === "icon" && item.key === droppedKey) as IconLauncherItem | undefined) ??
    layout.items.flatMap((item) => (item.kind === "folder" ? item.children : [])).find((c) => c.key === droppedKey);
  if (target === undefined || dropped === undefined || targetKey === droppedKey) return null;
  const folder: FolderLauncherItem = { kind: "folder", id, name, size: "1x1", children: [target, dropped] };
  const key = folderKeyOf(id);
  const items = layout.items
    .map((item) => (item === target ? folder : item))
    .filter((item) => !(item.kind === "icon" && item.key === droppedKey))
    .map((item) => (item.kind === "folder" && item !== folder ? { ...item, children: item.children.filter((c) => c.key !== droppedKey) } : item));
  return {
    items,
    outerSlots: layout.outerSlots.map((k) => (k === targetKey ? key : k === droppedKey ? null : k)),
    dockKeys: layout.dockKeys.map((k) => (k === targetKey ? key : k)).filter((k) => k !== droppedKey),
  };
}

/** Appends the icons to the folder in the given order; they leave the items, slots and dock. */
export function addIconsToFolder(layout: FolderLayout, folderId: string, icons: readonly IconLauncherItem[]): FolderLayout {
  const folder = findFolder(layout.items, folderId);
  if (folder === undefined) return layout;
  const fresh = icons.filter((icon) => !folder.children.some((c) => c.key === icon.key));
  const moving = new Set(fresh.map((icon) => icon.key));
  const updated: FolderLauncherItem = { ...folder, children: [...folder.children, ...fresh] };
  return {
    items: layout.items
      .filter((item) => !(item.kind === "icon" && moving.has(item.key)))
      .map((item) => (item === folder ? updated : item)),
    outerSlots: layout.outerSlots.map((k) => (k !== null && moving.has(k) ? null : k)),
    dockKeys: layout.dockKeys.filter((k) => !moving.has(k)),
  };
}

/** Trimmed, at most 64 characters; blanks keep the old name. */
export function resolveFolderName(draft: string, current: string): string {
  const text = draft.trim().slice(0, FOLDER_NAME_MAX);
  return text === "" ? current : text;
}

export function renameFolder(items: readonly LauncherItem[], folderId: string, draft: string): LauncherItem[] {
  return items.map((item) =>
    item.kind === "folder" && item.id === folderId ? { ...item, name: resolveFolderName(draft, item.name) } : item,
  );
}

export { slotKeyOf };

/**
 * A folder takes a new size: it keeps its place where the new block fits
 * best, what stood in the block moves on row by row, and a page is inserted
 * after the folder's page when the next page cannot take the displaced items.
 */
/**
 * Resizes a folder on pages of `dims`. A span the pages cannot hold (a two-wide folder on
 * one-column pages, a two-high one on one-row pages) first gives the pages their new minimum
 * dimensions, and the slots move onto them before the folder looks for its anchor there.
 */
export function resizeFolderOnPages(
  slots: Slots,
  outerItems: readonly LauncherItem[],
  folderId: string,
  size: FolderLauncherItem["size"],
  dims: { columns: number; pageSize: number },
): { items: LauncherItem[]; slots: Slots; dims: { columns: number; pageSize: number } } | null {
  const folder = findFolder(outerItems, folderId);
  if (folder === undefined || folder.size === size) return null;
  const withNewSize = outerItems.map((item) => (item === folder ? { ...folder, size } : item));
  const next = minimumPageDims(withNewSize, dims.columns, dims.pageSize);
  const moved =
    next.columns === dims.columns && next.pageSize === dims.pageSize
      ? slots
      : relayoutSlots(slots, outerItems, dims.pageSize, next.pageSize, dims.columns, next.columns, buildCoordinates(slots, outerItems, dims.pageSize, dims.columns));
  const result = resizeFolderInSlots(moved, outerItems, folderId, size, next.columns, next.pageSize);
  return result && { ...result, dims: next };
}

export function resizeFolderInSlots(
  slots: Slots,
  outerItems: readonly LauncherItem[],
  folderId: string,
  size: FolderLauncherItem["size"],
  columns: number,
  pageSize: number,
): { items: LauncherItem[]; slots: Slots } | null {
  const folder = findFolder(outerItems, folderId);
  if (folder === undefined || folder.size === size) return null;
  const resized: FolderLauncherItem = { ...folder, size };
  const items = outerItems.map((item) => (item === folder ? resized : item));
  const key = folderKeyOf(folderId);
  const anchor = slots.indexOf(key);
  if (anchor < 0) return { items, slots };
  const preferred =
    findResizeAnchor({ slots, items: outerItems, itemId: key, currentAnchorIndex: anchor, currentSpan: itemSpan(folder), nextSpan: itemSpan(resized), columns, pageSize }) ??
    anchor;
  let base: Slots = [...slots];
  const block = spanCells(preferred, itemSpan(resized), columns, pageSize) ?? [preferred];
  const displaced = block.filter((cell) => typeof base[cell] === "string" && base[cell] !== key && base[cell] !== DRAG_HOLE_KEY).length;
  const nextStart = (Math.floor(preferred / pageSize) + 1) * pageSize;
  let emptyNext = 0;
  for (let i = nextStart; i < nextStart + pageSize; i += 1) if (base[i] === null || base[i] === undefined) emptyNext += 1;
  if (displaced > emptyNext) {
    while (base.length < nextStart) base.push(null);
    base = [...base.slice(0, nextStart), ...new Array<string | null>(pageSize).fill(null), ...base.slice(nextStart)];
  }
  const packed = packSlots(base, items, pageSize, columns, {
    preferredAnchorById: new Map([[key, preferred]]),
    spillStrategy: "row-major-forward",
  });
  return { items, slots: compactEmptyPages(packed, pageSize) };
}
