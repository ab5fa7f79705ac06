// The stored arrangement of the launchpad: one JSON text per view under two
// keys of the layout store. This module is the only code that turns those
// texts into launcher items and back, and the only owner of the two keys.
//
// A page keeps the last text it stored per key, so that writing the same
// arrangement again sends nothing. The cache follows what the store holds:
// a failed write puts the previous entry back, or the unsent text would make
// every later write of that arrangement look done.

import { invoke } from "../ipc";
import { t } from "../i18n";
import { buildCoordinates, newFolderId, slotKeyOf } from "./slots";
import type {
  FolderLauncherItem,
  FolderSize,
  GridCell,
  IconLauncherItem,
  IconListItem,
  ItemCoordinates,
  LauncherItem,
} from "./types";

export { LAUNCHPAD_LAYOUT_RESET_EVENT } from "../ipc/events";

export const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";
export const SCROLL_LAYOUT_KEY = "pinnacove.launchpad.layout.scroll.v1";
export const LAYOUT_VERSION = 9;

export type LayoutScope = "paged" | "scroll";

export const SCROLL_GROUP_ICONS = [
  "grid", "briefcase", "code", "gamepad", "palette", "book", "music", "star", "house", "globe", "message",
  "camera", "video", "shopping", "wallet", "tools", "cloud", "mail", "calendar", "health", "travel", "food",
  "fitness", "archive", "terminal", "database", "security", "ideas", "team", "office", "lab", "projects",
  "notifications", "bookmarks", "ai", "storage", "thinking", "testing", "vehicles", "budget", "lists", "time",
  "coffee", "hardware", "downloads", "documents", "movies", "gifts", "education", "headphones", "images",
  "keys", "computers", "resources", "maps", "displays", "night", "news", "pets", "phone", "printing", "radio",
  "search", "settings", "mobile", "daytime", "tags", "achievements", "logistics", "television", "productivity",
  "nature",
] as const; // prettier-ignore

export type ScrollGroupIcon = (typeof SCROLL_GROUP_ICONS)[number];

export interface ScrollGroup {
  id: string;
  name: string;
  icon: ScrollGroupIcon;
  itemIds: string[];
}

export type StoredItem =
  | { type: "icon"; key: string }
  | { type: "folder"; id: string; name: string; size: FolderSize; children: string[] };

export interface PersistedLayout {
  items: unknown[];
  slots: Array<string | null> | null;
  dockKeys: Array<string | null>;
  pageSize?: number;
  columns?: number;
  coordinates?: ItemCoordinates[];
  geometryKey?: string;
  scrollGroups?: ScrollGroup[];
  scrollGroupItemsExplicit?: boolean;
}

export function layoutKeyOf(scope: string = "paged"): string {
  return scope === "scroll" ? SCROLL_LAYOUT_KEY : LAYOUT_KEY;
}

// ---- The last-written cache ----

// What the store holds for each key as far as this page knows: its own last
// write, or the text it last read while it had no write of its own under way.
// A page that loads and lays out an unchanged arrangement then sends nothing,
// so it cannot overwrite a text another writer stored meanwhile.
const lastWritten = new Map<string, string>();
const writesStarted = new Map<string, number>();
// Keys whose last read failed. The store may hold an arrangement this page has
// never seen, so nothing the page lays out meanwhile may replace it: writes to
// such a key are refused until a read of it succeeds (or a reset empties it).
const unreadKeys = new Set<string>();

/** Refused write: the key's stored text could not be read, so it is not replaced. */
export class LayoutNotReadError extends Error {
  constructor(key: string) {
    super(`The stored layout under "${key}" could not be read; it is left unchanged.`);
    this.name = "LayoutNotReadError";
  }
}

function assertReadable(key: string): void {
  if (unreadKeys.has(key)) throw new LayoutNotReadError(key);
}

/** Reads one key's text and records it, unless a write began while the read was out. */
async function readText(key: string): Promise<string | null> {
  const before = writesStarted.get(key) ?? 0;
  let text: string | null;
  try {
    text = await invoke<string | null>("get_layout_payload", { key });
  } catch (err) {
    unreadKeys.add(key);
    throw err;
  }
  unreadKeys.delete(key);
  if (typeof text === "string" && (writesStarted.get(key) ?? 0) === before) lastWritten.set(key, text);
  return typeof text === "string" ? text : null;
}

/** Sends one text and keeps the cache true to the store whatever the outcome. */
async function storeText(key: string, text: string): Promise<void> {
  writesStarted.set(key, (writesStarted.get(key) ?? 0) + 1);
  const had = lastWritten.has(key);
  const previous = lastWritten.get(key);
  lastWritten.set(key, text);
  try {
    await invoke<null>("set_layout_payload", { key, payload: text });
  } catch (err) {
    // Only undo our own entry: a later write may have replaced it meanwhile.
    if (lastWritten.get(key) === text) {
      if (had) lastWritten.set(key, previous!);
      else lastWritten.delete(key);
    }
    throw err;
  }
}

/** For tests: forget what this page stored. */
export function clearLayoutWriteCache(): void {
  lastWritten.clear();
  writesStarted.clear();
  unreadKeys.clear();
}

// ---- Parsing ----

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const isPositive = (value: unknown): value is number => typeof value === "number" && value > 0;
const isCellPart = (value: unknown): value is number => typeof value === "number" && Number.isInteger(value) && value >= 0;
const stringsOrNull = (values: unknown[]): Array<string | null> =>
  values.map((value) => (typeof value === "string" ? value : null));

function readCoordinates(value: unknown): ItemCoordinates[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const out: ItemCoordinates[] = [];
  for (const entry of value) {
    if (!isObject(entry) || typeof entry.id !== "string" || !Array.isArray(entry.cells)) continue;
    const cells: GridCell[] = [];
    for (const cell of entry.cells) {
      if (isObject(cell) && isCellPart(cell.page) && isCellPart(cell.row) && isCellPart(cell.col)) {
        cells.push({ page: cell.page, row: cell.row, col: cell.col });
      }
    }
    if (cells.length > 0) out.push({ id: entry.id, cells });
  }
  return out.length > 0 ? out : undefined;
}

function readScrollGroups(value: unknown[]): ScrollGroup[] {
  const out: ScrollGroup[] = [];
  value.forEach((entry, position) => {
    if (!isObject(entry) || typeof entry.name !== "string" || entry.name.trim() === "") return;
    // The icon name is matched exactly: a padded or capitalised name is not one of ours.
    if (typeof entry.icon !== "string" || !(SCROLL_GROUP_ICONS as readonly string[]).includes(entry.icon)) return;
    const id = typeof entry.id === "string" ? entry.id.trim() : "";
    out.push({
      id: id !== "" ? id : `scroll-group-migrated-${position + 1}`,
      name: entry.name,
      icon: entry.icon as ScrollGroupIcon,
      itemIds: Array.isArray(entry.itemIds) ? entry.itemIds.filter((x): x is string => typeof x === "string") : [],
    });
  });
  return out;
}

/** The parsed layout, or null when the payload is invalid; a text that is not JSON throws. */
export function parsePersistedLayout(text: string): PersistedLayout | null {
  const value: unknown = JSON.parse(text);
  if (!isObject(value) || !Array.isArray(value.items)) return null;
  const { version } = value;
  if (version === 1) return { items: value.items, slots: null, dockKeys: [] };
  if (version === 2) {
    return Array.isArray(value.slots) ? { items: value.items, slots: stringsOrNull(value.slots), dockKeys: [] } : null;
  }
  if (typeof version !== "number" || !Number.isInteger(version) || version < 3 || version > LAYOUT_VERSION) return null;
  if (!Array.isArray(value.slots) || !Array.isArray(value.dockKeys)) return null;
  const layout: PersistedLayout = {
    items: value.items,
    slots: stringsOrNull(value.slots),
    dockKeys: stringsOrNull(value.dockKeys),
  };
  if (version >= 5) {
    if (isPositive(value.pageSize)) layout.pageSize = value.pageSize;
    if (isPositive(value.columns)) layout.columns = value.columns;
  }
  if (version >= 6) {
    const coordinates = readCoordinates(value.coordinates);
    if (coordinates !== undefined) layout.coordinates = coordinates;
  }
  if (version >= 7 && typeof value.geometryKey === "string" && value.geometryKey.length > 0) {
    layout.geometryKey = value.geometryKey;
  }
  if (version >= 8 && Array.isArray(value.scrollGroups)) {
    layout.scrollGroups = readScrollGroups(value.scrollGroups);
    layout.scrollGroupItemsExplicit = version === 9;
  }
  return layout;
}

const errorMessage = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function parsePersistedLayoutStrict(text: string, scope: string = "paged"): PersistedLayout {
  const where = `for scope "${scope}" (key "${layoutKeyOf(scope)}")`;
  let layout: PersistedLayout | null;
  try {
    layout = parsePersistedLayout(text);
  } catch (err) {
    throw new Error(`Unable to parse persisted layout payload ${where}: ${errorMessage(err)}`);
  }
  if (layout === null) throw new Error(`Invalid persisted layout payload ${where}.`);
  return layout;
}

// ---- Reading ----

/**
 * What reading one view's arrangement gave. A missing key and a text that does
 * not parse are readable and mean no layout; a failure of the store or of the
 * call is not: the stored arrangement is still there, only unseen.
 */
export type LayoutRead = { readable: true; layout: PersistedLayout | null } | { readable: false; error: unknown };

export async function readLayoutResult(scope: string = "paged"): Promise<LayoutRead> {
  let text: string | null;
  try {
    text = await readText(layoutKeyOf(scope));
  } catch (error) {
    return { readable: false, error };
  }
  if (text === null) return { readable: true, layout: null };
  try {
    return { readable: true, layout: parsePersistedLayout(text) };
  } catch {
    return { readable: true, layout: null };
  }
}

/**
 * Never fails: every failure reads as no layout. The views use
 * `readLayoutResult`, which keeps a store failure apart; after such a failure
 * `writeLayout` refuses to store over the key until a read succeeds.
 */
export async function readLayout(scope: string = "paged"): Promise<PersistedLayout | null> {
  const read = await readLayoutResult(scope);
  return read.readable ? read.layout : null;
}

export async function readLayoutStrict(scope: string = "paged"): Promise<PersistedLayout | null> {
  const text = await readText(layoutKeyOf(scope));
  return text === null ? null : parsePersistedLayoutStrict(text, scope);
}

// ---- Writing ----

export function serializeItems(items: readonly LauncherItem[]): StoredItem[] {
  return items.map((item) =>
    item.kind === "icon"
      ? { type: "icon", key: item.key }
      : { type: "folder", id: item.id, name: item.name, size: item.size, children: item.children.map((c) => c.key) },
  );
}

interface PayloadFields {
  items: unknown[];
  slots: ReadonlyArray<string | null>;
  dockKeys: ReadonlyArray<string | null>;
  pageSize?: number;
  columns?: number;
  coordinates?: ItemCoordinates[];
  geometryKey?: string;
  scrollGroups?: ScrollGroup[];
}

/** Compact JSON in the stored field order; absent fields are left out, never null. */
export function payloadText(fields: PayloadFields): string {
  const out: Record<string, unknown> = {
    version: LAYOUT_VERSION,
    items: fields.items,
    slots: fields.slots,
    dockKeys: fields.dockKeys,
  };
  if (fields.pageSize != null) out.pageSize = fields.pageSize;
  if (fields.columns != null) out.columns = fields.columns;
  if (fields.coordinates != null) out.coordinates = fields.coordinates;
  if (fields.geometryKey != null) out.geometryKey = fields.geometryKey;
  if (fields.scrollGroups != null) out.scrollGroups = fields.scrollGroups;
  return JSON.stringify(out);
}

export const EMPTY_LAYOUT_TEXT = payloadText({ items: [], slots: [], dockKeys: [] });

/**
 * Stores the arrangement; an unchanged text is not sent again. Fails with
 * `LayoutNotReadError` while the key's last read failed.
 */
export async function writeLayout(
  items: readonly LauncherItem[],
  slots: ReadonlyArray<string | null>,
  dockKeys: ReadonlyArray<string | null>,
  pageSize?: number | null,
  columns?: number | null,
  geometryKey?: string | null,
  scrollGroups?: ScrollGroup[] | null,
  scope: string = "paged",
): Promise<void> {
  const metrics = isPositive(pageSize) && isPositive(columns);
  const text = payloadText({
    items: serializeItems(items),
    slots,
    dockKeys,
    pageSize: pageSize ?? undefined,
    columns: columns ?? undefined,
    coordinates: metrics ? buildCoordinates(slots, items, pageSize, columns) : undefined,
    geometryKey: geometryKey ?? undefined,
    scrollGroups: scrollGroups ?? undefined,
  });
  const key = layoutKeyOf(scope);
  assertReadable(key);
  if (lastWritten.get(key) === text) return;
  await storeText(key, text);
}

/** Stores a parsed layout as it is (the cache is not consulted); nothing stores the empty layout. */
export async function writePersistedLayout(layout: PersistedLayout | null | undefined, scope: string = "paged"): Promise<void> {
  if (layout == null) return writeLayout([], [], [], undefined, undefined, undefined, undefined, scope);
  const text = payloadText({
    items: layout.items,
    slots: layout.slots ?? [],
    dockKeys: layout.dockKeys ?? [],
    pageSize: layout.pageSize,
    columns: layout.columns,
    coordinates: layout.coordinates,
    geometryKey: layout.geometryKey,
    scrollGroups: layout.scrollGroups,
  });
  const key = layoutKeyOf(scope);
  assertReadable(key);
  await storeText(key, text);
}

/**
 * Empties both views' arrangements in one transaction, so that a failure
 * leaves both as they were rather than one reset and the other not.
 */
export async function resetLaunchpadLayout(): Promise<void> {
  const keys = [LAYOUT_KEY, SCROLL_LAYOUT_KEY];
  for (const key of keys) writesStarted.set(key, (writesStarted.get(key) ?? 0) + 1);
  await invoke<null>("set_layout_payloads", { entries: keys.map((key) => ({ key, payload: EMPTY_LAYOUT_TEXT })) });
  for (const key of keys) {
    lastWritten.set(key, EMPTY_LAYOUT_TEXT);
    // Emptied on purpose: what could not be read is gone now.
    unreadKeys.delete(key);
  }
}

// ---- Hydration ----

const LEGACY_PREFIX = /^(?:desktop|customapp):/;

export function stripKeyPrefix(key: string): string {
  return key.replace(LEGACY_PREFIX, "");
}

function isFolderSize(value: unknown): value is FolderSize {
  return value === "1x1" || value === "1x2" || value === "2x1" || value === "2x2";
}

interface HydratedItems {
  items: LauncherItem[];
  collapsedFolderAliases: Map<string, string>;
}

function hydrate(icons: readonly IconListItem[], stored: readonly unknown[] | null | undefined): HydratedItems {
  const byKey = new Map(icons.map((icon) => [icon.id, icon]));
  const placed = new Set<string>();
  const items: LauncherItem[] = [];
  const collapsedFolderAliases = new Map<string, string>();
  const take = (raw: unknown): IconLauncherItem | undefined => {
    if (typeof raw !== "string") return undefined;
    const key = stripKeyPrefix(raw);
    const icon = byKey.get(key);
    if (icon === undefined || placed.has(key)) return undefined;
    placed.add(key);
    return { kind: "icon", key, icon };
  };
  for (const entry of stored ?? []) {
    if (!isObject(entry)) continue;
    if (entry.type === "icon") {
      const item = take(entry.key);
      if (item !== undefined) items.push(item);
      continue;
    }
    if (!Array.isArray(entry.children)) continue;
    const children = entry.children.map(take).filter((c): c is IconLauncherItem => c !== undefined);
    const storedId = typeof entry.id === "string" ? entry.id : "";
    if (children.length >= 2) {
      const folder: FolderLauncherItem = {
        kind: "folder",
        id: storedId !== "" ? storedId : newFolderId(),
        name: typeof entry.name === "string" && entry.name !== "" ? entry.name : t("新文件夹"),
        size: isFolderSize(entry.size) ? entry.size : "1x1",
        children,
      };
      items.push(folder);
    } else if (children.length === 1) {
      items.push(children[0]!);
      if (storedId !== "") collapsedFolderAliases.set(`folder:${storedId}`, children[0]!.key);
    }
  }
  for (const icon of icons) {
    if (!placed.has(icon.id)) {
      placed.add(icon.id);
      items.push({ kind: "icon", key: icon.id, icon });
    }
  }
  return { items, collapsedFolderAliases };
}

export function hydrateItems(icons: readonly IconListItem[], stored: readonly unknown[] | null | undefined): LauncherItem[] {
  return hydrate(icons, stored).items;
}

export function hydrateLayout(
  icons: readonly IconListItem[],
  layout: PersistedLayout | null | undefined,
): { items: LauncherItem[]; layout: PersistedLayout | null } {
  const { items, collapsedFolderAliases: aliases } = hydrate(icons, layout?.items ?? null);
  if (layout == null || aliases.size === 0) return { items, layout: layout ?? null };
  const remap = <T extends string | null>(value: T): T => (value !== null && aliases.has(value) ? (aliases.get(value) as T) : value);
  return {
    items,
    layout: {
      ...layout,
      slots: layout.slots === null ? null : layout.slots.map(remap),
      dockKeys: layout.dockKeys.map(remap),
      ...(layout.coordinates && { coordinates: layout.coordinates.map((c) => ({ ...c, id: remap(c.id) })) }),
      ...(layout.scrollGroups && {
        scrollGroups: layout.scrollGroups.map((g) => ({ ...g, itemIds: g.itemIds.map(remap) })),
      }),
    },
  };
}

export function hydrateDockKeys(
  knownKeys: ReadonlySet<string> | readonly string[],
  stored: ReadonlyArray<string | null> | null | undefined,
): string[] {
  const known = knownKeys instanceof Set ? knownKeys : new Set(knownKeys as readonly string[]);
  const out: string[] = [];
  for (const entry of stored ?? []) {
    if (typeof entry !== "string") continue;
    const key = stripKeyPrefix(entry);
    if (known.has(key) && !out.includes(key)) out.push(key);
  }
  return out;
}

export { slotKeyOf };
