// The file search state behind the launchpad's search panel, free of React so
// that its timing can be tested with fake timers. Every keystroke supersedes
// the previous query: each query gets a new generation, and an answer that
// comes back for an older generation is dropped, so a late page for an old
// keyword can never replace the results of a newer one. Results arrive one
// page at a time; further pages are asked for as the list scrolls.

import { errorText } from "../lib/errors";
import {
  defaultSearchSettings,
  searchFilterOptions,
  type Invoke,
  type SearchFilterValue,
  type SearchSettings,
  type SearchSettingsClient,
  type SearchSortValue,
} from "./searchSettings";
import { addHistoryEntry, normalizeHistory, SEARCH_HISTORY_KEY, type SearchHistoryEntry } from "./searchHistory";
import {
  describeSearchError,
  isSupersededError,
  type SearchFilesResponse,
  type SearchOptions,
  type SearchQuery,
  type SearchResultItem,
  type SearchRuntimeState,
  type SearchRuntimeStatus,
} from "./searchTypes";

export const LAST_FILTER_KEY = "search.lastFilter";

/** How often, and after how long, a query the engine answered busy for another caller is asked again. */
const BUSY_RETRIES = 3;
const BUSY_RETRY_DELAY_MS = 40;

export interface SearchSnapshot extends SearchOptions {
  keyword: string;
  /** The keyword whose results are shown (the last one answered). */
  committedKeyword: string;
  searchPending: boolean;
  loading: boolean;
  loadingMore: boolean;
  error: string | null;
  runtimeState: SearchRuntimeState;
  totalResults: number;
  loadedCount: number;
  selectedIndex: number;
  history: SearchHistoryEntry[];
  settings: SearchSettings;
  /** Changes whenever a page lands, so that views re-read `getItemAt`. */
  pagesVersion: number;
}

export interface SearchSessionDeps {
  invoke: Invoke;
  settingsClient: SearchSettingsClient;
  now?: () => number;
}

function withPrefix(filter: SearchFilterValue, keyword: string): string {
  const prefix = searchFilterOptions.find((option) => option.value === filter)?.prefix ?? "";
  return prefix + keyword;
}

export class SearchSession {
  private snapshot: SearchSnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly pages = new Map<number, SearchResultItem[]>();
  private readonly pagesInFlight = new Set<number>();
  private generation = 0;
  private debounceTimer: ReturnType<typeof setTimeout> | null = null;
  private visibleEnd = 0;
  private enabled = true;
  private settingsLoaded = false;
  private runtimeGeneration = 0;

  constructor(private readonly deps: SearchSessionDeps) {
    const settings = defaultSearchSettings();
    this.snapshot = {
      keyword: "",
      committedKeyword: "",
      searchPending: false,
      loading: false,
      loadingMore: false,
      error: null,
      runtimeState: "unknown",
      totalResults: 0,
      loadedCount: 0,
      selectedIndex: -1,
      history: [],
      settings,
      pagesVersion: 0,
      filter: settings.defaultFilter,
      matchPath: settings.matchPath,
      matchCase: settings.matchCase,
      regex: settings.regex,
      wholeWord: settings.matchWholeWord,
      sort: settings.sortBy,
    };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): SearchSnapshot => this.snapshot;

  private update(patch: Partial<SearchSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    for (const listener of this.listeners) listener();
  }

  private get pageSize(): number {
    return this.snapshot.settings.maxResultsPerPage;
  }

  // ---- settings, history and runtime ----

  /** Loads the settings; the first load also takes the defaults of the options and the remembered filter. */
  async reloadSettings(): Promise<void> {
    let settings: SearchSettings;
    try {
      settings = await this.deps.settingsClient.load();
    } catch (err) {
      console.error("Failed to load search settings:", err);
      return;
    }
    if (this.settingsLoaded) {
      this.update({ settings });
      return;
    }
    this.settingsLoaded = true;
    let filter = settings.defaultFilter;
    if (settings.rememberLastFilter) {
      const remembered = await this.readStored(LAST_FILTER_KEY);
      if (searchFilterOptions.some((option) => option.value === remembered)) filter = remembered as SearchFilterValue;
    }
    this.update({
      settings,
      filter,
      matchPath: settings.matchPath,
      matchCase: settings.matchCase,
      regex: settings.regex,
      wholeWord: settings.matchWholeWord,
      sort: settings.sortBy,
    });
  }

  private async readStored(key: string): Promise<unknown> {
    try {
      const text = await this.deps.invoke<string | null>("get_layout_payload", { key });
      return text === null || text === undefined ? undefined : JSON.parse(text);
    } catch {
      return undefined;
    }
  }

  private writeStored(key: string, value: unknown, failure: string): void {
    this.deps.invoke<null>("set_layout_payload", { key, payload: JSON.stringify(value) }).catch((err: unknown) => {
      console.error(failure, err);
    });
  }

  async loadHistory(): Promise<void> {
    this.update({ history: normalizeHistory(await this.readStored(SEARCH_HISTORY_KEY)) });
  }

  private setHistory(history: SearchHistoryEntry[]): void {
    this.update({ history });
    this.writeStored(SEARCH_HISTORY_KEY, history, "Failed to save search history:");
  }

  recordCurrentSearch(): void {
    const s = this.snapshot;
    const now = this.deps.now?.() ?? Date.now();
    this.setHistory(
      addHistoryEntry(s.history, {
        keyword: s.keyword,
        filter: s.filter,
        matchPath: s.matchPath,
        matchCase: s.matchCase,
        regex: s.regex,
        wholeWord: s.wholeWord,
        sort: s.sort,
        searchedAt: now,
      }),
    );
  }

  applyHistoryEntry(entry: SearchHistoryEntry): void {
    this.update({
      keyword: entry.keyword,
      filter: entry.filter,
      matchPath: entry.matchPath,
      matchCase: entry.matchCase,
      regex: entry.regex,
      wholeWord: entry.wholeWord,
      sort: entry.sort,
    });
    this.submitSearch();
  }

  removeHistoryEntry(index: number): void {
    if (index < 0 || index >= this.snapshot.history.length) return;
    this.setHistory(this.snapshot.history.filter((_, i) => i !== index));
  }

  clearHistory(): void {
    if (this.snapshot.history.length > 0) this.setHistory([]);
  }

  /** Starts the engine when the settings allow it, else asks for its state only. */
  async ensureRuntime(): Promise<void> {
    if (!this.enabled) return;
    const mine = ++this.runtimeGeneration;
    const command = this.snapshot.settings.autoStartRuntime ? "start_search_runtime" : "get_search_runtime_status";
    try {
      const status = await this.deps.invoke<SearchRuntimeStatus>(command);
      if (mine !== this.runtimeGeneration) return;
      this.update({ runtimeState: status.state, error: null });
    } catch (err) {
      if (mine !== this.runtimeGeneration) return;
      const described = describeSearchError(errorText(err));
      console.error("Failed to start search runtime:", err);
      this.update({ runtimeState: described.state ?? "unavailable", error: described.text });
    }
  }

  /** The retry of the panel: the runtime first, then the current keyword again. */
  async retry(): Promise<void> {
    await this.ensureRuntime();
    this.submitSearch();
  }

  setEnabled(enabled: boolean): void {
    if (this.enabled === enabled) return;
    this.enabled = enabled;
    if (!enabled) {
      this.cancelDebounce();
      this.resetResults();
    } else if (this.snapshot.keyword.trim() !== "") {
      this.submitSearch();
    }
  }

  // ---- keyword and options ----

  setKeyword(keyword: string): void {
    if (keyword === this.snapshot.keyword) return;
    this.update({ keyword, selectedIndex: -1, searchPending: keyword.trim() !== "" && keyword !== this.snapshot.committedKeyword });
    if (keyword.trim() === "") {
      this.cancelDebounce();
      this.resetResults();
      return;
    }
    if (!this.snapshot.settings.liveOnType || !this.enabled) return;
    this.cancelDebounce();
    this.debounceTimer = setTimeout(() => {
      this.debounceTimer = null;
      this.runQuery();
    }, this.snapshot.settings.debounceMs);
  }

  /** Runs the current keyword now (Enter, history, option changes). */
  submitSearch(): void {
    this.cancelDebounce();
    this.runQuery();
  }

  private cancelDebounce(): void {
    if (this.debounceTimer !== null) clearTimeout(this.debounceTimer);
    this.debounceTimer = null;
  }

  private setOption(patch: Partial<SearchOptions>): void {
    this.update(patch);
    if (this.snapshot.keyword.trim() !== "" && this.enabled) this.submitSearch();
  }

  setFilter(filter: SearchFilterValue): void {
    this.setOption({ filter });
    if (this.snapshot.settings.rememberLastFilter) this.writeStored(LAST_FILTER_KEY, filter, "Failed to remember search filter:");
  }
  setMatchPath = (matchPath: boolean) => this.setOption({ matchPath });
  setMatchCase = (matchCase: boolean) => this.setOption({ matchCase });
  setRegex = (regex: boolean) => this.setOption({ regex });
  setWholeWord = (wholeWord: boolean) => this.setOption({ wholeWord });
  setSort = (sort: SearchSortValue) => this.setOption({ sort });

  // ---- results ----

  /** Forgets the shown results; answers still under way are dropped. */
  resetResults(): void {
    this.generation += 1;
    this.pages.clear();
    this.pagesInFlight.clear();
    this.visibleEnd = 0;
    this.update({
      committedKeyword: "",
      searchPending: false,
      loading: false,
      loadingMore: false,
      totalResults: 0,
      loadedCount: 0,
      selectedIndex: -1,
      pagesVersion: this.snapshot.pagesVersion + 1,
      error: this.snapshot.runtimeState === "not_installed" || this.snapshot.runtimeState === "unavailable" ? this.snapshot.error : null,
    });
  }

  clear(): void {
    this.cancelDebounce();
    this.update({ keyword: "" });
    this.resetResults();
  }

  private query(keyword: string, offset: number): SearchQuery {
    const s = this.snapshot;
    return {
      keyword: withPrefix(s.filter, keyword),
      offset,
      limit: this.pageSize,
      matchPath: s.matchPath,
      matchCase: s.matchCase,
      regex: s.regex,
      wholeWord: s.wholeWord,
      sort: s.sort,
    };
  }

  private runQuery(attempt = 0): void {
    const keyword = this.snapshot.keyword;
    if (keyword.trim() === "" || !this.enabled) {
      this.resetResults();
      return;
    }
    this.generation += 1;
    const mine = this.generation;
    this.pagesInFlight.clear();
    this.update({ loading: true, searchPending: true });
    const request = this.query(keyword, 0);
    this.deps.invoke<SearchFilesResponse>("search_files", { query: request }).then(
      (response) => {
        if (mine !== this.generation) return;
        this.pages.clear();
        this.pages.set(0, response.items);
        this.visibleEnd = 0;
        const first = response.items.length > 0 && this.snapshot.settings.autoSelectFirst ? 0 : -1;
        this.update({
          committedKeyword: keyword,
          searchPending: this.snapshot.keyword !== keyword,
          loading: false,
          loadingMore: false,
          error: null,
          runtimeState: response.runtimeState,
          totalResults: response.totalResults,
          loadedCount: response.items.length,
          selectedIndex: first,
          pagesVersion: this.snapshot.pagesVersion + 1,
        });
      },
      (err: unknown) => {
        if (mine !== this.generation) return;
        const text = errorText(err);
        // The engine gave this query's turn to a newer request. None of ours is newer (the
        // generation is still this one), so another caller took it: ask again a few times
        // rather than leave the shown keyword without its results.
        if (isSupersededError(text)) {
          if (attempt < BUSY_RETRIES) {
            this.cancelDebounce();
            this.debounceTimer = setTimeout(() => {
              this.debounceTimer = null;
              this.runQuery(attempt + 1);
            }, BUSY_RETRY_DELAY_MS);
            return;
          }
          this.update({ loading: false, searchPending: this.snapshot.keyword !== keyword });
          return;
        }
        console.error("Failed to search files:", err);
        const described = describeSearchError(text);
        this.pages.clear();
        this.update({
          committedKeyword: keyword,
          searchPending: this.snapshot.keyword !== keyword,
          loading: false,
          loadingMore: false,
          error: described.text,
          runtimeState: described.state ?? this.snapshot.runtimeState,
          totalResults: 0,
          loadedCount: 0,
          selectedIndex: -1,
          pagesVersion: this.snapshot.pagesVersion + 1,
        });
      },
    );
  }

  getItemAt = (index: number): SearchResultItem | undefined => {
    if (index < 0) return undefined;
    const size = this.pageSize;
    return this.pages.get(Math.floor(index / size))?.[index % size];
  };

  /** Items 0..n-1 that are loaded without a gap. */
  private contiguousCount(): number {
    let count = 0;
    for (let page = 0; ; page += 1) {
      const items = this.pages.get(page);
      if (items === undefined) return count;
      count += items.length;
      if (items.length < this.pageSize) return count;
    }
  }

  /** Asks for every page that covers [start, end) and is neither loaded nor under way. */
  requestRange(start: number, end: number): void {
    const s = this.snapshot;
    if (s.committedKeyword === "" || s.loading || s.error !== null) return;
    const last = Math.min(end, s.totalResults);
    if (last <= start) return;
    const size = this.pageSize;
    for (let page = Math.floor(Math.max(0, start) / size); page * size < last; page += 1) {
      if (this.pages.has(page) || this.pagesInFlight.has(page)) continue;
      this.loadPage(page);
    }
  }

  private loadPage(page: number): void {
    const mine = this.generation;
    const keyword = this.snapshot.committedKeyword;
    this.pagesInFlight.add(page);
    this.update({ loadingMore: true });
    const request = this.query(keyword, page * this.pageSize);
    const settle = () => {
      this.pagesInFlight.delete(page);
      return mine === this.generation;
    };
    this.deps.invoke<SearchFilesResponse>("search_files", { query: request }).then(
      (response) => {
        if (!settle()) return;
        this.pages.set(page, response.items);
        this.update({
          loadingMore: this.pagesInFlight.size > 0,
          totalResults: response.totalResults,
          loadedCount: this.contiguousCount(),
          pagesVersion: this.snapshot.pagesVersion + 1,
        });
        // The view may have scrolled on while this page was under way.
        this.requestRange(this.visibleEnd, this.visibleEnd + 1);
      },
      (err: unknown) => {
        if (!settle()) return;
        const text = errorText(err);
        if (!isSupersededError(text)) console.error("Failed to load more search results:", err);
        this.update({ loadingMore: this.pagesInFlight.size > 0 });
      },
    );
  }

  /** The list's visible rows: the next page is fetched as they come near the end of what is loaded. */
  setVisibleRange(start: number, end: number): void {
    this.visibleEnd = end;
    const ahead = Math.ceil(this.pageSize / 4);
    this.requestRange(start, end + ahead);
  }

  setSelectedIndex(index: number): void {
    const count = this.snapshot.loadedCount;
    const next = count === 0 ? -1 : Math.min(count - 1, Math.max(-1, index));
    if (next !== this.snapshot.selectedIndex) this.update({ selectedIndex: next });
  }

  /** Moves the selection; moving past the loaded part loads the next page. */
  moveSelection(delta: number): void {
    const s = this.snapshot;
    if (s.loadedCount === 0) return;
    const from = s.selectedIndex < 0 ? (delta > 0 ? -1 : s.loadedCount) : s.selectedIndex;
    const next = Math.min(s.loadedCount - 1, Math.max(0, from + delta));
    this.update({ selectedIndex: next });
    if (next >= s.loadedCount - 1) this.requestRange(s.loadedCount, s.loadedCount + 1);
  }

  dispose(): void {
    this.cancelDebounce();
    this.generation += 1;
    this.listeners.clear();
  }
}
