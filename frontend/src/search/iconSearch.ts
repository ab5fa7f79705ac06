// Matching launchpad icons and best-match catalogue entries against the
// keyword. Names match whole, by prefix, by word prefixes in order (so
// "vscode" finds "Visual Studio Code") or anywhere; ties are broken by the
// shortcut usage when recording is on, then by name.

import type { IconListItem } from "../layout/types";
import type { ShortcutUsageState } from "../stores/shortcutUsage";
import { folderKey, hasWildcard, type BestMatchConfig } from "./searchSettings";
import type { SearchResultItem } from "./searchTypes";

export interface LauncherCatalogEntry {
  path: string;
  name: string;
  parent: string;
  isFile: boolean;
  isFolder: boolean;
  targetPath: string;
  registeredApp: boolean;
}

export type IconSearchHit =
  | { kind: "icon"; key: string; name: string; path: string; score: number; icon: IconListItem }
  | { kind: "catalog"; key: string; name: string; path: string; score: number; entry: LauncherCatalogEntry };

export const MAX_ICON_HITS = 48;

const SCORE_EXACT = 1000;
const SCORE_PREFIX = 800;
const SCORE_WORDS = 600;
const SCORE_CONTAINS = 400;
const SCORE_PATH = 100;

/** Splits a name into lower-case words at blanks, punctuation and lower-to-upper case steps. */
export function nameWords(name: string): string[] {
  return name
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .toLowerCase()
    .split(/[\s\-_.·,()[\]+&/\\]+/u)
    .filter((word) => word !== "");
}

/** Whether the keyword is a run of word prefixes, the words taken in order (words may be skipped). */
function matchesWordPrefixes(keyword: string, words: readonly string[], from = 0): boolean {
  if (keyword === "") return true;
  for (let w = from; w < words.length; w += 1) {
    const word = words[w]!;
    for (let length = Math.min(word.length, keyword.length); length >= 1; length -= 1) {
      if (keyword.startsWith(word.slice(0, length)) && matchesWordPrefixes(keyword.slice(length), words, w + 1)) return true;
    }
  }
  return false;
}

/** 0 when the name does not match. */
export function matchScore(name: string, keyword: string, path = ""): number {
  const needle = keyword.trim().toLowerCase();
  if (needle === "") return 0;
  const hay = name.toLowerCase();
  if (hay === needle) return SCORE_EXACT;
  if (hay.startsWith(needle)) return SCORE_PREFIX;
  const compact = needle.replace(/\s+/g, "");
  if (compact !== "" && matchesWordPrefixes(compact, nameWords(name))) return SCORE_WORDS;
  if (hay.includes(needle)) return SCORE_CONTAINS;
  if (path !== "" && path.toLowerCase().includes(needle)) return SCORE_PATH;
  return 0;
}

function usageRank(usage: ShortcutUsageState | null, id: string): [number, number] {
  const entry = usage?.enabled ? usage.entries[id] : undefined;
  return entry === undefined ? [0, 0] : [entry.launchCount, entry.lastLaunchedAt];
}

function extensionOf(path: string): string {
  const name = path.replace(/[\\/]+$/, "").split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/**
 * The file hits of a page that count as best matches: inside an enabled
 * best-match folder (within its depth) and of a selected file type, or a
 * folder when folders are collected.
 */
export function selectBestMatchCandidates(items: readonly SearchResultItem[], config: BestMatchConfig): SearchResultItem[] {
  const roots = config.folders.filter((folder) => folder.enabled && folder.path.trim() !== "");
  if (roots.length === 0) return [];
  const wildcard = hasWildcard(config.extensions);
  const extensions = new Set(config.extensions);
  return items.filter((item) => {
    if (item.isFolder ? !config.includeFolders : !(wildcard || extensions.has(extensionOf(item.path)))) return false;
    const key = folderKey(item.path);
    return roots.some((root) => {
      const rootKey = folderKey(root.path);
      if (!key.startsWith(rootKey + "/")) return false;
      const depth = key.slice(rootKey.length + 1).split("/").length;
      return root.maxDepth === 0 || depth <= root.maxDepth;
    });
  });
}

export function catalogEntryOf(item: SearchResultItem): LauncherCatalogEntry {
  return { path: item.path, name: item.name, parent: item.parent, isFile: item.isFile, isFolder: item.isFolder, targetPath: "", registeredApp: false };
}

/** Icon hits first by score, then catalogue hits not already shown as an icon; at most MAX_ICON_HITS. */
export function searchIcons(
  icons: readonly IconListItem[],
  catalog: readonly LauncherCatalogEntry[],
  keyword: string,
  usage: ShortcutUsageState | null,
): IconSearchHit[] {
  if (keyword.trim() === "") return [];
  const iconHits: IconSearchHit[] = [];
  const seenPaths = new Set<string>();
  for (const icon of icons) {
    const score = matchScore(icon.name, keyword, icon.target_path ?? icon.path);
    if (score === 0) continue;
    iconHits.push({ kind: "icon", key: icon.id, name: icon.name, path: icon.path, score, icon });
  }
  for (const icon of icons) {
    seenPaths.add(icon.path.toLowerCase());
    if (icon.target_path) seenPaths.add(icon.target_path.toLowerCase());
  }
  iconHits.sort((a, b) => {
    if (b.score !== a.score) return b.score - a.score;
    const [countA, lastA] = usageRank(usage, a.key);
    const [countB, lastB] = usageRank(usage, b.key);
    if (countB !== countA) return countB - countA;
    if (lastB !== lastA) return lastB - lastA;
    return a.name.localeCompare(b.name);
  });
  const catalogHits: IconSearchHit[] = [];
  for (const entry of catalog) {
    const lower = entry.path.toLowerCase();
    if (seenPaths.has(lower) || (entry.targetPath !== "" && seenPaths.has(entry.targetPath.toLowerCase()))) continue;
    // Shortcut files are matched by the name without ".lnk".
    const name = entry.isFile ? entry.name.replace(/\.(lnk|url|appref-ms)$/i, "") : entry.name;
    const score = matchScore(name, keyword);
    if (score === 0) continue;
    seenPaths.add(lower);
    catalogHits.push({ kind: "catalog", key: `catalog:${lower}`, name, path: entry.path, score, entry });
  }
  catalogHits.sort((a, b) => b.score - a.score || a.name.localeCompare(b.name));
  return [...iconHits, ...catalogHits].slice(0, MAX_ICON_HITS);
}
