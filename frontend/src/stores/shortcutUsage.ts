// "search-shortcut-usage.json": how often and how recently each icon was
// launched from search. Updates of one page run in a queue, each reloading the
// file first so that changes made by other windows are not overwritten.

import type { StoreGetter } from "./keyValue";

export const SHORTCUT_USAGE_FILE = "search-shortcut-usage.json";
export const SHORTCUT_USAGE_KEY = "state";
export const MAX_USAGE_ENTRIES = 500;
export const MAX_USAGE_ID_LENGTH = 128;

export interface ShortcutUsageEntry {
  launchCount: number;
  lastLaunchedAt: number;
}

export interface ShortcutUsageState {
  version: 1;
  enabled: boolean;
  entries: Record<string, ShortcutUsageEntry>;
}

export function defaultUsageState(): ShortcutUsageState {
  return { version: 1, enabled: true, entries: {} };
}

function isUsableId(id: string): boolean {
  return id.length >= 1 && id.length <= MAX_USAGE_ID_LENGTH;
}

function newestFirst(entries: Array<[string, ShortcutUsageEntry]>): Record<string, ShortcutUsageEntry> {
  entries.sort((a, b) => b[1].lastLaunchedAt - a[1].lastLaunchedAt);
  return Object.fromEntries(entries.slice(0, MAX_USAGE_ENTRIES));
}

export function normalizeUsageState(value: unknown): ShortcutUsageState {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return defaultUsageState();
  const raw = value as Record<string, unknown>;
  const enabled = typeof raw.enabled === "boolean" ? raw.enabled : true;
  const kept: Array<[string, ShortcutUsageEntry]> = [];
  const entries = raw.entries;
  if (typeof entries === "object" && entries !== null && !Array.isArray(entries)) {
    for (const [key, entry] of Object.entries(entries as Record<string, unknown>)) {
      const id = key.trim();
      if (!isUsableId(id) || typeof entry !== "object" || entry === null) continue;
      const { launchCount, lastLaunchedAt } = entry as Record<string, unknown>;
      if (typeof launchCount !== "number" || !Number.isSafeInteger(launchCount) || launchCount <= 0) continue;
      if (typeof lastLaunchedAt !== "number" || !Number.isFinite(lastLaunchedAt) || lastLaunchedAt <= 0) continue;
      const at = Math.floor(lastLaunchedAt);
      // Rounding down can reach zero for a fraction below one; the entry still counts.
      kept.push([id, { launchCount, lastLaunchedAt: Math.max(1, at) }]);
    }
  }
  return { version: 1, enabled, entries: newestFirst(kept) };
}

export function withLaunchRecorded(state: ShortcutUsageState, id: string, now: number): ShortcutUsageState {
  const key = id.trim();
  if (!state.enabled || !isUsableId(key) || !Number.isFinite(now)) return state;
  const previous = state.entries[key];
  const launchCount = Math.min(Number.MAX_SAFE_INTEGER, (previous?.launchCount ?? 0) + 1);
  const others = Object.entries(state.entries).filter(([k]) => k !== key);
  others.push([key, { launchCount, lastLaunchedAt: Math.max(1, Math.floor(now)) }]);
  return { ...state, entries: newestFirst(others) };
}

export function withRecordingEnabled(state: ShortcutUsageState, enabled: boolean): ShortcutUsageState {
  return state.enabled === enabled ? state : { ...state, enabled };
}

export function withUsageCleared(state: ShortcutUsageState): ShortcutUsageState {
  return Object.keys(state.entries).length === 0 ? state : { ...state, entries: {} };
}

const MISSING_FILE_MARKERS = ["os error 2", "enoent", "no such file", "cannot find the file", "系统找不到指定的文件"];

export function isMissingFileError(err: unknown): boolean {
  const text = (err instanceof Error ? err.message : String(err)).toLowerCase();
  return MISSING_FILE_MARKERS.some((marker) => text.includes(marker));
}

function sameState(a: ShortcutUsageState, b: ShortcutUsageState): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export interface ShortcutUsageDeps {
  getStore: StoreGetter;
  broadcast: (state: ShortcutUsageState) => Promise<void>;
  now: () => number;
}

export class ShortcutUsageStore {
  private readonly deps: ShortcutUsageDeps;
  private queue: Promise<unknown> = Promise.resolve();

  constructor(deps: ShortcutUsageDeps) {
    this.deps = deps;
  }

  async load(): Promise<ShortcutUsageState> {
    const store = await this.deps.getStore();
    try {
      await store.reload();
    } catch (err) {
      if (!isMissingFileError(err)) throw err;
    }
    return normalizeUsageState(await store.get<unknown>(SHORTCUT_USAGE_KEY));
  }

  recordLaunch(id: string): Promise<ShortcutUsageState> {
    return this.update((state) => withLaunchRecorded(state, id, this.deps.now()));
  }

  setEnabled(enabled: boolean): Promise<ShortcutUsageState> {
    return this.update((state) => withRecordingEnabled(state, enabled));
  }

  clear(): Promise<ShortcutUsageState> {
    return this.update(withUsageCleared);
  }

  private update(change: (state: ShortcutUsageState) => ShortcutUsageState): Promise<ShortcutUsageState> {
    const run = this.queue.then(async () => {
      const before = await this.load();
      const after = change(before);
      if (sameState(before, after)) return after;
      const store = await this.deps.getStore();
      await store.set(SHORTCUT_USAGE_KEY, after);
      await store.save();
      try {
        await this.deps.broadcast(after);
      } catch (err) {
        console.error("Failed to broadcast shortcut usage change:", err);
      }
      return after;
    });
    // A failed update must not block the ones queued behind it.
    this.queue = run.catch(() => undefined);
    return run;
  }
}
