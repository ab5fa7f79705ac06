import { describe, expect, it, vi } from "vitest";
import {
  FILE_TYPE_GROUPS,
  createSearchSettingsClient,
  defaultSearchSettings,
  folderKey,
  hasFolder,
  hasWildcard,
  isGroupSelected,
  mergePresetFolders,
  normalizeBestMatchConfig,
  normalizeSearchSetting,
  searchSortOptions,
  toggleGroup,
  type BestMatchConfig,
} from "./searchSettings";

const group = (key: string) => FILE_TYPE_GROUPS.find((g) => g.key === key)!;

function layoutStore(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    if (command === "get_layout_payload") return data.get(args.key as string) ?? null;
    if (command === "set_layout_payload") {
      data.set(args.key as string, args.payload as string);
      return null;
    }
    throw new Error(`unexpected ${command}`);
  });
  return { data, invoke: invoke as unknown as <T>(c: string, a?: Record<string, unknown>) => Promise<T> };
}

describe("search settings client", () => {
  it("loads each field from search.<field>, normalised, with defaults for missing or unreadable values", async () => {
    const store = layoutStore({
      "search.debounceMs": "700",
      "search.maxResultsPerPage": "3.4",
      "search.liveOnType": "false",
      "search.sortBy": '"size_desc"',
      "search.defaultFilter": '"nonsense"',
      "search.matchCase": "not json",
      "search.autoStartRuntime": "true",
    });
    const settings = await createSearchSettingsClient(store.invoke).load();
    expect(settings.debounceMs).toBe(500);
    expect(settings.maxResultsPerPage).toBe(10);
    expect(settings.liveOnType).toBe(false);
    expect(settings.sortBy).toBe("size_desc");
    expect(settings.defaultFilter).toBe("all");
    expect(settings.matchCase).toBe(false);
    expect(settings.bestMatchFolders).toEqual(defaultSearchSettings().bestMatchFolders);
  });

  it("saves the normalised value as JSON under its key and answers it", async () => {
    const store = layoutStore();
    const client = createSearchSettingsClient(store.invoke);
    expect(await client.save("debounceMs", 700)).toBe(500);
    expect(store.data.get("search.debounceMs")).toBe("500");
    expect(await client.save("autoStartRuntime", false)).toBe(false);
    // The back end writes the same key with the same JSON form when it is absent.
    expect(store.data.get("search.autoStartRuntime")).toBe("false");
    expect(await client.save("sortBy", "bogus" as never)).toBe("relevance");
  });

  it("a failed read fails the load", async () => {
    const invoke = vi.fn(async () => {
      throw new Error("Failed to read layout payload from SQLite: locked");
    });
    await expect(createSearchSettingsClient(invoke as never).load()).rejects.toThrow("locked");
  });

  it("has the documented defaults", () => {
    const d = defaultSearchSettings();
    expect(d).toMatchObject({
      liveOnType: true,
      debounceMs: 50,
      autoSelectFirst: true,
      openOnEnter: true,
      openOnDoubleClick: true,
      defaultFilter: "all",
      maxResultsPerPage: 200,
      matchPath: false,
      matchCase: false,
      regex: false,
      matchWholeWord: false,
      sortBy: "relevance",
      rememberLastFilter: true,
      autoStartRuntime: true,
    });
    expect(d.bestMatchFolders).toEqual({
      folders: [],
      extensions: FILE_TYPE_GROUPS.slice(0, 4).flatMap((g) => [...g.extensions]),
      includeFolders: true,
      includeRegisteredApps: true,
      presetsApplied: false,
    });
    expect(searchSortOptions).toHaveLength(27);
  });
});

describe("best-match rules", () => {
  it("folder keys ignore case, slash direction, blanks and trailing slashes", () => {
    expect(folderKey("  C:\\Users\\Me\\Start Menu\\ ")).toBe("c:/users/me/start menu");
    const config: BestMatchConfig = { ...defaultSearchSettings().bestMatchFolders, folders: [{ path: "C:\\Tools", maxDepth: 2, enabled: true }] };
    for (const same of ["c:/tools", "C:\\TOOLS\\", "C:/Tools//"]) expect(hasFolder(config, same)).toBe(true);
    expect(hasFolder(config, "C:\\Tools2")).toBe(false);
  });

  it("toggles whole groups and keeps the list in group order", () => {
    let list = toggleGroup([], group("code"));
    list = toggleGroup(list, group("launcher"));
    expect(list).toEqual([...group("launcher").extensions, ...group("code").extensions]);
    // One extension of a group is enough for it to count as selected; toggling then removes all of it.
    expect(isGroupSelected(["png"], group("image"))).toBe(true);
    expect(toggleGroup(["png", "custom"], group("image"))).toEqual(["custom"]);
    expect(hasWildcard(toggleGroup(list, group("any")))).toBe(true);
  });

  it("merges presets not yet listed up to 16 folders, clamping their depth", () => {
    const base = defaultSearchSettings().bestMatchFolders;
    const listed = { ...base, folders: [{ path: "C:\\Start", maxDepth: 4, enabled: false }] };
    const merged = mergePresetFolders(listed, [
      { path: "c:/start/", maxDepth: 4 },
      { path: "D:\\Desk", maxDepth: 12 },
      { path: "E:\\Any", maxDepth: 0 },
    ]);
    expect(merged.folders).toEqual([
      { path: "C:\\Start", maxDepth: 4, enabled: false },
      { path: "D:\\Desk", maxDepth: 8, enabled: true },
      { path: "E:\\Any", maxDepth: 0, enabled: true },
    ]);
    expect(merged.presetsApplied).toBe(true);

    const full = { ...base, folders: Array.from({ length: 15 }, (_, i) => ({ path: `C:\\f${i}`, maxDepth: 2, enabled: true })) };
    expect(mergePresetFolders(full, [{ path: "X:\\a", maxDepth: 2 }, { path: "X:\\b", maxDepth: 2 }]).folders).toHaveLength(16);
  });

  it("cleans a stored configuration", () => {
    const cleaned = normalizeBestMatchConfig({
      folders: [{ path: "  C:\\A  ", maxDepth: -3 }, { path: "" }, "junk", { path: "C:\\B", maxDepth: 0, enabled: false }],
      extensions: [".EXE", "exe", "", 7, " Lnk "],
      includeFolders: "yes",
    });
    expect(cleaned.folders).toEqual([
      { path: "C:\\A", maxDepth: 1, enabled: true },
      { path: "C:\\B", maxDepth: 0, enabled: false },
    ]);
    expect(cleaned.extensions).toEqual(["exe", "lnk"]);
    expect(cleaned.includeFolders).toBe(true);
    expect(normalizeSearchSetting("bestMatchFolders", null)).toEqual(defaultSearchSettings().bestMatchFolders);
  });
});
