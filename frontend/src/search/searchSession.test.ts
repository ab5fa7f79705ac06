import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSearchSettingsClient, type Invoke, type SearchSettings } from "./searchSettings";
import { SearchSession } from "./searchSession";
import type { SearchFilesResponse, SearchQuery, SearchResultItem } from "./searchTypes";

function item(path: string): SearchResultItem {
  const name = path.split("\\").pop()!;
  return { path, name, parent: path.slice(0, -name.length - 1), isFile: true, isFolder: false, iconBase64: "", highlightedName: name, highlightedPath: path, runCount: 0 };
}

interface PendingSearch {
  query: SearchQuery;
  resolve(total: number): void;
  reject(text: string): void;
}

/** A back end whose searches answer only when the test says so. */
function fakeBackend(settings: Partial<SearchSettings> = {}) {
  const layout = new Map<string, string>(Object.entries(settings).map(([field, value]) => [`search.${field}`, JSON.stringify(value)]));
  const searches: PendingSearch[] = [];
  const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    switch (command) {
      case "get_layout_payload":
        return layout.get(args.key as string) ?? null;
      case "set_layout_payload":
        layout.set(args.key as string, args.payload as string);
        return null;
      case "start_search_runtime":
        return { state: "installed_ready", provider: "installed", message: null };
      case "search_files":
        return new Promise<SearchFilesResponse>((resolve, reject) => {
          const query = args.query as SearchQuery;
          searches.push({
            query,
            resolve: (total) => {
              const count = Math.max(0, Math.min(query.limit, total - query.offset));
              const items = Array.from({ length: count }, (_, i) => item(`C:\\${query.keyword}\\${query.offset + i}.txt`));
              resolve({ items, offset: query.offset, limit: query.limit, totalResults: total, hasMore: query.offset + count < total, provider: "installed", runtimeState: "installed_ready", tookMs: 1 });
            },
            reject: (text) => reject(text),
          });
        });
      default:
        throw `Command ${command} not found`;
    }
  }) as unknown as Invoke;
  const session = new SearchSession({ invoke, settingsClient: createSearchSettingsClient(invoke), now: () => 1_000 });
  return { session, searches, calls, layout, invoke };
}

async function settle() {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
}

async function typeLetters(session: SearchSession, word: string, gapMs: number) {
  for (let i = 1; i <= word.length; i += 1) {
    session.setKeyword(word.slice(0, i));
    await vi.advanceTimersByTimeAsync(gapMs);
  }
}

describe("SearchSession", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("waits the setting's debounce and sends one query for letters typed faster than it", async () => {
    const { session, searches } = fakeBackend({ debounceMs: 200, maxResultsPerPage: 50 });
    await session.reloadSettings();
    await typeLetters(session, "report", 80);
    expect(searches).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(120);
    expect(searches.map((s) => s.query.keyword)).toEqual(["report"]);
    expect(searches[0]!.query).toMatchObject({ offset: 0, limit: 50, sort: "relevance", matchCase: false });
    expect(session.getSnapshot().searchPending).toBe(true);
  });

  it("drops superseded and late answers: only the newest keyword's first page is ever shown", async () => {
    const { session, searches } = fakeBackend({ debounceMs: 50, maxResultsPerPage: 10 });
    await session.reloadSettings();
    const shown: string[] = [];
    session.subscribe(() => {
      const first = session.getItemAt(0);
      if (first !== undefined) shown.push(session.getSnapshot().committedKeyword);
    });
    session.setKeyword("a");
    await vi.advanceTimersByTimeAsync(50);
    session.setKeyword("ab");
    await vi.advanceTimersByTimeAsync(50);
    session.setKeyword("abc");
    await vi.advanceTimersByTimeAsync(50);
    expect(searches.map((s) => s.query.keyword)).toEqual(["a", "ab", "abc"]);

    // The engine answers the first with its busy text, the newest first, the middle one late.
    searches[0]!.reject("EverythingBusy: superseded by a newer query");
    searches[2]!.resolve(30);
    await settle();
    searches[1]!.resolve(99);
    await settle();

    const s = session.getSnapshot();
    expect(s.committedKeyword).toBe("abc");
    expect(s.totalResults).toBe(30);
    expect(s.error).toBeNull();
    expect(session.getItemAt(0)!.path).toBe("C:\\abc\\0.txt");
    expect(new Set(shown)).toEqual(new Set(["abc"]));
    expect(s.searchPending).toBe(false);
    expect(s.selectedIndex).toBe(0);
  });

  it("asks again when the current keyword is answered busy, and keeps the results shown if it stays busy", async () => {
    const { session, searches } = fakeBackend({ maxResultsPerPage: 10 });
    await session.reloadSettings();
    session.setKeyword("one");
    session.submitSearch();
    searches[0]!.resolve(3);
    await settle();
    // Another caller took the engine's turn: the same query goes out again and its answer shows.
    session.submitSearch();
    searches[1]!.reject("EverythingBusy: superseded");
    await settle();
    await vi.advanceTimersByTimeAsync(40);
    expect(searches).toHaveLength(3);
    expect(searches[2]!.query.keyword).toBe("one");
    searches[2]!.resolve(7);
    await settle();
    expect(session.getSnapshot().loadedCount).toBe(7);

    // Busy on every try: after three more, the shown results stay, with no error.
    session.submitSearch();
    for (let i = 3; i < 7; i += 1) {
      searches[i]!.reject("EverythingBusy: superseded");
      await settle();
      await vi.advanceTimersByTimeAsync(40);
    }
    expect(searches).toHaveLength(7);
    const s = session.getSnapshot();
    expect(s.error).toBeNull();
    expect(s.loading).toBe(false);
    expect(s.loadedCount).toBe(7);
  });

  it("loads further pages as the visible range nears the end, and never twice", async () => {
    const { session, searches } = fakeBackend({ maxResultsPerPage: 20 });
    await session.reloadSettings();
    session.setKeyword("log");
    session.submitSearch();
    searches[0]!.resolve(45);
    await settle();
    expect(session.getSnapshot()).toMatchObject({ loadedCount: 20, totalResults: 45 });

    session.setVisibleRange(0, 10);
    expect(searches).toHaveLength(1);
    session.setVisibleRange(5, 16);
    session.setVisibleRange(6, 17);
    expect(searches.map((s) => s.query.offset)).toEqual([0, 20]);
    expect(session.getSnapshot().loadingMore).toBe(true);
    searches[1]!.resolve(45);
    await settle();
    expect(session.getSnapshot()).toMatchObject({ loadedCount: 40, loadingMore: false });
    expect(session.getItemAt(39)!.path).toBe("C:\\log\\39.txt");

    // Moving the selection onto the last loaded row asks for the last page.
    session.setSelectedIndex(38);
    session.moveSelection(1);
    expect(searches.map((s) => s.query.offset)).toEqual([0, 20, 40]);
    searches[2]!.resolve(45);
    await settle();
    expect(session.getSnapshot().loadedCount).toBe(45);
    session.setVisibleRange(30, 45);
    expect(searches).toHaveLength(3);
  });

  it("drops a page of an older keyword that lands after a new search started", async () => {
    const { session, searches } = fakeBackend({ maxResultsPerPage: 10 });
    await session.reloadSettings();
    session.setKeyword("old");
    session.submitSearch();
    searches[0]!.resolve(30);
    await settle();
    session.setVisibleRange(0, 10);
    expect(searches[1]!.query).toMatchObject({ keyword: "old", offset: 10 });
    session.setKeyword("new");
    session.submitSearch();
    searches[2]!.resolve(12);
    await settle();
    searches[1]!.resolve(30);
    await settle();
    expect(session.getSnapshot()).toMatchObject({ committedKeyword: "new", loadedCount: 10, totalResults: 12 });
    expect(session.getItemAt(10)).toBeUndefined();
  });

  it("puts the filter's prefix before the keyword and sends the match options and sort", async () => {
    const { session, searches } = fakeBackend();
    await session.reloadSettings();
    session.setKeyword("notes");
    session.setFilter("documents");
    session.setMatchCase(true);
    session.setSort("size_desc");
    expect(searches.at(-1)!.query).toMatchObject({ keyword: "doc:notes", matchCase: true, sort: "size_desc" });
  });

  it("with live search off, searches only on submit", async () => {
    const { session, searches } = fakeBackend({ liveOnType: false });
    await session.reloadSettings();
    session.setKeyword("abc");
    await vi.advanceTimersByTimeAsync(1000);
    expect(searches).toHaveLength(0);
    session.submitSearch();
    expect(searches).toHaveLength(1);
  });

  it("shows the not-installed text and state when the engine is missing, and retries", async () => {
    const { session, searches } = fakeBackend();
    await session.reloadSettings();
    session.setKeyword("abc");
    session.submitSearch();
    searches[0]!.reject("EverythingNotFound: Installed Everything was not found");
    await settle();
    expect(session.getSnapshot()).toMatchObject({
      runtimeState: "not_installed",
      error: "未找到已安装的 Everything。请通过 Pinnacove 安装程序完成安装。",
    });
    void session.retry();
    await settle();
    expect(searches).toHaveLength(2);
    searches[1]!.resolve(2);
    await settle();
    expect(session.getSnapshot()).toMatchObject({ runtimeState: "installed_ready", error: null, loadedCount: 2 });
  });

  it("sends nothing while disabled (icons source) and clears results for a blank keyword", async () => {
    const { session, searches } = fakeBackend();
    await session.reloadSettings();
    session.setEnabled(false);
    session.setKeyword("abc");
    await vi.advanceTimersByTimeAsync(1000);
    expect(searches).toHaveLength(0);
    session.setEnabled(true);
    expect(searches).toHaveLength(1);
    searches[0]!.resolve(5);
    await settle();
    session.setKeyword("   ");
    expect(session.getSnapshot()).toMatchObject({ loadedCount: 0, totalResults: 0, committedKeyword: "" });
  });

  it("keeps recent searches with their options, newest first, without repeats, and clears them", async () => {
    const { session, layout } = fakeBackend();
    await session.reloadSettings();
    await session.loadHistory();
    session.setKeyword("alpha");
    session.recordCurrentSearch();
    session.setKeyword("beta");
    session.setRegex(true);
    session.recordCurrentSearch();
    session.setKeyword("alpha");
    session.setRegex(false);
    session.recordCurrentSearch();
    expect(session.getSnapshot().history.map((h) => [h.keyword, h.regex])).toEqual([
      ["alpha", false],
      ["beta", true],
    ]);
    await settle();
    expect(JSON.parse(layout.get("search.history")!)).toHaveLength(2);

    session.applyHistoryEntry(session.getSnapshot().history[1]!);
    expect(session.getSnapshot()).toMatchObject({ keyword: "beta", regex: true });
    session.removeHistoryEntry(0);
    expect(session.getSnapshot().history.map((h) => h.keyword)).toEqual(["beta"]);
    session.clearHistory();
    expect(session.getSnapshot().history).toEqual([]);

    // A fresh page reads what was stored.
    const again = fakeBackend();
    again.layout.set("search.history", JSON.stringify([{ keyword: "gamma", filter: "pictures", sort: "bogus" }, { keyword: "  " }]));
    await again.session.loadHistory();
    expect(again.session.getSnapshot().history).toEqual([
      expect.objectContaining({ keyword: "gamma", filter: "pictures", sort: "relevance", regex: false }),
    ]);
  });

  it("remembers the last filter when the setting says so", async () => {
    const first = fakeBackend({ rememberLastFilter: true, defaultFilter: "files" });
    await first.session.reloadSettings();
    expect(first.session.getSnapshot().filter).toBe("files");
    first.session.setFilter("pictures");
    await settle();
    const next = new SearchSession({ invoke: first.invoke, settingsClient: createSearchSettingsClient(first.invoke) });
    await next.reloadSettings();
    expect(next.getSnapshot().filter).toBe("pictures");

    const forgetful = fakeBackend({ rememberLastFilter: false, defaultFilter: "folders" });
    forgetful.layout.set("search.lastFilter", JSON.stringify("pictures"));
    await forgetful.session.reloadSettings();
    expect(forgetful.session.getSnapshot().filter).toBe("folders");
  });
});
