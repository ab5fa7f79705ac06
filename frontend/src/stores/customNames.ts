// "customNames.json": the names the user gave icons, keyed by the icon's path.

import type { StoreGetter } from "./keyValue";
import { storeFiles } from "./storeFiles";

export const CUSTOM_NAMES_FILE = "customNames.json";
export const CUSTOM_NAMES_KEY = "customNames";

export type CustomNames = Record<string, string>;

export function normalizeCustomNames(value: unknown): CustomNames {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const names: CustomNames = {};
  for (const [path, name] of Object.entries(value as Record<string, unknown>)) {
    if (typeof name === "string" && name !== "") names[path] = name;
  }
  return names;
}

const defaultGetter: StoreGetter = () => storeFiles.get(CUSTOM_NAMES_FILE);

/** Never fails: an unreadable file reads as no names. */
export async function loadCustomNames(getStore: StoreGetter = defaultGetter): Promise<CustomNames> {
  try {
    const store = await getStore();
    return normalizeCustomNames(await store.get<unknown>(CUSTOM_NAMES_KEY));
  } catch {
    return {};
  }
}

/** Stores the whole map and saves the file at once. */
export async function saveCustomNames(names: CustomNames, getStore: StoreGetter = defaultGetter): Promise<void> {
  const store = await getStore();
  await store.set(CUSTOM_NAMES_KEY, names);
  await store.save();
}
