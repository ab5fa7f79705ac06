// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ScrolledRectCache, cellPlaces, idsNearView, inKeptOrder } from "./scrollGeometry";

describe("ScrolledRectCache", () => {
  it("reads once, follows the scroll offset by arithmetic, and reads again after a layout change", () => {
    let offset = 100;
    let reads = 0;
    let gridTop = 50;
    const cache = new ScrolledRectCache(
      () => {
        reads += 1;
        return { rect: { left: 10, top: gridTop, width: 300, height: 900 }, scrollTop: offset };
      },
      () => offset,
    );
    expect(cache.get()).toEqual({ left: 10, top: 50, width: 300, height: 900 });
    offset = 130; // scrolled down 30 px: the grid moved up by as much
    expect(cache.get()).toEqual({ left: 10, top: 20, width: 300, height: 900 });
    offset = 90;
    expect(cache.get()?.top).toBe(60);
    expect(reads).toBe(1);
    gridTop = 70;
    cache.invalidate();
    expect(cache.get()?.top).toBe(70);
    expect(reads).toBe(2);
  });

  it("answers null while there is nothing to read, and reads as soon as there is", () => {
    let present = false;
    const cache = new ScrolledRectCache(() => (present ? { rect: { left: 0, top: 5, width: 1, height: 1 }, scrollTop: 0 } : null), () => 0);
    expect(cache.get()).toBeNull();
    present = true;
    expect(cache.get()?.top).toBe(5);
  });
});

describe("idsNearView", () => {
  // Rows 100 px apart from a grid top at 0; the view shows 250..450 px, with a 100 px margin.
  const entries = [0, 1, 2, 3, 4, 5, 6, 7].map((row) => ({ id: `r${row}`, row, span: { rows: 1 } }));
  it.each([
    ["rows overlapping the view or its margin", 0, ["r1", "r2", "r3", "r4", "r5"]],
    ["the same rows after the grid scrolled up by two rows", -200, ["r3", "r4", "r5", "r6", "r7"]],
    ["nothing when the grid is far below", 2000, []],
  ])("%s", (_name, gridTop, ids) => {
    expect([...idsNearView(entries, gridTop, 100, 250, 450, 100)]).toEqual(ids);
  });

  it("counts a tall entry by all its rows", () => {
    expect([...idsNearView([{ id: "F", row: 0, span: { rows: 2 } }], 0, 100, 250, 450, 0)]).toEqual([]);
    expect([...idsNearView([{ id: "F", row: 0, span: { rows: 3 } }], 0, 100, 250, 450, 0)]).toEqual(["F"]);
  });
});

describe("inKeptOrder", () => {
  const rank = new Map(["a", "b", "c", "d"].map((id, i) => [id, i]));
  const ids = (list: readonly { id: string }[]) => list.map((e) => e.id);
  it.each([
    { name: "a reorder keeps the earlier order", order: ["c", "a", "b", "d"], kept: ["a", "b", "c", "d"] },
    { name: "new ids follow the known ones, in their own order", order: ["y", "b", "x", "a"], kept: ["a", "b", "y", "x"] },
    { name: "ids gone from the list are skipped", order: ["d", "b"], kept: ["b", "d"] },
    { name: "an empty list", order: [], kept: [] },
  ])("$name", ({ order, kept }) => {
    expect(ids(inKeptOrder(order.map((id) => ({ id })), rank))).toEqual(kept);
  });

  it("returns the very list when it already is in that order, so memoised children skip", () => {
    const list = ["a", "c", "z"].map((id) => ({ id }));
    expect(inKeptOrder(list, rank)).toBe(list);
    expect(inKeptOrder(list, new Map())).toBe(list);
  });
});

describe("cellPlaces", () => {
  const entries = [
    { id: "a", row: 0, col: 0 },
    { id: "b", row: 0, col: 3 },
    { id: "c", row: 2, col: 1 },
  ];
  it.each([
    { name: "every entry, columns by the horizontal pitch and rows by the vertical one", only: undefined, places: { a: [0, 0], b: [252, 0], c: [84, 202] } },
    { name: "only the ids asked for", only: new Set(["c", "z"]), places: { c: [84, 202] } },
  ])("$name", ({ only, places }) => {
    const got = Object.fromEntries([...cellPlaces(entries, 84, 101, only)].map(([id, p]) => [id, [p.x, p.y]]));
    expect(got).toEqual(places);
  });
});
