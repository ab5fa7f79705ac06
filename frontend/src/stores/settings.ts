// "settings.json": the settings shared by every window and the back end. Reads
// answer the stored value when valid and the key's default otherwise; the
// first access of a page migrates the file to the current schema.

import { isValidAccentSetting, isValidBackgroundSetting, isFiniteInRange } from "./validators";
import type { KeyValueStore, StoreGetter } from "./keyValue";
import { storeFiles } from "./storeFiles";

export const SETTINGS_FILE = "settings.json";
export const SETTINGS_VERSION_KEY = "settingsVersion";
export const SETTINGS_VERSION = 15;

export interface SettingValues {
  iconSize: "large" | "medium" | "small";
  iconCornerRadius: number;
  iconOpacity: number;
  windowMode: "fullscreen" | "large" | "medium";
  titleLineCount: "one" | "two";
  launchpadGridViewMode: "paged" | "scroll";
  themeMode: "system" | "dark" | "light";
  themeAccentColor: string;
  launchpadBackgroundImage: string;
  launchpadBackgroundOverlay: number;
  launchpadBackgroundBlur: number;
  launchpadBackgroundSource: string;
  launchpadLabelTone: "white" | "black";
  selectedForegroundTone: "white" | "black";
  autoExtractThemeColor: boolean;
  windowStyle: "default";
  language: "zh" | "en";
  dockEnabled: boolean;
  windowPersistent: boolean;
  launchOnStartup: boolean;
  launchpadShortcut: string;
  launchpadOpenFocusTarget: "search" | "launchpad";
  iconManagerViewMode: "list" | "grid";
  iconContextMenuMode: "custom" | "system";
  deleteIconSourceFile: boolean;
  createFileTargetDir: string;
  deleteNewFileSource: boolean;
}

export type SettingKey = keyof SettingValues;

interface SettingSpec<K extends SettingKey> {
  defaultValue: SettingValues[K];
  valid: (value: unknown) => boolean;
}

const oneOf =
  (...options: readonly unknown[]) =>
  (value: unknown) =>
    options.includes(value);
const isBoolean = (value: unknown) => typeof value === "boolean";
const isText = (value: unknown) => typeof value === "string";
const inRange = (min: number, max: number) => (value: unknown) => isFiniteInRange(value, min, max);

// In the order the migration checks them.
const SPECS: { [K in SettingKey]: SettingSpec<K> } = {
  iconSize: { defaultValue: "medium", valid: oneOf("large", "medium", "small") },
  iconCornerRadius: { defaultValue: 25, valid: inRange(0, 50) },
  iconOpacity: { defaultValue: 100, valid: inRange(30, 100) },
  windowMode: { defaultValue: "medium", valid: oneOf("fullscreen", "large", "medium") },
  titleLineCount: { defaultValue: "two", valid: oneOf("one", "two") },
  launchpadGridViewMode: { defaultValue: "paged", valid: oneOf("paged", "scroll") },
  themeMode: { defaultValue: "system", valid: oneOf("system", "dark", "light") },
  themeAccentColor: { defaultValue: "#087eb0", valid: isValidAccentSetting },
  launchpadBackgroundImage: { defaultValue: "/wallpapers/cloud.png", valid: isValidBackgroundSetting },
  launchpadBackgroundOverlay: { defaultValue: 11, valid: inRange(0, 90) },
  launchpadBackgroundBlur: { defaultValue: 21, valid: inRange(0, 100) },
  launchpadBackgroundSource: { defaultValue: "builtin:sunny-clouds", valid: isText },
  launchpadLabelTone: { defaultValue: "white", valid: oneOf("white", "black") },
  selectedForegroundTone: { defaultValue: "white", valid: oneOf("white", "black") },
  autoExtractThemeColor: { defaultValue: true, valid: isBoolean },
  // Earlier versions stored native window styles here; only the default remains.
  windowStyle: { defaultValue: "default", valid: oneOf("default") },
  language: { defaultValue: "zh", valid: oneOf("zh", "en") },
  dockEnabled: { defaultValue: true, valid: isBoolean },
  windowPersistent: { defaultValue: true, valid: isBoolean },
  launchOnStartup: { defaultValue: true, valid: isBoolean },
  launchpadShortcut: { defaultValue: "Ctrl+Space", valid: isText },
  launchpadOpenFocusTarget: { defaultValue: "launchpad", valid: oneOf("search", "launchpad") },
  iconManagerViewMode: { defaultValue: "list", valid: oneOf("list", "grid") },
  iconContextMenuMode: { defaultValue: "custom", valid: oneOf("custom", "system") },
  deleteIconSourceFile: { defaultValue: false, valid: isBoolean },
  createFileTargetDir: { defaultValue: "", valid: isText },
  deleteNewFileSource: { defaultValue: true, valid: isBoolean },
};

export const SETTING_KEYS = Object.keys(SPECS) as SettingKey[];

export const SETTING_DEFAULTS: Readonly<SettingValues> = Object.fromEntries(
  SETTING_KEYS.map((key) => [key, SPECS[key].defaultValue]),
) as unknown as SettingValues;

export function isValidSetting<K extends SettingKey>(key: K, value: unknown): value is SettingValues[K] {
  return SPECS[key].valid(value);
}

/** The stored value when it is valid, else the key's default. */
export function settingOrDefault<K extends SettingKey>(key: K, value: unknown): SettingValues[K] {
  return isValidSetting(key, value) ? value : SPECS[key].defaultValue;
}

/** Brings a settings file of any earlier schema to the current one. Idempotent. */
export async function migrateSettings(store: KeyValueStore): Promise<void> {
  const storedVersion = await store.get<unknown>(SETTINGS_VERSION_KEY);
  const version = typeof storedVersion === "number" ? storedVersion : 0;
  for (const key of SETTING_KEYS) {
    const value = await store.get<unknown>(key);
    if (!isValidSetting(key, value)) await store.set(key, SPECS[key].defaultValue);
  }
  // Before version 8 the search box was the default focus; that choice was
  // never the user's, so it is reset once.
  if (version < 8) await store.set("launchpadOpenFocusTarget", "launchpad");
  if (storedVersion !== SETTINGS_VERSION) await store.set(SETTINGS_VERSION_KEY, SETTINGS_VERSION);
  const known = new Set<string>([...SETTING_KEYS, SETTINGS_VERSION_KEY]);
  for (const key of await store.keys()) {
    if (!known.has(key)) await store.delete(key);
  }
}

export class SettingsStore {
  private readonly getStore: StoreGetter;
  private migration: Promise<KeyValueStore> | null = null;

  constructor(getStore: StoreGetter) {
    this.getStore = getStore;
  }

  /** The migrated store; a failed migration is run again by the next caller. */
  private ready(): Promise<KeyValueStore> {
    if (this.migration === null) {
      const run = (async () => {
        const store = await this.getStore();
        await migrateSettings(store);
        return store;
      })();
      this.migration = run;
      run.catch(() => {
        if (this.migration === run) this.migration = null;
      });
    }
    return this.migration;
  }

  async read<K extends SettingKey>(key: K): Promise<SettingValues[K]> {
    const store = await this.ready();
    return settingOrDefault(key, await store.get<unknown>(key));
  }

  async readMany<K extends SettingKey>(keys: readonly K[]): Promise<Pick<SettingValues, K>> {
    const values = await Promise.all(keys.map((key) => this.read(key)));
    return Object.fromEntries(keys.map((key, i) => [key, values[i]])) as unknown as Pick<SettingValues, K>;
  }

  /** Stores the value as given; an invalid one is ignored by later reads. */
  async write<K extends SettingKey>(key: K, value: SettingValues[K]): Promise<void> {
    const store = await this.ready();
    await store.set(key, value);
  }
}

export const settingsStore = new SettingsStore(() => storeFiles.get(SETTINGS_FILE));

export function readSetting<K extends SettingKey>(key: K): Promise<SettingValues[K]> {
  return settingsStore.read(key);
}

export function readSettings<K extends SettingKey>(keys: readonly K[]): Promise<Pick<SettingValues, K>> {
  return settingsStore.readMany(keys);
}

export function writeSetting<K extends SettingKey>(key: K, value: SettingValues[K]): Promise<void> {
  return settingsStore.write(key, value);
}
