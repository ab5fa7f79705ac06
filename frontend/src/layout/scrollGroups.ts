// The scroll view's groups as a stored payload holds them: every launcher
// item outside the dock belongs to exactly one group. Whoever reads a payload
// makes its group list whole here: unique ids, a name for every group, and
// each outer item in exactly one group.

import type { ScrollGroup, ScrollGroupIcon } from "./layoutPayload";

export const MIGRATED_GROUP_PREFIX = "scroll-group-migrated-";

export interface NormalizeOptions {
  groups: readonly Partial<ScrollGroup>[] | null | undefined;
  outerItemIds: readonly string[];
  legacySlots?: ReadonlyArray<string | null> | null;
  legacyPageSize?: number;
  hasExplicitItems: boolean;
  defaultName: (position: number) => string;
  preferredGroupId?: string | null;
}

export function uniqueScrollGroupId(candidate: string, position: number, taken: Set<string>): string {
  const trimmed = candidate.trim();
  const base = trimmed !== "" ? trimmed : `${MIGRATED_GROUP_PREFIX}${position + 1}`;
  let id = base;
  for (let n = 2; taken.has(id); n += 1) id = `${base}-${n}`;
  taken.add(id);
  return id;
}

export function normalizeScrollGroups(o: NormalizeOptions): ScrollGroup[] {
  const outer = new Set(o.outerItemIds);
  const legacy = o.legacySlots ?? [];
  const source: readonly Partial<ScrollGroup>[] =
    o.groups && o.groups.length > 0 ? o.groups : [{ id: `${MIGRATED_GROUP_PREFIX}1`, name: o.defaultName(0), icon: "grid", itemIds: [] }];
  const taken = new Set<string>();
  const out: ScrollGroup[] = source.map((group, i) => {
    const name = typeof group.name === "string" ? group.name.trim() : "";
    return {
      id: uniqueScrollGroupId(typeof group.id === "string" ? group.id : "", i, taken),
      name: name !== "" ? name : o.defaultName(i),
      icon: (group.icon ?? "grid") as ScrollGroupIcon,
      itemIds: [],
    };
  });
  const assigned = new Set<string>();
  const assign = (group: ScrollGroup, id: unknown) => {
    if (typeof id !== "string" || id === "" || !outer.has(id) || assigned.has(id)) return;
    assigned.add(id);
    group.itemIds.push(id);
  };
  if (o.hasExplicitItems) {
    source.forEach((group, i) => {
      for (const id of Array.isArray(group.itemIds) ? group.itemIds : []) assign(out[i]!, id);
    });
  } else {
    const m = Math.max(1, Math.floor(o.legacyPageSize ?? 1));
    out.forEach((group, i) => {
      for (let s = i * m; s < i * m + m && s < legacy.length; s += 1) assign(group, legacy[s]);
    });
    const last = out[out.length - 1]!;
    for (let s = out.length * m; s < legacy.length; s += 1) assign(last, legacy[s]);
  }
  const receiver = out.find((g) => g.id === o.preferredGroupId) ?? out[out.length - 1]!;
  for (const id of o.outerItemIds) assign(receiver, id);
  return out;
}
