// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const payload = await import("./layoutPayload");
const {
  EMPTY_LAYOUT_TEXT,
  LAYOUT_KEY,
  SCROLL_LAYOUT_KEY,
  clearLayoutWriteCache,
  hydrateDockKeys,
  hydrateItems,
  hydrateLayout,
  parsePersistedLayout,
  parsePersistedLayoutStrict,
  readLayout,
  readLayoutResult,
  readLayoutStrict,
  resetLaunchpadLayout,
  writeLayout,
  writePersistedLayout,
} = payload;
import type { IconListItem, LauncherItem } from "./types";

const icon = (id: string): IconListItem => ({ id, name: id.toUpperCase(), path: `C:\\${id}.lnk` });
const item = (id: string): LauncherItem => ({ kind: "icon", key: id, icon: icon(id) });

let stored: Map<string, string>;
let failSet: boolean;
beforeEach(() => {
  clearLayoutWriteCache();
  stored = new Map();
  failSet = false;
  ipc.handlers.clear();
  ipc.handlers.set("get_layout_payload", ({ key }) => stored.get(key as string) ?? null);
  ipc.handlers.set("set_layout_payload", ({ key, payload: text }) => {
    if (failSet) throw "Failed to write layout payload to SQLite: disk I/O error";
    stored.set(key as string, text as string);
    return null;
  });
  ipc.handlers.set("set_layout_payloads", ({ entries }) => {
    if (failSet) throw "Failed to write layout payloads to SQLite: database is locked";
    for (const entry of entries as Array<{ key: string; payload: string }>) stored.set(entry.key, entry.payload);
    return null;
  });
  ipc.module.invoke.mockClear();
});

const setCalls = () => ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "set_layout_payload");

describe("parsePersistedLayout: the version ladder", () => {
  const all = {
    items: [],
    slots: ["a", 3, null],
    dockKeys: ["d", {}],
    pageSize: 20,
    columns: 5,
    coordinates: [{ id: "a", cells: [{ page: 0, row: 0, col: 0 }] }],
    geometryKey: "medium:medium:true",
    scrollGroups: [{ id: "g", name: "Work", icon: "grid", itemIds: ["a"] }],
  };
  it.each([
    [1, { items: [], slots: null, dockKeys: [] }],
    [2, { items: [], slots: ["a", null, null], dockKeys: [] }],
    [3, { items: [], slots: ["a", null, null], dockKeys: ["d", null] }],
    [4, { items: [], slots: ["a", null, null], dockKeys: ["d", null] }],
    [5, { items: [], slots: ["a", null, null], dockKeys: ["d", null], pageSize: 20, columns: 5 }],
    [6, { items: [], slots: ["a", null, null], dockKeys: ["d", null], pageSize: 20, columns: 5, coordinates: all.coordinates }],
    [
      7,
      {
        items: [],
        slots: ["a", null, null],
        dockKeys: ["d", null],
        pageSize: 20,
        columns: 5,
        coordinates: all.coordinates,
        geometryKey: "medium:medium:true",
      },
    ],
  ])("version %i takes only its own fields", (version, expected) => {
    expect(parsePersistedLayout(JSON.stringify({ ...all, version }))).toEqual(expected);
  });

  it.each([
    [8, false],
    [9, true],
  ])("version %i reads scroll groups, explicit %s", (version, explicit) => {
    const layout = parsePersistedLayout(JSON.stringify({ ...all, version }))!;
    expect(layout.scrollGroups).toEqual(all.scrollGroups);
    expect(layout.scrollGroupItemsExplicit).toBe(explicit);
  });

  it.each([
    ["missing version", { items: [], slots: [], dockKeys: [] }],
    ["version 0", { version: 0, items: [], slots: [], dockKeys: [] }],
    ["version 10", { version: 10, items: [], slots: [], dockKeys: [] }],
    ["version as text", { version: "9", items: [], slots: [], dockKeys: [] }],
    ["version 2 without slots", { version: 2, items: [] }],
    ["version 3 without dock keys", { version: 3, items: [], slots: [] }],
    ["items not an array", { version: 9, items: {}, slots: [], dockKeys: [] }],
    ["a number", 7],
    ["null", null],
  ])("%s is invalid", (_name, value) => {
    expect(parsePersistedLayout(JSON.stringify(value))).toBeNull();
  });

  it("throws the parser's error for a text that is not JSON", () => {
    expect(() => parsePersistedLayout("{oops")).toThrow(SyntaxError);
  });

  it.each([
    ["a version 1 payload with slots", { version: 1, items: [], slots: ["a"] }, { slots: null }],
    ["pageSize 0 and negative columns", { version: 5, items: [], slots: [], dockKeys: [], pageSize: 0, columns: -3 }, {}],
    [
      "coordinates in a version 5 payload",
      { version: 5, items: [], slots: [], dockKeys: [], coordinates: [{ id: "a", cells: [{ page: 0, row: 0, col: 0 }] }] },
      {},
    ],
    ["a geometry key in a version 6 payload", { version: 6, items: [], slots: [], dockKeys: [], geometryKey: "x" }, {}],
    ["an empty geometry key", { version: 9, items: [], slots: [], dockKeys: [], geometryKey: "" }, {}],
  ])("%s is dropped", (_name, value, expected) => {
    const layout = parsePersistedLayout(JSON.stringify(value))!;
    expect(layout).not.toBeNull();
    for (const field of ["pageSize", "columns", "coordinates", "geometryKey"] as const) {
      expect(layout[field]).toBeUndefined();
    }
    if ("slots" in expected) expect(layout.slots).toBeNull();
  });

  it("keeps only whole, non-negative cells and skips elements left without any", () => {
    const layout = parsePersistedLayout(
      JSON.stringify({
        version: 9,
        items: [],
        slots: [],
        dockKeys: [],
        coordinates: [
          { id: "a", cells: [{ page: 0, row: 1, col: 2 }, { page: 0, row: -1, col: 0 }, { page: 0.5, row: 0, col: 0 }] },
          { id: "b", cells: [{ page: "0", row: 0, col: 0 }] },
          { id: 4, cells: [{ page: 0, row: 0, col: 0 }] },
          "junk",
        ],
      }),
    )!;
    expect(layout.coordinates).toEqual([{ id: "a", cells: [{ page: 0, row: 1, col: 2 }] }]);
  });

  it("matches scroll group icons untrimmed and numbers migrated ids by stored position", () => {
    const layout = parsePersistedLayout(
      JSON.stringify({
        version: 9,
        items: [],
        slots: [],
        dockKeys: [],
        scrollGroups: [
          { id: "a", name: "Caps", icon: "Grid" },
          { id: "b", name: "Padded", icon: " grid" },
          { id: "c", name: "  ", icon: "grid" },
          { id: "  ", name: "Kept", icon: "code", itemIds: ["x", 3, "y"] },
          { id: " d ", name: "Trimmed id", icon: "nature" },
        ],
      }),
    )!;
    expect(layout.scrollGroups).toEqual([
      { id: "scroll-group-migrated-4", name: "Kept", icon: "code", itemIds: ["x", "y"] },
      { id: "d", name: "Trimmed id", icon: "nature", itemIds: [] },
    ]);
  });

  it("strict parsing names scope and key", () => {
    expect(() => parsePersistedLayoutStrict("{", "scroll")).toThrow(
      /^Unable to parse persisted layout payload for scope "scroll" \(key "pinnacove\.launchpad\.layout\.scroll\.v1"\): /,
    );
    expect(() => parsePersistedLayoutStrict("{}", "paged")).toThrow(
      'Invalid persisted layout payload for scope "paged" (key "pinnacove.launchpad.layout.v1").',
    );
  });
});

describe("reading", () => {
  it("readLayout gives null for a missing key, a store failure, bad JSON and an invalid payload", async () => {
    expect(await readLayout()).toBeNull();
    stored.set(LAYOUT_KEY, "{");
    expect(await readLayout()).toBeNull();
    stored.set(LAYOUT_KEY, '{"version":12,"items":[]}');
    expect(await readLayout()).toBeNull();
    ipc.handlers.set("get_layout_payload", () => {
      throw "Failed to read layout payload from SQLite: locked";
    });
    expect(await readLayout()).toBeNull();
    await expect(readLayoutStrict()).rejects.toBe("Failed to read layout payload from SQLite: locked");
  });

  it("readLayoutResult keeps a store failure apart from no row and a text that does not parse", async () => {
    expect(await readLayoutResult()).toEqual({ readable: true, layout: null });
    stored.set(LAYOUT_KEY, "{");
    expect(await readLayoutResult()).toEqual({ readable: true, layout: null });
    ipc.handlers.set("get_layout_payload", () => {
      throw "Failed to read layout payload from SQLite: locked";
    });
    expect(await readLayoutResult()).toEqual({ readable: false, error: "Failed to read layout payload from SQLite: locked" });
  });

  it("refuses to write over a key whose last read failed, until a read or a reset succeeds", async () => {
    stored.set(LAYOUT_KEY, '{"version":1,"items":[{"type":"icon","key":"kept"}]}');
    const healthy = ipc.handlers.get("get_layout_payload")!;
    ipc.handlers.set("get_layout_payload", () => {
      throw "Failed to open SQLite database app_state.db: file is not a database";
    });
    await readLayout();
    await expect(writeLayout([item("a")], ["a"], [], 1, 1)).rejects.toThrow(/could not be read/);
    await expect(writePersistedLayout(null)).rejects.toThrow(/could not be read/);
    // The other view's key was never refused.
    await writeLayout([item("a")], ["a"], [], 1, 1, null, null, "scroll");
    expect(setCalls().map(([, args]) => (args as { key: string }).key)).toEqual([SCROLL_LAYOUT_KEY]);
    expect(stored.get(LAYOUT_KEY)).toContain('"kept"');

    ipc.handlers.set("get_layout_payload", healthy);
    expect((await readLayout())!.items).toEqual([{ type: "icon", key: "kept" }]);
    await writeLayout([item("a")], ["a"], [], 1, 1);
    expect(stored.get(LAYOUT_KEY)).toContain('"slots":["a"]');

    ipc.handlers.set("get_layout_payload", () => {
      throw "locked";
    });
    await readLayout();
    await resetLaunchpadLayout();
    await writeLayout([item("b")], ["b"], [], 1, 1);
    expect(stored.get(LAYOUT_KEY)).toContain('"slots":["b"]');
  });

  it("reads the scroll key for the scroll scope and the paged key for anything else", async () => {
    stored.set(SCROLL_LAYOUT_KEY, '{"version":1,"items":[{"type":"icon","key":"s"}]}');
    stored.set(LAYOUT_KEY, '{"version":1,"items":[]}');
    expect((await readLayout("scroll"))!.items).toHaveLength(1);
    expect((await readLayout("other"))!.items).toHaveLength(0);
    expect(await readLayoutStrict("scroll")).not.toBeNull();
  });
});

describe("writing", () => {
  const folder: LauncherItem = { kind: "folder", id: "f", name: "Tools", size: "2x1", children: [item("b") as never, item("c") as never] };

  it("writes compact JSON in field order, leaving absent fields out", async () => {
    await writeLayout([item("a"), folder], ["a", "folder:f", null], ["d"], 3, 3, "medium:medium:true", null);
    expect(stored.get(LAYOUT_KEY)).toBe(
      '{"version":9,"items":[{"type":"icon","key":"a"},{"type":"folder","id":"f","name":"Tools","size":"2x1","children":["b","c"]}],' +
        '"slots":["a","folder:f",null],"dockKeys":["d"],"pageSize":3,"columns":3,' +
        '"coordinates":[{"id":"a","cells":[{"page":0,"row":0,"col":0}]},{"id":"folder:f","cells":[{"page":0,"row":0,"col":1},{"page":0,"row":0,"col":2}]}],' +
        '"geometryKey":"medium:medium:true"}',
    );
  });

  it("writes no coordinates when columns are missing", async () => {
    await writeLayout([item("a")], ["a"], [], 20, undefined, undefined, undefined);
    expect(stored.get(LAYOUT_KEY)).toBe('{"version":9,"items":[{"type":"icon","key":"a"}],"slots":["a"],"dockKeys":[],"pageSize":20}');
  });

  it("sends the same arrangement once", async () => {
    await writeLayout([item("a")], ["a"], [], 1, 1);
    await writeLayout([item("a")], ["a"], [], 1, 1);
    expect(setCalls()).toHaveLength(1);
  });

  it("sends again after a failed write of the same arrangement", async () => {
    failSet = true;
    await expect(writeLayout([item("a")], ["a"], [], 1, 1)).rejects.toMatch(/disk I\/O/);
    failSet = false;
    await writeLayout([item("a")], ["a"], [], 1, 1);
    expect(setCalls()).toHaveLength(2);
    expect(stored.get(LAYOUT_KEY)).toContain('"slots":["a"]');
  });

  it("a failed write restores the previous entry, so the stored text is still skipped", async () => {
    await writeLayout([item("a")], ["a"], [], 1, 1);
    failSet = true;
    await expect(writeLayout([item("b")], ["b"], [], 1, 1)).rejects.toBeDefined();
    failSet = false;
    await writeLayout([item("a")], ["a"], [], 1, 1);
    expect(setCalls()).toHaveLength(2);
  });

  it("writePersistedLayout bypasses the cache, records on success and restores on failure", async () => {
    const layout = parsePersistedLayout('{"version":9,"items":[{"type":"icon","key":"a"}],"slots":["a"],"dockKeys":[]}')!;
    await writePersistedLayout(layout);
    await writePersistedLayout(layout);
    expect(setCalls()).toHaveLength(2);
    // Recorded: an ordinary write of the same text is skipped.
    await writeLayout([item("a")], ["a"], []);
    expect(setCalls()).toHaveLength(2);

    clearLayoutWriteCache();
    failSet = true;
    await expect(writePersistedLayout(layout, "scroll")).rejects.toBeDefined();
    failSet = false;
    await writeLayout([item("a")], ["a"], [], undefined, undefined, undefined, undefined, "scroll");
    expect(stored.get(SCROLL_LAYOUT_KEY)).toContain('"key":"a"');
  });

  it("an arrangement read back unchanged is not sent; a write started during the read keeps the cache its own", async () => {
    await writeLayout([item("a")], ["a"], [], 1, 1);
    const text = stored.get(LAYOUT_KEY)!;
    clearLayoutWriteCache(); // a new page over the same store
    ipc.module.invoke.mockClear();
    await readLayout();
    await writeLayout([item("a")], ["a"], [], 1, 1);
    expect(setCalls()).toHaveLength(0);

    // Another writer stores b; this page's read of it is answered only after its own write of a began.
    stored.set(LAYOUT_KEY, text.replace(/"a"/g, '"b"'));
    let answer!: () => void;
    ipc.handlers.set("get_layout_payload", ({ key }) => {
      const held = stored.get(key as string);
      return new Promise((resolve) => (answer = () => resolve(held)));
    });
    const reading = readLayout();
    const writing = writeLayout([item("c")], ["c"], [], 1, 1);
    answer();
    await Promise.all([reading, writing]);
    // The cache holds the write (c), not the older read (b): writing b again is sent.
    await writeLayout([item("b")], ["b"], [], 1, 1);
    expect(stored.get(LAYOUT_KEY)).toBe(text.replace(/"a"/g, '"b"'));
    expect(setCalls()).toHaveLength(2);
  });

  it("writePersistedLayout with nothing stores the empty layout", async () => {
    await writePersistedLayout(null, "scroll");
    expect(stored.get(SCROLL_LAYOUT_KEY)).toBe(EMPTY_LAYOUT_TEXT);
    expect(EMPTY_LAYOUT_TEXT).toBe('{"version":9,"items":[],"slots":[],"dockKeys":[]}');
  });
});

describe("resetLaunchpadLayout", () => {
  it("writes both keys in one transaction every time", async () => {
    await resetLaunchpadLayout();
    await resetLaunchpadLayout();
    const calls = ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "set_layout_payloads");
    expect(calls).toHaveLength(2);
    expect(calls[0]![1]).toEqual({
      entries: [
        { key: LAYOUT_KEY, payload: EMPTY_LAYOUT_TEXT },
        { key: SCROLL_LAYOUT_KEY, payload: EMPTY_LAYOUT_TEXT },
      ],
    });
    // Recorded for both keys: writing an empty arrangement afterwards sends nothing.
    await writeLayout([], [], []);
    await writeLayout([], [], [], undefined, undefined, undefined, undefined, "scroll");
    expect(setCalls()).toHaveLength(0);
  });

  it("a failed reset changes neither key nor the cache", async () => {
    stored.set(LAYOUT_KEY, "paged before");
    stored.set(SCROLL_LAYOUT_KEY, "scroll before");
    failSet = true;
    await expect(resetLaunchpadLayout()).rejects.toMatch(/locked/);
    failSet = false;
    expect([stored.get(LAYOUT_KEY), stored.get(SCROLL_LAYOUT_KEY)]).toEqual(["paged before", "scroll before"]);
    await writeLayout([], [], []);
    expect(stored.get(LAYOUT_KEY)).toBe(EMPTY_LAYOUT_TEXT);
  });
});

describe("hydration", () => {
  const icons = [icon("a"), icon("b"), icon("c"), icon("n")];

  it("first placement wins: a prefixed icon entry takes a, the folder keeps b alone and collapses", () => {
    const layout = parsePersistedLayout(
      JSON.stringify({
        version: 9,
        items: [
          { type: "icon", key: "desktop:a" },
          { type: "folder", id: "f", name: "F", size: "2x2", children: ["a", "customapp:b"] },
        ],
        slots: ["a", "folder:f", null],
        dockKeys: ["folder:f", "gone"],
        coordinates: [{ id: "folder:f", cells: [{ page: 0, row: 0, col: 1 }] }],
        scrollGroups: [{ id: "g", name: "G", icon: "grid", itemIds: ["folder:f", "a"] }],
      }),
    );
    const { items, layout: remapped } = hydrateLayout(icons, layout);
    expect(items.map((i) => (i.kind === "icon" ? i.key : i.id))).toEqual(["a", "b", "c", "n"]);
    expect(remapped!.slots).toEqual(["a", "b", null]);
    expect(remapped!.dockKeys).toEqual(["b", "gone"]);
    expect(remapped!.coordinates![0]!.id).toBe("b");
    expect(remapped!.scrollGroups![0]!.itemIds).toEqual(["b", "a"]);
  });

  it.each([
    [
      "a folder without name or size",
      [{ type: "folder", id: "f", children: ["a", "b"] }],
      [{ kind: "folder", id: "f", name: "新文件夹", size: "1x1" }],
    ],
    ["a folder whose children all vanished", [{ type: "folder", id: "f", children: ["x", "y"] }], []],
    ["junk entries", [7, null, { type: "icon", key: 3 }, { type: "folder", id: "f" }], []],
    ["deleted icons", [{ type: "icon", key: "zzz" }], []],
  ])("%s", (_name, stored, head) => {
    const items = hydrateItems(icons, stored);
    expect(items.slice(0, head.length)).toMatchObject(head);
    // Every icon not placed by the walk follows, in icon-list order.
    const loose = items.slice(head.length).map((i) => (i.kind === "icon" ? i.key : ""));
    const inFolders = new Set(items.flatMap((i) => (i.kind === "folder" ? i.children.map((c) => c.key) : [])));
    expect(loose).toEqual(icons.map((i) => i.id).filter((id) => !inFolders.has(id)));
  });

  it("a folder whose children vanished records no alias", () => {
    const layout = parsePersistedLayout(
      JSON.stringify({ version: 9, items: [{ type: "folder", id: "f", children: ["x"] }], slots: ["folder:f"], dockKeys: [] }),
    );
    const { layout: same } = hydrateLayout(icons, layout);
    expect(same).toBe(layout);
  });

  it("a folder without an id gets a new one", () => {
    const [first] = hydrateItems(icons, [{ type: "folder", id: "", name: "X", children: ["a", "b"] }]);
    expect(first!.kind === "folder" && first!.id.length > 0).toBe(true);
  });

  it("hydrateDockKeys keeps known keys once, in order, stripped of prefixes", () => {
    expect(hydrateDockKeys(["a", "b", "folder:f"], ["desktop:b", null, "b", "zzz", "folder:f", "a"])).toEqual(["b", "folder:f", "a"]);
    expect(hydrateDockKeys(["a"], undefined)).toEqual([]);
  });
});
