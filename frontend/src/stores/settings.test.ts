import { describe, expect, it } from "vitest";
import { MemoryStore } from "./testing/memoryStore";
import { migrateSettings, SETTING_DEFAULTS, SETTING_KEYS, SettingsStore, settingOrDefault, type SettingKey } from "./settings";

const bigDataUri = (length: number) => {
  const prefix = "data:image/png;base64,";
  return prefix + "A".repeat(length - prefix.length);
};

describe("setting validation", () => {
  it("has the 27 keys", () => {
    expect(SETTING_KEYS).toHaveLength(27);
    expect(SETTING_KEYS[0]).toBe("iconSize");
    expect(SETTING_KEYS[26]).toBe("deleteNewFileSource");
  });

  it.each<[SettingKey, unknown, unknown]>([
    ["iconCornerRadius", 60, 25],
    ["iconCornerRadius", 50, 50],
    ["iconCornerRadius", "10", 25],
    ["iconCornerRadius", Number.NaN, 25],
    ["iconOpacity", 29, 100],
    ["iconOpacity", 30, 30],
    ["iconSize", "huge", "medium"],
    ["windowStyle", "nativeAcrylic", "default"],
    ["language", "fr", "zh"],
    ["language", "en", "en"],
    ["themeAccentColor", "  #ABCDEF ", "  #ABCDEF "],
    ["themeAccentColor", "#abcde", "#087eb0"],
    ["themeAccentColor", "abcdef", "#087eb0"],
    ["themeAccentColor", "", ""],
    ["launchpadBackgroundImage", "/wallpapers/Ocean-Highway.jpg", "/wallpapers/Ocean-Highway.jpg"],
    ["launchpadBackgroundImage", "/wallpapers/other.jpg", "/wallpapers/cloud.png"],
    ["launchpadBackgroundImage", bigDataUri(1_600_001), "/wallpapers/cloud.png"],
    ["launchpadBackgroundImage", "data:image/gif;base64,AAAA", "/wallpapers/cloud.png"],
    ["launchpadBackgroundImage", "DATA:IMAGE/WEBP;BASE64,AAAA", "DATA:IMAGE/WEBP;BASE64,AAAA"],
    ["launchpadBackgroundOverlay", 91, 11],
    ["launchpadBackgroundBlur", 100, 100],
    ["dockEnabled", "true", true],
    ["deleteIconSourceFile", 1, false],
    ["launchpadShortcut", 5, "Ctrl+Space"],
    ["createFileTargetDir", "", ""],
  ])("%s stored as %j reads as %j", (key, stored, expected) => {
    expect(settingOrDefault(key, stored)).toEqual(expected);
  });

  it("keeps a data URI of exactly the limit", () => {
    const uri = bigDataUri(1_600_000);
    expect(settingOrDefault("launchpadBackgroundImage", uri)).toBe(uri);
  });
});

describe("migration", () => {
  it("brings a version 7 file to 15, resets the focus target and drops unknown keys", async () => {
    const store = new MemoryStore({
      settingsVersion: 7,
      launchpadOpenFocusTarget: "search",
      iconCornerRadius: 60,
      windowStyle: "nativeMica",
      language: "en",
      legacyBlur: true,
      obsoleteFlag: 3,
    });
    await migrateSettings(store);
    expect(store.data.settingsVersion).toBe(15);
    expect(store.data.launchpadOpenFocusTarget).toBe("launchpad");
    expect(store.data.iconCornerRadius).toBe(25);
    expect(store.data.windowStyle).toBe("default");
    expect(store.data.language).toBe("en");
    expect(Object.keys(store.data).sort()).toEqual([...SETTING_KEYS, "settingsVersion"].sort());
  });

  it.each([8, 14, 15])("keeps a chosen search focus from version %i on", async (version) => {
    const store = new MemoryStore({ settingsVersion: version, launchpadOpenFocusTarget: "search" });
    await migrateSettings(store);
    expect(store.data.launchpadOpenFocusTarget).toBe("search");
    expect(store.data.settingsVersion).toBe(15);
  });

  it("counts a non-number version as 0 and fills an empty file with defaults", async () => {
    const store = new MemoryStore({ settingsVersion: "15", launchpadOpenFocusTarget: "search" });
    await migrateSettings(store);
    expect(store.data.launchpadOpenFocusTarget).toBe("launchpad");
    const empty = new MemoryStore();
    await migrateSettings(empty);
    expect(empty.data).toEqual({ ...SETTING_DEFAULTS, settingsVersion: 15 });
  });

  it("is idempotent", async () => {
    const store = new MemoryStore({ settingsVersion: 3, iconSize: "small", junk: 1 });
    await migrateSettings(store);
    const once = structuredClone(store.data);
    await migrateSettings(store);
    expect(store.data).toEqual(once);
  });
});

describe("SettingsStore", () => {
  it("migrates once, reads defaults for bad values and writes values unchecked", async () => {
    const store = new MemoryStore({ settingsVersion: 15, iconOpacity: 10 });
    let opened = 0;
    const settings = new SettingsStore(async () => {
      opened++;
      return store;
    });
    expect(await settings.read("iconOpacity")).toBe(100);
    await settings.write("iconOpacity", 5);
    expect(store.data.iconOpacity).toBe(5);
    expect(await settings.read("iconOpacity")).toBe(100);
    expect(await settings.readMany(["language", "dockEnabled"])).toEqual({ language: "zh", dockEnabled: true });
    expect(opened).toBe(1);
  });

  it("runs a failed migration again on the next call", async () => {
    const store = new MemoryStore({ settingsVersion: 7 });
    let failing = true;
    store.failSet = () => (failing ? "store unavailable" : null);
    const settings = new SettingsStore(async () => store);
    await expect(settings.read("language")).rejects.toBe("store unavailable");
    failing = false;
    expect(await settings.read("language")).toBe("zh");
    expect(store.data.settingsVersion).toBe(15);
  });
});
