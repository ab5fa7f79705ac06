// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { IconListItem } from "../layout/types";
import type { ShortcutUsageState } from "../stores/shortcutUsage";
import { matchScore, searchIcons, selectBestMatchCandidates, type LauncherCatalogEntry } from "./iconSearch";
import { defaultBestMatchConfig, FILE_TYPE_GROUPS, toggleGroup, type BestMatchConfig } from "./searchSettings";
import type { SearchResultItem } from "./searchTypes";

function hit(path: string, isFolder = false): SearchResultItem {
  const name = path.split("\\").pop()!;
  return { path, name, parent: "", isFile: !isFolder, isFolder, iconBase64: "", highlightedName: name, highlightedPath: path, runCount: 0 };
}
function icon(id: string, name: string, path = `C:\\Apps\\${name}.lnk`): IconListItem {
  return { id, name, path };
}

describe("matchScore", () => {
  it.each([
    ["Visual Studio Code", "vscode", true],
    ["Visual Studio Code", "vsc", true],
    ["Visual Studio Code", "visual", true],
    ["Visual Studio Code", "studio", true],
    ["Visual Studio Code", "vcs", false],
    ["PowerShell", "psh", true],
    ["Notepad++", "note", true],
    ["Calculator", "xyz", false],
  ])("%s against %s matches: %s", (name, keyword, matches) => {
    expect(matchScore(name, keyword) > 0).toBe(matches);
  });

  it("ranks exact over prefix over word prefixes over contains", () => {
    const scores = [matchScore("code", "code"), matchScore("codec", "code"), matchScore("Cool Development", "code"), matchScore("xcode", "code")];
    expect([...scores].sort((a, b) => b - a)).toEqual(scores);
    expect(new Set(scores).size).toBe(4);
  });
});

describe("searchIcons", () => {
  const icons = [icon("a", "Chrome"), icon("b", "Chronos"), icon("c", "Notes")];
  const usage = (entries: ShortcutUsageState["entries"], enabled = true): ShortcutUsageState => ({ version: 1, enabled, entries });

  it("breaks ties by launch count, then last launch, when recording is on; by name when off", () => {
    const state = usage({ b: { launchCount: 3, lastLaunchedAt: 5 }, a: { launchCount: 3, lastLaunchedAt: 9 } });
    expect(searchIcons(icons, [], "chr", state).map((h) => h.key)).toEqual(["a", "b"]);
    const more = usage({ b: { launchCount: 4, lastLaunchedAt: 1 }, a: { launchCount: 3, lastLaunchedAt: 9 } });
    expect(searchIcons(icons, [], "chr", more).map((h) => h.key)).toEqual(["b", "a"]);
    expect(searchIcons(icons, [], "chr", usage(more.entries, false)).map((h) => h.key)).toEqual(["a", "b"]);
  });

  it("adds catalogue hits after icons, without the ones an icon already shows, shortcuts by their bare name", () => {
    const catalog: LauncherCatalogEntry[] = [
      { path: "C:\\Apps\\Chrome.lnk", name: "Chrome.lnk", parent: "C:\\Apps", isFile: true, isFolder: false, targetPath: "", registeredApp: false },
      { path: "C:\\Menu\\Chrome Canary.lnk", name: "Chrome Canary.lnk", parent: "C:\\Menu", isFile: true, isFolder: false, targetPath: "", registeredApp: false },
    ];
    const hits = searchIcons(icons, catalog, "chrome", null);
    expect(hits.map((h) => [h.kind, h.name])).toEqual([
      ["icon", "Chrome"],
      ["catalog", "Chrome Canary"],
    ]);
    expect(searchIcons(icons, catalog, "  ", null)).toEqual([]);
  });
});

describe("selectBestMatchCandidates", () => {
  const items = [
    hit("C:\\Start\\Code.lnk"),
    hit("C:\\Start\\run.ps1"),
    hit("C:\\Start\\report.pdf"),
    hit("C:\\Start\\data.xlsx"),
    hit("C:\\Start\\photo.png"),
    hit("C:\\Start\\song.mp3"),
    hit("C:\\Start\\backup.zip"),
    hit("C:\\Start\\app.json"),
    hit("C:\\Start\\odd.xyz"),
    hit("C:\\Start\\Tools", true),
    hit("C:\\Start\\a\\b\\deep.exe"),
    hit("D:\\Elsewhere\\Code.lnk"),
  ];
  const base: BestMatchConfig = { ...defaultBestMatchConfig(), folders: [{ path: "c:/start/", maxDepth: 2, enabled: true }], extensions: [] };
  const names = (config: BestMatchConfig) => selectBestMatchCandidates(items, config).map((i) => i.name);

  // Each group on its own picks its own kinds of file, and only inside the folder.
  it.each(
    FILE_TYPE_GROUPS.filter((g) => g.key !== "any").map((g, i) => [g.key, [["Code.lnk"], ["run.ps1"], ["report.pdf"], ["data.xlsx"], ["photo.png"], ["song.mp3"], ["backup.zip"], ["app.json"]][i]!] as const),
  )("group %s", (key, expected) => {
    const group = FILE_TYPE_GROUPS.find((g) => g.key === key)!;
    expect(names({ ...base, includeFolders: false, extensions: toggleGroup([], group) })).toEqual(expected);
  });

  it("the wildcard takes every file; folders follow their switch; depth and disabled folders count", () => {
    const any = FILE_TYPE_GROUPS.find((g) => g.key === "any")!;
    const all = { ...base, extensions: toggleGroup([], any) };
    expect(names(all)).toEqual(["Code.lnk", "run.ps1", "report.pdf", "data.xlsx", "photo.png", "song.mp3", "backup.zip", "app.json", "odd.xyz", "Tools"]);
    expect(names({ ...all, folders: [{ path: "C:\\Start", maxDepth: 0, enabled: true }] })).toContain("deep.exe");
    expect(names({ ...all, folders: [{ path: "C:\\Start", maxDepth: 0, enabled: false }] })).toEqual([]);
    expect(names({ ...base, extensions: [], includeFolders: true })).toEqual(["Tools"]);
  });
});
