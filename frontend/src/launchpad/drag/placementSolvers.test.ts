// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { itemSpan, itemsByKey, spanCells } from "../../layout/slots";
import type { LauncherItem } from "../../layout/types";
import { placeDroppedItem, placeDroppedItems, insertIntoDropPage, type DropDrag } from "./dropPlacement";
import {
  collectEntries,
  resolveFootprintReservation,
  scoreAnchorMove,
  solveFootprintAssignment,
  type Direction,
} from "./footprintReservation";
import { draw, folder, icon, itemsOf, sketch } from "./gridSketch";

afterEach(() => vi.restoreAllMocks());

describe("anchor scores", () => {
  const frame = { pageStart: 0, pageSize: 12, columns: 4 };
  const entry = (anchorIndex: number, overlapsReserved: boolean) => ({
    id: "a",
    anchorIndex,
    span: { cols: 1, rows: 1 },
    footprint: [anchorIndex],
    bounds: { minRow: 0, maxRow: 0, minCol: 0, maxCol: 0 },
    overlapsReserved,
  });
  it.each([
    // one step right: 140 + 6
    [entry(5, true), 6, 146],
    // one row down: 140 + 6 × 4
    [entry(5, true), 9, 164],
    // to the next page, row 3 col 1 locally: 140 × 2 + 6 × 8 + 2600
    [entry(5, true), 13, 2928],
    // a bystander that moves pays 900 more
    [entry(5, false), 6, 1046],
    // a bystander that stays
    [entry(5, false), 5, -2400],
    // moving back a page adds nothing for the page
    [entry(13, true), 5, 140 * 2 + 6 * 8],
  ])("%j to %i scores %i", (e, anchor, score) => expect(scoreAnchorMove(e, anchor, frame)).toBe(score));
});

describe("footprint reservation", () => {
  const F = folder("F", "2x2");
  const cases: Array<{ name: string; page: string; anchor: number; preferred: Direction[]; expected: string | null }> = [
    {
      // F at anchor 1 covers cells 1, 2, 5, 6; b at 2 steps right.
      name: "the one icon in the block steps one cell in the preferred direction",
      page: "a . b . / . . . . / . . . .",
      anchor: 1,
      preferred: ["right", "down"],
      expected: "a . . b / . . . . / . . . .",
    },
    {
      name: "the second direction serves when the first step is taken",
      page: "a . b c / . . . . / . . . .",
      anchor: 1,
      preferred: ["right", "up"],
      // up leaves the page; the strategies move b off the block with the fewest moves.
      expected: "a . . c / . . . b / . . . .",
    },
    {
      name: "down one row when that is the preferred step",
      page: "a . . . / . . b . / . . . .",
      anchor: 1,
      preferred: ["down", "left"],
      expected: "a . . . / . . . . / . . b .",
    },
    {
      name: "a full page spills onto the next page",
      page: "a b / c d | . . / . .",
      anchor: 0,
      preferred: ["left", "up"],
      expected: ". . / . . | a b / c d",
    },
    {
      name: "a new page is inserted when the next page lacks room",
      page: "a b / c d | e . / . .",
      anchor: 0,
      preferred: ["left", "up"],
      expected: ". . / . . | a b / c d | e . / . .",
    },
    {
      name: "a footprint that leaves the page has no solution",
      page: "a b . . / . . . . / . . . .",
      anchor: 3,
      preferred: ["left"],
      expected: null,
    },
  ];
  it.each(cases)("$name", ({ page, anchor, preferred, expected }) => {
    const columns = page.split("/")[0]!.trim().split(/\s+/).length;
    const pageSize = page.split("|")[0]!.split("/").length * columns;
    const order = sketch(page);
    const result = resolveFootprintReservation({
      order,
      pageStart: 0,
      pageSize,
      columns,
      draggedItem: F,
      draggedIds: ["folder:F"],
      items: itemsOf(page, [F]),
      targetAnchorIndex: anchor,
      preferredDirections: preferred,
    });
    expect(result === null ? null : draw(result.order, columns, pageSize)).toBe(expected);
  });

  it("keeps other folders whole and off the reserved block", () => {
    const G = folder("G", "2x1");
    const page = "G # a . / . . . . / . . . .";
    const items = itemsOf(page, [F, G]);
    const result = resolveFootprintReservation({
      order: sketch(page),
      pageStart: 0,
      pageSize: 12,
      columns: 4,
      draggedItem: F,
      draggedIds: ["folder:F"],
      items,
      targetAnchorIndex: 0,
      preferredDirections: ["down", "right"],
    });
    expect(result).not.toBeNull();
    const order = result!.order;
    const byKey = itemsByKey(items);
    const covered = new Map<number, string>();
    order.forEach((key, index) => {
      if (key === null) return;
      for (const cell of spanCells(index, itemSpan(byKey.get(key)), 4, 12)!) {
        expect(covered.has(cell)).toBe(false);
        covered.set(cell, key);
      }
    });
    for (const cell of [0, 1, 4, 5]) expect(covered.has(cell)).toBe(false);
    expect(order.filter((k) => k !== null).sort()).toEqual(["a", "folder:G"]);
  });

  it("falls back to the greedy result and logs when the exact search runs out of visits", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const page = "a b c . / d e f . / . . . .";
    const order = sketch(page);
    const frame = { pageStart: 0, pageSize: 12, columns: 4 };
    const reserved = new Set([0, 1, 4, 5]);
    const entries = collectEntries(order, 0, 12, itemsByKey(itemsOf(page)), new Set(), reserved, frame)!;
    const input = { order, entries, reserved, rangeStart: 0, rangeEnd: 12, frame };
    const strategy = { movable: () => true, preserveOrder: false };
    const full = solveFootprintAssignment(input, strategy);
    expect(error).not.toHaveBeenCalled();
    const starved = solveFootprintAssignment(input, strategy, 3);
    expect(error).toHaveBeenCalledWith(
      "[layout] footprint backtracking budget exhausted after 3 visits (specs=6); falling back to greedy result",
    );
    expect(starved).not.toBeNull();
    expect(starved!.totalScore).toBeGreaterThanOrEqual(full!.totalScore);
    for (const cell of reserved) expect(starved!.order[cell]).toBeNull();
  });

  it("more than sixteen entries take the greedy assignment without searching", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    // 6 × 4 page with 18 icons; the 2 × 2 block at 0 holds a, b, g, h.
    const page = "a b c d e f / g h i j k l / m n o p q r / . . . . . .";
    const order = sketch(page);
    const frame = { pageStart: 0, pageSize: 24, columns: 6 };
    const reserved = new Set([0, 1, 6, 7]);
    const entries = collectEntries(order, 0, 24, itemsByKey(itemsOf(page)), new Set(), reserved, frame)!;
    expect(entries).toHaveLength(18);
    const result = solveFootprintAssignment(
      { order, entries, reserved, rangeStart: 0, rangeEnd: 24, frame },
      { movable: () => true, preserveOrder: false },
      1,
    );
    expect(error).not.toHaveBeenCalled();
    expect(result).not.toBeNull();
    for (const cell of reserved) expect(result!.order[cell]).toBeNull();
  });
});

describe("drop placement in the grid", () => {
  const drag = (id: string, previewSlotIndex: number | null, ids: string[] = [id], extra: Partial<DropDrag> = {}): DropDrag => ({
    draggingId: id,
    draggingItem: icon(id),
    draggingIds: ids,
    previewSlotIndex,
    sourceSlotIndex: null,
    sourceFolderId: null,
    pointerX: 0,
    pointerY: 0,
    ...extra,
  });
  const cases: Array<{ name: string; slots: string; ids: string[]; at: number | null; expected: string; extra?: Partial<DropDrag> }> = [
    {
      name: "one icon at cell 0 of a full page shifts the page; its last icon goes to the next page",
      slots: "a b / c d | e . / . . | x . / . .",
      ids: ["x"],
      at: 0,
      expected: "x a / b c | e d / . .",
    },
    {
      name: "a new page is inserted after the drop page when the next page is full",
      slots: "a b / c d | e f / g h | x . / . .",
      ids: ["x"],
      at: 0,
      expected: "x a / b c | d . / . . | e f / g h",
    },
    {
      name: "a drop on an empty cell takes it and moves nothing else",
      slots: "a b / . d | x . / . .",
      ids: ["x"],
      at: 2,
      expected: "a b / x d",
    },
    {
      name: "three selected icons fill consecutive cells in dragged-ids order",
      slots: "a b c / d . . / . . . | x y z / . . . / . . .",
      ids: ["z", "x", "y"],
      at: 1,
      expected: "a z x / y b c / d . .",
    },
    {
      name: "no preview: the nearest slot; none: the source slot",
      slots: "a x / b . ",
      ids: ["x"],
      at: null,
      extra: { sourceSlotIndex: 1 },
      expected: "a x / b .",
    },
    {
      name: "a drag out of a folder without any index takes the first empty slot",
      slots: "a b / . c",
      ids: ["x"],
      at: null,
      extra: { sourceSlotIndex: 0, sourceFolderId: "F" },
      expected: "a b / x c",
    },
  ];
  it.each(cases)("$name", ({ slots, ids, at, expected, extra }) => {
    const order = sketch(slots);
    const pageSize = slots.split("|")[0]!.split("/").length * slots.split("/")[0]!.trim().split(/\s+/).length;
    const columns = slots.split("/")[0]!.trim().split(/\s+/).length;
    const items = itemsOf(slots, []).concat(ids.filter((id) => !order.includes(id)).map(icon));
    const query = {
      baseItems: items,
      drag: drag(ids[0]!, at, ids, extra),
      pageSize,
      columns,
      nearestSlot: () => null,
      mode: "paged" as const,
      sourceSlots: order,
    };
    const result = ids.length > 1 ? placeDroppedItems(query) : placeDroppedItem(query);
    expect(draw(result.slots, columns, pageSize)).toBe(expected);
  });

  it("moves a two-by-two folder past the drop cell when it no longer fits where the ripple wrote it", () => {
    const G = folder("G", "2x2");
    const slots = sketch("a G # . / b # # . / . . . .");
    const items: LauncherItem[] = [icon("a"), icon("b"), G, icon("x")];
    const out = insertIntoDropPage(slots, items, ["x"], 0, 12, 4);
    // x at 0 pushes a to 1 and G on to 2, where its block fits.
    expect(draw(out, 4, 12)).toBe("x a G . / b . . . / . . . .");
  });

  it("puts back keys the preview showed on the drop page when room remains", () => {
    const slots = sketch("a b / c . | d . / . .");
    const preview = sketch("a b / c d | . . / . .");
    const out = insertIntoDropPage(slots, itemsOf("a b c d x"), ["x"], 3, 4, 2, preview);
    // x lands at 3 over d; d overflows and returns nowhere on a full page.
    expect(draw(out, 2, 4)).toBe("a b / c x | d . / . .");
  });
});

describe("drop placement in the dock", () => {
  it.each([
    [["a", "b", "c"], ["x"], 1, ["a", "x", "b", "c"]],
    [["a", "b", "c"], ["x", "y"], 9, ["a", "b", "c", "x", "y"]],
    [["a", "x", "b"], ["x"], 0, ["x", "a", "b"]],
    [[], ["x"], 0, ["x"]],
  ])("dock %j with %j at %i gives %j", (dock, ids, at, expected) => {
    const query = {
      baseItems: [...dock, ...ids].map(icon),
      drag: {
        draggingId: ids[0]!,
        draggingItem: icon(ids[0]!),
        draggingIds: ids,
        previewSlotIndex: at,
        sourceSlotIndex: null,
        sourceFolderId: null,
        pointerX: 0,
        pointerY: 0,
      },
      pageSize: 1,
      columns: 1,
      nearestSlot: () => null,
      mode: "linear" as const,
      sourceSlots: dock,
    };
    expect(placeDroppedItems(query).slots).toEqual(expected);
  });
});
