// What the quick-import dialog does with the scan's candidates: which are shown, which are
// checked at first, how they group by source, and what is sent to import_app_entries.

export type ImportItemType = "shortcut" | "executable" | "uwp";
export type ImportStatus = "new" | "possible_duplicate" | "exact_duplicate";

/** One element of the answer of scan_installed_apps. */
export interface ImportCandidate {
  sourcePath: string;
  displayName: string;
  targetPath: string;
  itemType: ImportItemType;
  sourceLabel: string;
  status: ImportStatus;
  systemTool: boolean;
  mergedSources?: Record<string, number>;
}

/** The sources in the scan's own order; the labels are the back end's texts. */
export const SOURCE_LABELS = ["开始菜单", "公共开始菜单", "桌面", "公共桌面", "快速启动", "注册表", "商店应用"] as const;

/** A candidate's identity in the dialog: the scan merges by target, so source paths are unique. */
export function candidateKey(candidate: ImportCandidate): string {
  return candidate.sourcePath;
}

/** New applications are checked; duplicates and system tools are not. */
export function defaultSelection(candidates: readonly ImportCandidate[]): Set<string> {
  return new Set(candidates.filter((c) => c.status === "new" && !c.systemTool).map(candidateKey));
}

export function visibleCandidates(candidates: readonly ImportCandidate[], showSystemTools: boolean): ImportCandidate[] {
  return showSystemTools ? [...candidates] : candidates.filter((c) => !c.systemTool);
}

export interface SourceGroup {
  source: string;
  items: ImportCandidate[];
}

/** Groups in the order of SOURCE_LABELS (unknown labels last), each keeping the scan's order. */
export function groupBySource(candidates: readonly ImportCandidate[]): SourceGroup[] {
  const groups = new Map<string, ImportCandidate[]>();
  for (const candidate of candidates) {
    const list = groups.get(candidate.sourceLabel);
    if (list === undefined) groups.set(candidate.sourceLabel, [candidate]);
    else list.push(candidate);
  }
  const rank = (source: string) => {
    const index = (SOURCE_LABELS as readonly string[]).indexOf(source);
    return index < 0 ? SOURCE_LABELS.length : index;
  };
  return [...groups.entries()].sort((a, b) => rank(a[0]) - rank(b[0])).map(([source, items]) => ({ source, items }));
}

/** How many finds of other sources were merged into the candidate, and from which sources. */
export function mergedCount(candidate: ImportCandidate): number {
  return Object.values(candidate.mergedSources ?? {}).reduce((sum, n) => sum + n, 0);
}

/**
 * The entry import_app_entries gets: the found file itself (a shortcut, Internet shortcut or
 * program) or the Store target, which the library resolves as it does for any import.
 */
export function toImportEntry(candidate: ImportCandidate): { displayName: string; targetPath: string; origin: string } {
  return { displayName: candidate.displayName, targetPath: candidate.sourcePath, origin: "import" };
}
