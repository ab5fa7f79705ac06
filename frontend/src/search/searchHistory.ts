// Recent searches: the keyword with the filter, match options and sort it
// ran with, newest first, kept in the layout store next to the settings.

import { searchFilterOptions, searchSortOptions, type SearchFilterValue, type SearchSortValue } from "./searchSettings";
import type { SearchOptions } from "./searchTypes";

export interface SearchHistoryEntry extends SearchOptions {
  keyword: string;
  searchedAt: number;
}

export const SEARCH_HISTORY_KEY = "search.history";
export const MAX_SEARCH_HISTORY = 20;

function sameSearch(a: SearchHistoryEntry, b: SearchHistoryEntry): boolean {
  return (
    a.keyword === b.keyword &&
    a.filter === b.filter &&
    a.matchPath === b.matchPath &&
    a.matchCase === b.matchCase &&
    a.regex === b.regex &&
    a.wholeWord === b.wholeWord &&
    a.sort === b.sort
  );
}

/** Puts the entry first; an earlier identical search moves up instead of repeating. Blank keywords are not kept. */
export function addHistoryEntry(history: readonly SearchHistoryEntry[], entry: SearchHistoryEntry): SearchHistoryEntry[] {
  const keyword = entry.keyword.trim();
  if (keyword === "") return [...history];
  const next = { ...entry, keyword };
  return [next, ...history.filter((each) => !sameSearch(each, next))].slice(0, MAX_SEARCH_HISTORY);
}

export function normalizeHistory(value: unknown): SearchHistoryEntry[] {
  if (!Array.isArray(value)) return [];
  const entries: SearchHistoryEntry[] = [];
  for (const item of value) {
    if (typeof item !== "object" || item === null) continue;
    const raw = item as Record<string, unknown>;
    if (typeof raw.keyword !== "string" || raw.keyword.trim() === "") continue;
    const bool = (v: unknown) => v === true;
    entries.push({
      keyword: raw.keyword.trim(),
      filter: searchFilterOptions.some((o) => o.value === raw.filter) ? (raw.filter as SearchFilterValue) : "all",
      matchPath: bool(raw.matchPath),
      matchCase: bool(raw.matchCase),
      regex: bool(raw.regex),
      wholeWord: bool(raw.wholeWord),
      sort: searchSortOptions.some((o) => o.value === raw.sort) ? (raw.sort as SearchSortValue) : "relevance",
      searchedAt: typeof raw.searchedAt === "number" && Number.isFinite(raw.searchedAt) ? raw.searchedAt : 0,
    });
    if (entries.length >= MAX_SEARCH_HISTORY) break;
  }
  return entries;
}
