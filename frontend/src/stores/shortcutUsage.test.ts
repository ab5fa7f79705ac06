import { describe, expect, it, vi } from "vitest";
import { MemoryStore } from "./testing/memoryStore";
import {
  defaultUsageState,
  isMissingFileError,
  normalizeUsageState,
  ShortcutUsageStore,
  withLaunchRecorded,
  type ShortcutUsageState,
} from "./shortcutUsage";
import { normalizeCustomNames, loadCustomNames } from "./customNames";

describe("usage state normalisation", () => {
  it.each([
    [null, defaultUsageState()],
    ["x", defaultUsageState()],
    [[1], defaultUsageState()],
    [{ enabled: "yes" }, { version: 1, enabled: true, entries: {} }],
    [{ enabled: false, version: 9 }, { version: 1, enabled: false, entries: {} }],
  ])("%j normalises to %j", (input, expected) => {
    expect(normalizeUsageState(input)).toEqual(expected);
  });

  it("keeps only sound entries, trimmed, rounded down and newest first", () => {
    const state = normalizeUsageState({
      entries: {
        " a ": { launchCount: 2, lastLaunchedAt: 100.9 },
        b: { launchCount: 1, lastLaunchedAt: 300 },
        zero: { launchCount: 0, lastLaunchedAt: 5 },
        frac: { launchCount: 1.5, lastLaunchedAt: 5 },
        old: { launchCount: 1, lastLaunchedAt: -1 },
        [" ".repeat(3)]: { launchCount: 1, lastLaunchedAt: 5 },
        ["x".repeat(129)]: { launchCount: 1, lastLaunchedAt: 5 },
      },
    });
    expect(Object.entries(state.entries)).toEqual([
      ["b", { launchCount: 1, lastLaunchedAt: 300 }],
      ["a", { launchCount: 2, lastLaunchedAt: 100 }],
    ]);
  });
});

describe("recording launches", () => {
  const base: ShortcutUsageState = { version: 1, enabled: true, entries: { a: { launchCount: 4, lastLaunchedAt: 10 } } };

  it("counts up and moves the entry to the front", () => {
    const next = withLaunchRecorded({ ...base, entries: { ...base.entries, b: { launchCount: 1, lastLaunchedAt: 20 } } }, " a ", 30.7);
    expect(Object.entries(next.entries)).toEqual([
      ["a", { launchCount: 5, lastLaunchedAt: 30 }],
      ["b", { launchCount: 1, lastLaunchedAt: 20 }],
    ]);
  });

  it.each([
    ["recording off", { ...base, enabled: false }, "a", 50],
    ["an empty id", base, "  ", 50],
    ["a 129-character id", base, "x".repeat(129), 50],
    ["a non-finite time", base, "a", Number.POSITIVE_INFINITY],
  ])("changes nothing for %s", (_, state, id, now) => {
    expect(withLaunchRecorded(state, id, now)).toBe(state);
  });

  it("drops the oldest entry when the 501st id is recorded", () => {
    const entries: ShortcutUsageState["entries"] = {};
    for (let i = 0; i < 500; i++) entries[`id${i}`] = { launchCount: 1, lastLaunchedAt: 1000 + i };
    const next = withLaunchRecorded({ version: 1, enabled: true, entries }, "new", 5000);
    expect(Object.keys(next.entries)).toHaveLength(500);
    expect(next.entries.id0).toBeUndefined();
    expect(Object.keys(next.entries)[0]).toBe("new");
  });
});

describe("ShortcutUsageStore", () => {
  function setup(initial: Record<string, unknown> = {}) {
    const store = new MemoryStore(initial);
    store.onDisk = structuredClone(initial);
    const broadcast = vi.fn(async (_: ShortcutUsageState) => {});
    let now = 1000;
    const usage = new ShortcutUsageStore({ getStore: async () => store, broadcast, now: () => now++ });
    return { store, broadcast, usage };
  }

  it("reloads before each change, saves and broadcasts only real changes", async () => {
    const { store, broadcast, usage } = setup();
    await usage.recordLaunch("a");
    // Another window records "b" on disk meanwhile; the next update must keep it.
    store.onDisk = { state: { ...(store.data.state as object), entries: { ...(store.data.state as ShortcutUsageState).entries, b: { launchCount: 1, lastLaunchedAt: 1500 } } } };
    const state = await usage.recordLaunch("a");
    expect(Object.keys(state.entries).sort()).toEqual(["a", "b"]);
    expect(state.entries.a!.launchCount).toBe(2);
    expect(store.saves).toBe(2);
    expect(broadcast).toHaveBeenCalledTimes(2);

    await usage.setEnabled(true);
    expect(store.saves).toBe(2);
    expect(broadcast).toHaveBeenCalledTimes(2);
    await usage.clear();
    expect((store.data.state as ShortcutUsageState).entries).toEqual({});
  });

  it("keeps the queue going after a failed update, and a missing file reads as the default", async () => {
    const { store, usage } = setup();
    store.failReload = new Error("failed to read: The system cannot find the file specified. (os error 2)");
    expect(await usage.load()).toEqual(defaultUsageState());
    store.failReload = new Error("access denied");
    const failed = usage.recordLaunch("a");
    const queued = (async () => {
      await failed.catch(() => {});
      store.failReload = null;
      return usage.recordLaunch("b");
    })();
    await expect(failed).rejects.toThrow("access denied");
    expect(Object.keys((await queued).entries)).toEqual(["b"]);
  });

  it("does not fail an update whose broadcast fails", async () => {
    const { usage, broadcast } = setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    broadcast.mockRejectedValueOnce(new Error("no event channel"));
    expect(Object.keys((await usage.recordLaunch("a")).entries)).toEqual(["a"]);
    expect(error).toHaveBeenCalledWith("Failed to broadcast shortcut usage change:", expect.any(Error));
  });

  it.each([
    ["ENOENT: no such file", true],
    ["系统找不到指定的文件。", true],
    ["Cannot Find The File", true],
    ["permission denied", false],
  ])("%j counts as a missing file: %s", (text, missing) => {
    expect(isMissingFileError(new Error(text))).toBe(missing);
  });
});

describe("custom names", () => {
  it("drops entries that are not non-empty texts", () => {
    expect(normalizeCustomNames({ "C:\\a.lnk": "A", "C:\\b.lnk": "", "C:\\c.lnk": 3 })).toEqual({ "C:\\a.lnk": "A" });
    expect(normalizeCustomNames(["x"])).toEqual({});
  });

  it("reads as empty when the store fails", async () => {
    expect(await loadCustomNames(async () => Promise.reject(new Error("gone")))).toEqual({});
  });
});
