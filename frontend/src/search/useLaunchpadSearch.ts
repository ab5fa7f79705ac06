// The launchpad's file search state as a hook: one `SearchSession` per page,
// its snapshot read through React's external-store binding.

import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { invoke } from "../ipc";
import { selectBestMatchCandidates } from "./iconSearch";
import { createSearchSettingsClient, type Invoke } from "./searchSettings";
import { SearchSession } from "./searchSession";

export function useLaunchpadSearch({ enabled, invokeCommand = invoke as Invoke }: { enabled: boolean; invokeCommand?: Invoke }) {
  const [session] = useState(() => new SearchSession({ invoke: invokeCommand, settingsClient: createSearchSettingsClient(invokeCommand) }));
  const s = useSyncExternalStore(session.subscribe, session.getSnapshot);

  useEffect(() => {
    void session.reloadSettings().then(() => session.loadHistory());
  }, [session]);
  useEffect(() => () => session.dispose(), [session]);
  useEffect(() => session.setEnabled(enabled), [session, enabled]);

  const firstPage = useMemo(() => {
    const items = [];
    for (let i = 0; i < Math.min(s.loadedCount, s.settings.maxResultsPerPage); i += 1) {
      const item = session.getItemAt(i);
      if (item !== undefined) items.push(item);
    }
    return items;
    // pagesVersion marks a landed page; the session keeps the pages themselves.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [session, s.pagesVersion, s.loadedCount, s.settings.maxResultsPerPage]);
  const bestMatchCandidates = useMemo(
    () => selectBestMatchCandidates(firstPage, s.settings.bestMatchFolders),
    [firstPage, s.settings.bestMatchFolders],
  );

  const reloadSettings = useCallback(() => session.reloadSettings(), [session]);

  return {
    keyword: s.keyword,
    setKeyword: useCallback((keyword: string) => session.setKeyword(keyword), [session]),
    submitSearch: useCallback(() => session.submitSearch(), [session]),
    isKeywordCommitted: s.keyword === s.committedKeyword,
    searchPending: s.searchPending,
    hasCommittedQuery: s.committedKeyword.trim() !== "",
    loadedCount: s.loadedCount,
    bestMatchCandidates,
    getItemAt: session.getItemAt,
    pagesVersion: s.pagesVersion,
    setVisibleRange: useCallback((start: number, end: number) => session.setVisibleRange(start, end), [session]),
    requestRange: useCallback((start: number, end: number) => session.requestRange(start, end), [session]),
    loading: s.loading,
    loadingMore: s.loadingMore,
    error: s.error,
    runtimeState: s.runtimeState,
    totalResults: s.totalResults,
    selectedIndex: s.selectedIndex,
    setSelectedIndex: useCallback((index: number) => session.setSelectedIndex(index), [session]),
    moveSelection: useCallback((delta: number) => session.moveSelection(delta), [session]),
    resetResults: useCallback(() => session.resetResults(), [session]),
    retry: useCallback(() => session.retry(), [session]),
    ensureRuntime: useCallback(() => session.ensureRuntime(), [session]),
    filter: s.filter,
    setFilter: useCallback((filter: Parameters<SearchSession["setFilter"]>[0]) => session.setFilter(filter), [session]),
    matchPath: s.matchPath,
    setMatchPath: session.setMatchPath,
    matchCase: s.matchCase,
    setMatchCase: session.setMatchCase,
    regex: s.regex,
    setRegex: session.setRegex,
    wholeWord: s.wholeWord,
    setWholeWord: session.setWholeWord,
    sort: s.sort,
    setSort: session.setSort,
    history: s.history,
    applyHistoryEntry: useCallback((entry: Parameters<SearchSession["applyHistoryEntry"]>[0]) => session.applyHistoryEntry(entry), [session]),
    removeHistoryEntry: useCallback((index: number) => session.removeHistoryEntry(index), [session]),
    clearHistory: useCallback(() => session.clearHistory(), [session]),
    recordCurrentSearch: useCallback(() => session.recordCurrentSearch(), [session]),
    settings: s.settings,
    reloadSettings,
    clear: useCallback(() => session.clear(), [session]),
  };
}

export type LaunchpadSearch = ReturnType<typeof useLaunchpadSearch>;
