// Turning the assistant's groups into a launchpad arrangement: each group of
// at least two icons becomes a folder where its first icon stood, in the
// item order, the slots and the scroll groups alike; icons in the dock stay
// there, and every other icon keeps its place.

import { t } from "../i18n";
import { hydrateDockKeys, hydrateLayout, type PersistedLayout, type ScrollGroup } from "../layout/layoutPayload";
import { newFolderId, slotKeyOf } from "../layout/slots";
import type { FolderLauncherItem, IconLauncherItem, IconListItem, LauncherItem } from "../layout/types";
import { normalizeScrollGroups } from "../layout/scrollGroups";

/** One group as the assistant's commands answer and take it. */
export interface AiGroup {
  folder_name: string;
  icon_keys: string[];
  folder_size?: string;
}

export type LayoutViewMode = "paged" | "scroll";

/** What `writeLayout` takes, in its order. */
export interface OrganizedLayout {
  items: LauncherItem[];
  slots: Array<string | null>;
  dockKeys: string[];
  pageSize?: number;
  columns?: number;
  geometryKey?: string;
  scrollGroups?: ScrollGroup[];
  /** The folders the groups became. */
  folderCount: number;
}

/** The smallest group that becomes a folder. */
export const MIN_GROUP_ICONS = 2;

/**
 * The groups that would become folders: keys of known icons outside the dock,
 * each icon in its first group only, and then only groups of at least two.
 */
export function effectiveGroups(groups: readonly AiGroup[], eligible: ReadonlySet<string>): AiGroup[] {
  const taken = new Set<string>();
  const out: AiGroup[] = [];
  for (const group of groups) {
    const keys = group.icon_keys.filter((key) => {
      if (!eligible.has(key) || taken.has(key)) return false;
      taken.add(key);
      return true;
    });
    if (keys.length >= MIN_GROUP_ICONS) out.push({ ...group, icon_keys: keys });
    else for (const key of keys) taken.delete(key);
  }
  return out;
}

export function buildOrganizedLayout(options: {
  icons: readonly IconListItem[];
  before: PersistedLayout | null;
  groups: readonly AiGroup[];
  viewMode: LayoutViewMode;
  newId?: () => string;
}): OrganizedLayout {
  const makeId = options.newId ?? newFolderId;
  const { items: hydrated, layout } = hydrateLayout(options.icons, options.before);
  const dockKeys = hydrateDockKeys(
    options.icons.map((icon) => icon.id),
    layout?.dockKeys,
  );
  const dock = new Set(dockKeys);
  const eligible = new Set(options.icons.map((icon) => icon.id).filter((id) => !dock.has(id)));
  const groups = effectiveGroups(options.groups, eligible);

  const iconItems = new Map<string, IconLauncherItem>();
  for (const item of hydrated) {
    if (item.kind === "icon") iconItems.set(item.key, item);
    else for (const child of item.children) iconItems.set(child.key, child);
  }
  const groupOf = new Map<string, number>();
  const folders: FolderLauncherItem[] = groups.map((group, index) => {
    for (const key of group.icon_keys) groupOf.set(key, index);
    const name = group.folder_name.trim();
    return {
      kind: "folder",
      id: makeId(),
      name: name !== "" ? name : t("新文件夹"),
      size: "1x1",
      children: group.icon_keys.map((key) => iconItems.get(key)!),
    };
  });

  // What became of each old folder's slot key: itself, its lone remaining child, or nothing.
  const oldFolderKeys = new Map<string, string | null>();
  const items: LauncherItem[] = [];
  const placed = new Set<number>();
  const placeGroupOf = (key: string) => {
    const index = groupOf.get(key)!;
    if (placed.has(index)) return;
    placed.add(index);
    items.push(folders[index]!);
  };
  for (const item of hydrated) {
    if (item.kind === "icon") {
      if (groupOf.has(item.key)) placeGroupOf(item.key);
      else items.push(item);
      continue;
    }
    const kept = item.children.filter((child) => !groupOf.has(child.key));
    const key = slotKeyOf(item);
    if (kept.length >= 2) {
      items.push(kept.length === item.children.length ? item : { ...item, children: kept });
      oldFolderKeys.set(key, key);
    } else if (kept.length === 1) {
      items.push(kept[0]!);
      oldFolderKeys.set(key, kept[0]!.key);
    } else {
      oldFolderKeys.set(key, null);
    }
    for (const child of item.children) if (groupOf.has(child.key)) placeGroupOf(child.key);
  }

  const outerKeys = items.map(slotKeyOf).filter((key) => !dock.has(key));
  const outer = new Set(outerKeys);
  /** A stored key list with grouped icons turned into their folder (at the first member) and old folders followed. */
  const remap = (list: ReadonlyArray<string | null>): Array<string | null> => {
    const seen = new Set<number>();
    const used = new Set<string>();
    return list.map((value) => {
      if (value === null) return null;
      let next: string | null = value;
      const group = groupOf.get(value);
      if (group !== undefined) {
        if (seen.has(group)) return null;
        seen.add(group);
        next = slotKeyOf(folders[group]!);
      } else if (oldFolderKeys.has(value)) {
        next = oldFolderKeys.get(value)!;
      }
      if (next === null || !outer.has(next) || used.has(next)) return null;
      used.add(next);
      return next;
    });
  };

  let slots: Array<string | null>;
  if (layout?.slots) {
    slots = remap(layout.slots);
    const present = new Set(slots.filter((value): value is string => value !== null));
    for (const key of outerKeys) if (!present.has(key)) slots.push(key);
  } else {
    slots = [...outerKeys];
  }

  let scrollGroups: ScrollGroup[] | undefined;
  if (options.viewMode === "scroll") {
    const stored = layout?.scrollGroups;
    scrollGroups = normalizeScrollGroups({
      groups: stored?.map((group) => ({
        ...group,
        itemIds: remap(group.itemIds).filter((id): id is string => id !== null),
      })),
      outerItemIds: outerKeys,
      hasExplicitItems: stored !== undefined && stored.length > 0,
      defaultName: (index) => t("网格 {index}", { index: index + 1 }),
    });
  } else {
    scrollGroups = layout?.scrollGroups;
  }

  return {
    items,
    slots,
    dockKeys,
    pageSize: layout?.pageSize,
    columns: layout?.columns,
    geometryKey: layout?.geometryKey,
    scrollGroups,
    folderCount: folders.length,
  };
}
