// Icon and best-match hits for the search panel. The best-match catalogue is
// read once the panel is shown (and again when its folders change); answers
// for an older configuration are dropped.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { invoke } from "../ipc";
import type { IconListItem } from "../layout/types";
import { useShortcutUsage } from "../stores/useShortcutUsage";
import { catalogEntryOf, searchIcons, type IconSearchHit, type LauncherCatalogEntry } from "./iconSearch";
import { catalogConfigOf, type BestMatchConfig } from "./searchSettings";
import type { SearchSource } from "./searchKeyboard";
import type { SearchResultItem } from "./searchTypes";

export function useIconSearchResults(
  icons: readonly IconListItem[],
  keyword: string,
  source: SearchSource,
  bestMatchCandidates: readonly SearchResultItem[],
  visible: boolean,
  bestMatchFolders: BestMatchConfig,
): { results: IconSearchHit[]; recordLaunch: (iconId: string) => void } {
  const usage = useShortcutUsage();
  const [catalog, setCatalog] = useState<LauncherCatalogEntry[]>([]);
  const generation = useRef(0);
  const configText = JSON.stringify(catalogConfigOf(bestMatchFolders));
  const wantsCatalog = visible && source !== "everything";

  useEffect(() => {
    if (!wantsCatalog) return;
    const mine = ++generation.current;
    invoke<{ entries: LauncherCatalogEntry[] }>("get_launcher_catalog", { config: JSON.parse(configText) }).then(
      (answer) => mine === generation.current && setCatalog(Array.isArray(answer.entries) ? answer.entries : []),
      (err: unknown) => console.error("Failed to load best match catalog:", err),
    );
  }, [wantsCatalog, configText]);

  const merged = useMemo(() => {
    if (source === "icons" || bestMatchCandidates.length === 0) return catalog;
    const known = new Set(catalog.map((entry) => entry.path.toLowerCase()));
    return [...catalog, ...bestMatchCandidates.filter((item) => !known.has(item.path.toLowerCase())).map(catalogEntryOf)];
  }, [catalog, bestMatchCandidates, source]);

  const results = useMemo(
    () => (source === "everything" ? [] : searchIcons(icons, source === "icons" ? [] : merged, keyword, usage.state)),
    [icons, merged, keyword, source, usage.state],
  );

  const { recordLaunch: record } = usage;
  const recordLaunch = useCallback((iconId: string) => void record(iconId), [record]);
  return { results, recordLaunch };
}
