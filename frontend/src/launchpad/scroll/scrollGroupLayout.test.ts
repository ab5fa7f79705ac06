// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { ScrollGroup } from "../../layout/layoutPayload";
import { folder, icon, itemsOf, sketch, draw } from "../drag/gridSketch";
import { itemsByKey } from "../../layout/slots";
import {
  appendIdsToScrollGroup,
  applyScrollGroupPreview,
  createScrollGroup,
  deleteScrollGroup,
  mergeScrollGroupsIntoFolder,
  moveBeforeOrAfter,
  packScrollGroupEntries,
  pageAfterDelete,
  reorderGroups,
  reorderScrollGroupItems,
  scrollDropPosition,
  scrollGroupOrderFromWorkingOrder,
} from "./scrollGroupLayout";
import { compactDropPreview, compactOuterSlots, insertIntoCompactPage } from "./compactSlots";
import { addTileCell, scrollGridMetrics } from "./scrollMetrics";

const g = (id: string, itemIds: string[], name = id): ScrollGroup => ({ id, name, icon: "grid", itemIds });

describe("group records", () => {
  it("createScrollGroup uses a UUID, else the time and the group count", () => {
    expect(createScrollGroup("W", "briefcase", [], () => "u-1")).toEqual({ id: "scroll-group-u-1", name: "W", icon: "briefcase", itemIds: [] });
    vi.spyOn(Date, "now").mockReturnValue(77);
    expect(createScrollGroup("W", "code", [g("a", [])], () => null).id).toBe("scroll-group-77-2");
    vi.restoreAllMocks();
  });

  it.each([
    ["the first hands its items to the second", 0, [["b", ["3", "1", "2"]], ["c", ["4"]]]],
    ["a later one hands them to the one before", 1, [["a", ["1", "2", "3"]], ["c", ["4"]]]],
  ])("deleting: %s", (_name, index, expected) => {
    const groups = [g("a", ["1", "2"]), g("b", ["3"]), g("c", ["4"])];
    const out = deleteScrollGroup(groups, groups[index]!.id);
    expect(out.map((x) => [x.id, x.itemIds])).toEqual(expected);
  });

  it("returns the same list when nothing changes", () => {
    const one = [g("a", ["1"])];
    const two = [g("a", ["1", "2"]), g("b", ["3"])];
    expect(deleteScrollGroup(one, "a")).toBe(one);
    expect(deleteScrollGroup(two, "zz")).toBe(two);
    expect(appendIdsToScrollGroup(two, "b", ["3"])).toBe(two);
    expect(appendIdsToScrollGroup(two, "zz", ["1"])).toBe(two);
    expect(appendIdsToScrollGroup(two, "a", [])).toBe(two);
    expect(reorderScrollGroupItems(two, "a", ["1", "2"])).toBe(two);
    expect(reorderScrollGroupItems(two, "a", ["2"])).toBe(two);
    expect(reorderScrollGroupItems(two, "a", ["2", "3"])).toBe(two);
    expect(applyScrollGroupPreview(two, "a", ["1", "2"], ["1", "2", "3"], [])).toBe(two);
    expect(applyScrollGroupPreview(two, "zz", ["3"], ["1", "2", "3"], ["3"])).toBe(two);
    const order = ["1", "2", "3"];
    expect(moveBeforeOrAfter(order, "1", "2", "before")).toBe(order);
    expect(moveBeforeOrAfter(order, "1", "1", "after")).toBe(order);
    expect(moveBeforeOrAfter(order, "9", "1", "after")).toBe(order);
  });

  it("appends ids to one group only, deduplicated, and reorders a group", () => {
    const groups = [g("a", ["1", "2"]), g("b", ["3"])];
    expect(appendIdsToScrollGroup(groups, "b", ["1", "1", "4"]).map((x) => x.itemIds)).toEqual([["2"], ["3", "1", "4"]]);
    expect(reorderScrollGroupItems(groups, "a", ["2", "2", "1"])[0]!.itemIds).toEqual(["2", "1"]);
    expect(moveBeforeOrAfter(["1", "2", "3"], "1", "3", "after")).toEqual(["2", "3", "1"]);
    expect(moveBeforeOrAfter(["1", "2", "3"], "3", "1", "before")).toEqual(["3", "1", "2"]);
  });

  it.each([
    ["deleting the second of three while the third is shown shows the first", 2, 1, 2, 0],
    ["deleting the first while it is shown shows the new first", 0, 0, 2, 0],
    ["deleting after the shown group keeps it", 0, 2, 2, 0],
    ["deleting before the shown group", 2, 0, 2, 0],
  ])("%s", (_name, current, deleted, length, expected) => {
    expect(pageAfterDelete(current, deleted, length)).toBe(expected);
  });

  it("reordering keeps the shown group shown and clamps indices", () => {
    const groups = [g("a", []), g("b", []), g("c", [])];
    const moved = reorderGroups(groups, 2, 0, 0);
    expect(moved.groups.map((x) => x.id)).toEqual(["c", "a", "b"]);
    expect(moved.page).toBe(1);
    expect(reorderGroups(groups, 9, 2, 1).groups).toBe(groups);
  });
});

describe("packScrollGroupEntries", () => {
  const cellsOf = (entries: ReturnType<typeof packScrollGroupEntries>) => entries.map((e) => `${e.id}@${e.row},${e.col}`);

  it("fills the gap a wide folder leaves at a row's end; a span that passes the end starts a new row", () => {
    const items = itemsByKey([folder("F", "2x2"), ...["a", "b", "c", "d"].map(icon)]);
    expect(cellsOf(packScrollGroupEntries(["folder:F", "a", "b", "c", "d"], items, 5))).toEqual([
      "folder:F@0,0", "a@0,2", "b@0,3", "c@0,4", "d@1,2",
    ]); // prettier-ignore
    const wide = itemsByKey([icon("a"), icon("b"), folder("W", "2x1")]);
    expect(cellsOf(packScrollGroupEntries(["a", "b", "folder:W"], wide, 3))).toEqual(["a@0,0", "b@0,1", "folder:W@1,0"]);
  });

  it("takes pinned entries first so that others flow around them; unknown ids are skipped", () => {
    const items = itemsByKey(["a", "b", "c"].map(icon));
    expect(cellsOf(packScrollGroupEntries(["a", "b", "zz", "c"], items, 3, [{ id: "c", row: 0, col: 0 }]))).toEqual(["c@0,0", "a@0,1", "b@0,2"]);
  });

  it("widens the packing to the widest span", () => {
    const items = itemsByKey([folder("F", "2x2")]);
    expect(packScrollGroupEntries(["folder:F"], items, 1)[0]).toMatchObject({ row: 0, col: 0, span: { cols: 2, rows: 2 } });
  });
});

describe("scrollDropPosition", () => {
  const rect = { left: 0, top: 0, width: 100, height: 100 };
  it.each([
    [{ x: 80, y: 50 }, true, "after"],
    [{ x: 20, y: 50 }, true, "before"],
    [{ x: 50, y: 50 }, true, "middle"],
    [{ x: 60, y: 80 }, true, "after"],
    [{ x: 60, y: 10 }, true, "before"],
    [{ x: 50, y: 50 }, false, "after"],
    [{ x: 49, y: 50 }, false, "before"],
  ])("%o middle=%s → %s", (point, middle, expected) => {
    expect(scrollDropPosition(point, rect, middle)).toBe(expected);
  });
});

describe("drag results into groups", () => {
  it("scrollGroupOrderFromWorkingOrder follows the working order; unseen members keep their neighbour", () => {
    expect(scrollGroupOrderFromWorkingOrder(["a", "b", "c", "d"], ["c", null, "a", "x", "d"], ["x"], ["a", "b", "c", "d", "x"])).toEqual([
      "b", "c", "a", "x", "d",
    ]); // prettier-ignore
    expect(scrollGroupOrderFromWorkingOrder(["a", "b"], ["b"], ["z"], ["a", "b", "z"])).toEqual(["a", "b", "z"]);
    expect(scrollGroupOrderFromWorkingOrder(["a", "b"], [], [], ["a", "b"])).toEqual(["a", "b"]);
  });

  it("applyScrollGroupPreview moves the dragged ids into the target; orphans follow the preview", () => {
    const groups = [g("a", ["1", "2"]), g("b", ["3", "4"])];
    const out = applyScrollGroupPreview(groups, "b", ["3", "1", "4"], ["1", "2", "3", "4", "5"], ["1"]);
    expect(out.map((x) => x.itemIds)).toEqual([["2"], ["3", "1", "4", "5"]]);
    const replaced = applyScrollGroupPreview(groups, "a", ["folder:F", "2"], ["folder:F", "2", "3", "4"], [], new Map([["1", "folder:F"]]));
    expect(replaced[0]!.itemIds).toEqual(["folder:F", "2"]);
  });

  it("mergeScrollGroupsIntoFolder puts the folder in the target's place and drops the sources", () => {
    const groups = [g("a", ["1", "2", "3"]), g("b", ["4"])];
    expect(mergeScrollGroupsIntoFolder(groups, null, ["4"], "2", "folder:N").map((x) => x.itemIds)).toEqual([["1", "folder:N", "3"], []]);
    expect(mergeScrollGroupsIntoFolder(groups, null, ["4"], "zz", "folder:N")).toBe(groups);
  });
});

describe("compact outer slots", () => {
  it("moves every item to the front of its page and carries what does not fit", () => {
    const slots = sketch(". a . b | . . c . | d . . .");
    const items = itemsOf("a b c d");
    expect(draw(compactOuterSlots(slots, items, 4, 2, 1), 2, 4)).toBe("a b / . . | c . / . . | d . / . .");
    expect(draw(compactOuterSlots(sketch(". . . . | . . . ."), [], 4, 2, 3), 2, 4)).toBe(". . / . . | . . / . . | . . / . .");
    // A page of two cells holds two; the rest spill to new pages.
    expect(draw(compactOuterSlots(sketch("a b c"), itemsOf("a b c"), 2, 2, 1), 2, 2)).toBe("a b | c .");
  });

  it("stops a round that places nothing and says so on the console", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const items = [icon("a"), folder("W", "2x1")];
    const out = compactOuterSlots(["a", "folder:W"], items, 1, 3, 1);
    expect(out).toEqual(["a"]);
    expect(error).toHaveBeenCalledWith("[layout] compact outer packing stalled: 1 ids cannot be placed; aborting to avoid freeze");
    error.mockRestore();
  });

  // Pages of one-cell items take their keys in order; a page with a larger folder is packed
  // first fit, each item at or after its own place in the list.
  it.each([
    ["icons and a one-cell folder", ". a W . | b . c .", [folder("W", "1x1")], 4, 2, "a W / . . | b c / . ."],
    ["more than a page carries on", "a b c d e", [], 2, 2, "a b | c d | e ."],
    ["a wide folder starts the next row", "a V b", [folder("V", "2x1")], 4, 2, "a . / V . | b . / . ."],
    ["a tall folder that cannot stand on the page moves on", "a b T c", [folder("T", "1x2")], 4, 2, "a b / . c | T . / . ."],
  ])("compacts %s", (_case, text, folders, pageSize, columns, expected) => {
    const items = itemsOf(text, folders);
    expect(draw(compactOuterSlots(sketch(text), items, pageSize, columns, 1), columns, pageSize)).toBe(expected);
  });

  it("compactDropPreview places the dragged ids beside the target by its zone", () => {
    const slots = sketch("a b c d . .");
    const items = itemsOf("a b c d");
    const base = { slots, items, draggingIds: ["a"], sourceIndex: 0, targetIndex: 2, targetId: "c", pageSize: 6, columns: 3, minPages: 1 };
    expect(compactDropPreview({ ...base, zone: "right" })).toEqual({ slots: sketch("b c a d . ."), previewIndex: 2 });
    expect(compactDropPreview({ ...base, zone: "left" })).toEqual({ slots: sketch("b a c d . ."), previewIndex: 1 });
    expect(compactDropPreview({ ...base, draggingIds: ["zz"], zone: "left" }).previewIndex).toBeNull();
  });

  it("insertIntoCompactPage inserts before the id at the drop index, else at the offset", () => {
    const items = itemsOf("a b c d");
    expect(draw(insertIntoCompactPage(sketch("a b c d"), items, 4, 2, 2, ["a"], 1), 2, 4)).toBe("b a / c d");
    expect(draw(insertIntoCompactPage(sketch("b c . ."), itemsOf("a b c"), 4, 2, 3, ["a"], 1), 2, 4)).toBe("b c / a .");
    expect(draw(insertIntoCompactPage(sketch("a b c d | . . . ."), items, 4, 2, 1, ["d", "c"], 2), 2, 4)).toBe("a d / c b | . . / . .");
  });
});

describe("scroll metrics", () => {
  const large = { itemWidth: 100, itemHeight: 117, layoutRowHeight: 130 };
  it("600 px of large icons hold 5 columns", () => {
    expect(scrollGridMetrics(600, 300, large, true, []).columns).toBe(5);
  });

  it("ten icons and a 2×2 folder in 5 columns need at least 3 rows, so one page holds every item", () => {
    const items = [...Array.from({ length: 10 }, (_, i) => icon(`i${i}`)), folder("F", "2x2")];
    expect(scrollGridMetrics(600, 100, large, true, items)).toEqual({ columns: 5, rows: 3, pageSize: 15 });
    expect(scrollGridMetrics(600, 1000, large, true, items).rows).toBe(7);
  });

  it("gives one more row without the dock when it fits", () => {
    // fit(370, 130) = 2; three item rows need 3 × 117 + 2 × 8 = 367.
    expect(scrollGridMetrics(600, 370, large, true, []).rows).toBe(2);
    expect(scrollGridMetrics(600, 370, large, false, []).rows).toBe(3);
  });

  it("puts the add-icon tile right after the last used cell", () => {
    expect(addTileCell([], 5)).toEqual({ row: 0, col: 0 });
    const full = Array.from({ length: 5 }, (_, c) => ({ row: 0, col: c, span: { cols: 1, rows: 1 } }));
    expect(addTileCell(full, 5)).toEqual({ row: 1, col: 0 });
    expect(addTileCell([{ row: 0, col: 0, span: { cols: 2, rows: 2 } }], 5)).toEqual({ row: 1, col: 2 });
  });
});
