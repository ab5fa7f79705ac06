// The user's edits of the assistant's category knowledge base, kept in the layout store under
// "pinnacove.ai.icon-categories.v1" as { entries, deletedBuiltinNames }. The back end merges
// them over its built-in table when the chat agent runs; the functions here read, change and
// merge them by the same rules, so that the editor shows what the assistant will use.

export const ICON_CATEGORIES_KEY = "pinnacove.ai.icon-categories.v1";

/** The knowledge base never holds more rows than this; rows past it are dropped. */
export const MAX_CATEGORY_ROWS = 300;

export interface CategoryEntry {
  name: string;
  category: string;
}

export interface CategoryOverrides {
  /** Added rows, and built-in rows given another category, in the order they were made. */
  entries: CategoryEntry[];
  /** Built-in names the user deleted. */
  deletedBuiltinNames: string[];
}

export const NO_OVERRIDES: CategoryOverrides = { entries: [], deletedBuiltinNames: [] };

// Unicode white space as the back end trims it (the byte-order mark is not white space).
const WHITE_SPACE = "[\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]";
const EDGES = new RegExp(`^${WHITE_SPACE}+|${WHITE_SPACE}+$`, "gu");

export function trimWhiteSpace(text: string): string {
  return text.replace(EDGES, "");
}

/** The match key of a name: A-Z folded alone; other letters, Chinese included, stay as they are. */
export function nameKey(name: string): string {
  return name.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

/** Names match when their keys are equal. */
export function sameName(a: string, b: string): boolean {
  return a.length === b.length && nameKey(a) === nameKey(b);
}

/** Reads the stored text leniently: anything unusable reads as absent. */
export function parseOverrides(text: string | null | undefined): CategoryOverrides {
  if (text === null || text === undefined) return { entries: [], deletedBuiltinNames: [] };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { entries: [], deletedBuiltinNames: [] };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return { entries: [], deletedBuiltinNames: [] };
  const stored = value as Record<string, unknown>;
  const entries: CategoryEntry[] = [];
  if (Array.isArray(stored.entries)) {
    for (const element of stored.entries) {
      if (typeof element !== "object" || element === null || Array.isArray(element)) continue;
      const { name, category } = element as Record<string, unknown>;
      if (typeof name !== "string" || typeof category !== "string") continue;
      const entry = { name: trimWhiteSpace(name), category: trimWhiteSpace(category) };
      if (entry.name !== "" && entry.category !== "") entries.push(entry);
    }
  }
  const deletedBuiltinNames: string[] = [];
  if (Array.isArray(stored.deletedBuiltinNames)) {
    for (const element of stored.deletedBuiltinNames) {
      if (typeof element !== "string") continue;
      const name = trimWhiteSpace(element);
      if (name !== "") deletedBuiltinNames.push(name);
    }
  }
  return { entries, deletedBuiltinNames };
}

export function serializeOverrides(overrides: CategoryOverrides): string {
  return JSON.stringify({
    entries: overrides.entries.map(({ name, category }) => ({ name, category })),
    deletedBuiltinNames: overrides.deletedBuiltinNames,
  });
}

/**
 * The knowledge base before the row limit: the built-in rows that are neither deleted nor
 * replaced by an entry of the user, in table order, then the user's entries, each at the
 * place of its last occurrence.
 */
export function mergeUnlimited(builtin: readonly CategoryEntry[], overrides: CategoryOverrides): CategoryEntry[] {
  const deleted = new Set(overrides.deletedBuiltinNames.map(nameKey));
  const last = new Map<string, number>();
  overrides.entries.forEach((entry, index) => last.set(nameKey(entry.name), index));
  const kept = builtin.filter((row) => !deleted.has(nameKey(row.name)) && !last.has(nameKey(row.name)));
  const own = overrides.entries.filter((entry, index) => last.get(nameKey(entry.name)) === index);
  return [...kept, ...own].map(({ name, category }) => ({ name, category }));
}

/** The knowledge base the assistant uses. */
export function mergeCategories(builtin: readonly CategoryEntry[], overrides: CategoryOverrides): CategoryEntry[] {
  return mergeUnlimited(builtin, overrides).slice(0, MAX_CATEGORY_ROWS);
}

/** True when `next` would push rows past the limit that `current` kept. */
export function exceedsLimit(builtin: readonly CategoryEntry[], current: CategoryOverrides, next: CategoryOverrides): boolean {
  const after = mergeUnlimited(builtin, next).length;
  return after > MAX_CATEGORY_ROWS && after > mergeUnlimited(builtin, current).length;
}

function withoutEntry(entries: readonly CategoryEntry[], name: string): CategoryEntry[] {
  return entries.filter((entry) => !sameName(entry.name, name));
}

function withoutDeleted(names: readonly string[], name: string): string[] {
  return names.filter((gone) => !sameName(gone, name));
}

/**
 * Gives `name` the category: adds a row, moves one, or overrides a built-in row (a deleted
 * built-in row comes back). A built-in row given its own category again is plain built-in.
 */
export function setCategory(
  builtin: readonly CategoryEntry[],
  overrides: CategoryOverrides,
  name: string,
  category: string,
): CategoryOverrides {
  const key = trimWhiteSpace(name);
  const value = trimWhiteSpace(category);
  if (key === "" || value === "") return overrides;
  const base = builtin.find((row) => sameName(row.name, key));
  const entries = withoutEntry(overrides.entries, key);
  const deletedBuiltinNames = base === undefined ? overrides.deletedBuiltinNames : withoutDeleted(overrides.deletedBuiltinNames, key);
  if (base !== undefined && base.category === value) return { entries, deletedBuiltinNames };
  return { entries: [...entries, { name: base?.name ?? key, category: value }], deletedBuiltinNames };
}

/** Removes a row; a built-in row is remembered as deleted, so it can come back. */
export function deleteRow(builtin: readonly CategoryEntry[], overrides: CategoryOverrides, name: string): CategoryOverrides {
  const base = builtin.find((row) => sameName(row.name, name));
  const entries = withoutEntry(overrides.entries, name);
  const deleted = overrides.deletedBuiltinNames;
  if (base === undefined || deleted.some((gone) => sameName(gone, base.name))) return { entries, deletedBuiltinNames: deleted };
  return { entries, deletedBuiltinNames: [...deleted, base.name] };
}

/** Puts a built-in row back as the table has it: undeleted, and its own category again. */
export function restoreBuiltin(overrides: CategoryOverrides, name: string): CategoryOverrides {
  return {
    entries: withoutEntry(overrides.entries, name),
    deletedBuiltinNames: withoutDeleted(overrides.deletedBuiltinNames, name),
  };
}

export type CategoryRowKind = "builtin" | "modified" | "custom";

export interface CategoryRow extends CategoryEntry {
  kind: CategoryRowKind;
  /** The built-in table's category of this name, when the table has it. */
  builtinCategory?: string;
}

export interface CategoryGroup {
  name: string;
  rows: CategoryRow[];
}

export interface KnowledgeBaseView {
  /** Categories in order of first appearance, then those created in the editor and still empty. */
  groups: CategoryGroup[];
  /** Deleted built-in rows that no entry of the user replaces, in table order. */
  deleted: CategoryEntry[];
  /** Rows in effect. */
  total: number;
}

/** What the editor lists: the rows in effect by category, built-in rows in table order first. */
export function knowledgeBaseView(
  builtin: readonly CategoryEntry[],
  overrides: CategoryOverrides,
  createdCategories: readonly string[] = [],
): KnowledgeBaseView {
  const merged = mergeCategories(builtin, overrides);
  const table = new Map(builtin.map((row, index) => [nameKey(row.name), { row, index }]));
  const own = new Set(overrides.entries.map((entry) => nameKey(entry.name)));
  const rows = merged
    .map((row, index) => {
      const base = table.get(nameKey(row.name));
      const kind: CategoryRowKind = !own.has(nameKey(row.name)) ? "builtin" : base !== undefined ? "modified" : "custom";
      return { row: { ...row, kind, builtinCategory: base?.row.category }, order: base?.index ?? builtin.length + index };
    })
    .sort((a, b) => a.order - b.order);
  // Categories appear in the order the knowledge base first names them.
  const groups = new Map<string, CategoryRow[]>();
  for (const row of merged) if (!groups.has(row.category)) groups.set(row.category, []);
  for (const { row } of rows) groups.get(row.category)!.push(row);
  for (const name of createdCategories) if (!groups.has(name)) groups.set(name, []);
  const deletedKeys = new Set(overrides.deletedBuiltinNames.map(nameKey));
  const deleted = builtin.filter((row) => deletedKeys.has(nameKey(row.name)) && !own.has(nameKey(row.name)));
  return { groups: [...groups].map(([name, list]) => ({ name, rows: list })), deleted, total: merged.length };
}

/** Moves every row of one category to another name. */
export function renameCategory(
  builtin: readonly CategoryEntry[],
  overrides: CategoryOverrides,
  from: string,
  to: string,
): CategoryOverrides {
  const rows = mergeCategories(builtin, overrides).filter((row) => row.category === from);
  return rows.reduce((next, row) => setCategory(builtin, next, row.name, to), overrides);
}

/** Deletes every row of one category; its built-in rows stay restorable. */
export function deleteCategory(builtin: readonly CategoryEntry[], overrides: CategoryOverrides, category: string): CategoryOverrides {
  const rows = mergeCategories(builtin, overrides).filter((row) => row.category === category);
  return rows.reduce((next, row) => deleteRow(builtin, next, row.name), overrides);
}
