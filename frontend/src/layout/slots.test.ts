// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  buildCoordinates,
  canPlaceAt,
  cellToIndex,
  cellToIndexClamped,
  compactEmptyPages,
  dockDisplayOrder,
  dropZoneOf,
  findDropSlot,
  findResizeAnchor,
  indexToCell,
  nearestFreeSlotOnPage,
  newIconKeys,
  packSlots,
  pageEntries,
  relayoutSlots,
  spanCells,
  usedPageCount,
} from "./slots";
import { draw, folder, grid, icon, icons } from "./testGrids";

describe("index and cell arithmetic with a partial last row", () => {
  // 3 columns, 7 cells: rows of 3, 3 and 1.
  it.each([
    [6, { page: 0, row: 2, col: 0 }],
    [7, { page: 1, row: 0, col: 0 }],
    [-4, { page: 0, row: 0, col: 0 }],
  ])("index %i is %j", (index, cell) => expect(indexToCell(index, 3, 7)).toEqual(cell));

  it.each([
    [{ page: 0, row: 2, col: 1 }, undefined, 6],
    [{ page: 1, row: 1, col: 2 }, 12, 12],
    [{ page: 0, row: 3, col: 0 }, undefined, 6],
    [{ page: 0, row: 0, col: 5 }, undefined, 2],
    [{ page: 0, row: 0.5, col: 0 }, undefined, undefined],
    [{ page: -1, row: 0, col: 0 }, undefined, undefined],
  ])("cell %j gives %j, clamped %j", (cell, exact, clamped) => {
    expect(cellToIndex(cell, 3, 7)).toBe(exact);
    expect(cellToIndexClamped(cell, 3, 7)).toBe(clamped);
  });

  it.each([
    ["2x1 on the partial row", 6, { cols: 2, rows: 1 }, 3, 7, undefined],
    ["1x1 on the partial row", 6, { cols: 1, rows: 1 }, 3, 7, [6]],
    ["2x2 in the last column", 3, { cols: 2, rows: 2 }, 4, 16, undefined],
    ["2x2 in the last row", 12, { cols: 2, rows: 2 }, 4, 16, undefined],
    ["2x2 on page 1", 16, { cols: 2, rows: 2 }, 4, 16, [16, 17, 20, 21]],
  ])("spanCells: %s", (_name, anchor, span, columns, pageSize, cells) => {
    expect(spanCells(anchor, span, columns, pageSize)).toEqual(cells);
  });
});

describe("packSlots", () => {
  it.each([
    {
      name: "no slots lays items out row-major",
      slots: "",
      items: icons("a", "b", "c", "d", "e"),
      expected: "a b c / d e .",
    },
    {
      name: "a key stored twice takes its first index as its place",
      slots: ". a . / . . a",
      items: icons("a"),
      expected: ". a . / . . .",
    },
    {
      name: "new items go after the last anchor, not into earlier gaps",
      slots: "a . b / . . .",
      items: icons("a", "b", "n"),
      expected: "a . b / n . .",
    },
    {
      name: "an anchor blocked by a folder moves to the nearest free cell on its page",
      // F (2x2) covers b's stored cell 4; of the free cells 2 and 5 the
      // nearer by rows plus columns is 5, and page 1 is never considered.
      slots: "F . . / . b . | . . . / . . .",
      items: [folder("F", "2x2"), ...icons("b")],
      expected: "F . . / . . b",
    },
    {
      name: "trailing empty pages vanish",
      slots: "a . . / . . . | . . . / . . . | . . . / . . .",
      items: icons("a"),
      expected: "a . . / . . .",
    },
    {
      name: "all items removed keeps one page of nulls",
      slots: "a b . / . . .",
      items: [],
      expected: ". . . / . . .",
    },
    {
      name: "the drag hole reads as empty",
      slots: "_ a . / . . .",
      items: icons("a", "b"),
      expected: ". a b / . . .",
    },
  ])("$name", ({ slots, items, expected }) => {
    expect(draw(packSlots(slots === "" ? [] : grid(slots), items, 6, 3), 3, 6)).toBe(expected);
  });

  it("breaks a tie of in-page distance by the index difference", () => {
    // F covers x's cell 4 (row 1, col 1); cells 5 and 7 are both one step
    // away, 5 is one index away and 7 three.
    const slots = grid("F . . / . x . / . . . | . . . / . . . / . . .");
    const items = [folder("F", "2x2"), icon("x")];
    expect(draw(packSlots(slots, items, 9, 3), 3, 9)).toBe("F . . / . . x / . . .");
  });

  it("places preferred anchors first and spills row-major forward from an origin", () => {
    const slots = grid("a b c / d . .");
    const out = packSlots(slots, icons("a", "b", "c", "d", "n"), 6, 3, {
      preferredAnchorById: new Map([["n", 0]]),
      fallbackOriginAnchorById: new Map([["a", 6]]),
      spillStrategy: "row-major-forward",
    });
    expect(draw(out, 3, 6)).toBe("n b c / d . . | a . . / . . .");
  });

  it("terminates on a one-cell grid with a folder larger than the page", () => {
    const out = packSlots([], [folder("F", "2x2"), icon("a")], 1, 1);
    expect(out).toEqual(["folder:F", "a"]);
  });
});

describe("relayoutSlots", () => {
  it("keeps page, row and column by coordinates and flows the rest onto their old page's free cells", () => {
    // 7 columns × 5 rows → 5 columns × 4 rows.
    const old: Array<string | null> = new Array(35).fill(null);
    old[0] = "a"; // (0,0) stays
    old[8] = "b"; // (1,1) stays
    old[5] = "c"; // column 5: gone, first free cell of page 0
    old[6] = "d"; // column 6
    old[28] = "e"; // row 4: gone
    const items = icons("a", "b", "c", "d", "e");
    const coordinates = buildCoordinates(old, items, 35, 7);
    const out = relayoutSlots(old, items, 35, 20, 7, 5, coordinates);
    expect(draw(out, 5, 20)).toBe("a c d e . / . b . . . / . . . . . / . . . . .");
  });

  it("overflows onto a following page when the old page's cells run out", () => {
    const old = grid("a b c d");
    const items = icons("a", "b", "c", "d");
    const out = relayoutSlots(old, items, 4, 2, 4, 2, buildCoordinates(old, items, 4, 4));
    expect(draw(out, 2, 2)).toBe("a b | c d");
  });

  it("reflows without coordinates, inserting an extra page after each overfull page", () => {
    const old = grid("a b c / d e f | g . . / . . .");
    const out = relayoutSlots(old, icons("a", "b", "c", "d", "e", "f", "g"), 6, 4, 3, 2, null);
    expect(draw(out, 2, 4)).toBe("a b / c d | e f / . . | g . / . .");
  });

  it("packs afresh when the old metrics were degenerate", () => {
    const out = relayoutSlots(["a", "b"], icons("a", "b"), 1, 6, 1, 3, null);
    expect(draw(out, 3, 6)).toBe("a b . / . . .");
  });
});

describe("findResizeAnchor", () => {
  it("from 1x1 to 2x2 at the bottom-right of a full page takes the one candidate that fits", () => {
    const slots = grid("a b c / d e f / g h F");
    const items = [...icons("a", "b", "c", "d", "e", "f", "g", "h"), folder("F", "1x1")];
    const anchor = findResizeAnchor({
      slots,
      items,
      itemId: "folder:F",
      currentAnchorIndex: 8,
      currentSpan: { cols: 1, rows: 1 },
      nextSpan: { cols: 2, rows: 2 },
      columns: 3,
      pageSize: 9,
    });
    expect(anchor).toBe(4);
  });

  it("prefers the candidate with fewer blockers", () => {
    const slots = grid("x . . / . F . / . . .");
    const items = [icon("x"), folder("F", "1x1")];
    const anchor = findResizeAnchor({
      slots,
      items,
      itemId: "folder:F",
      currentAnchorIndex: 4,
      currentSpan: { cols: 1, rows: 1 },
      nextSpan: { cols: 2, rows: 2 },
      columns: 3,
      pageSize: 9,
    });
    expect(anchor).toBe(4);
  });
});

describe("pointer geometry and pages", () => {
  it.each([
    [72, 50, "center"],
    [73, 50, "right"],
    [27, 50, "left"],
    [50, 10, "up"],
    [50, 95, "down"],
  ])("dropZoneOf (%i, %i) on a 100 × 100 box is %s", (x, y, zone) => {
    expect(dropZoneOf({ left: 0, top: 0, width: 100, height: 100 }, x, y)).toBe(zone);
  });

  it("findDropSlot picks the nearest free cell and nothing outside the grid", () => {
    const slots = grid("a . . / . . .");
    const base = {
      gridRect: { left: 0, top: 0, width: 316, height: 208 },
      slots,
      items: icons("a"),
      draggingItem: icon("z"),
      columns: 3,
      rows: 2,
      itemWidth: 100,
      itemHeight: 100,
      pageOffset: 0,
      pageSize: 6,
      gridGap: 8,
    };
    expect(findDropSlot({ ...base, pointerX: 10, pointerY: 10 })).toBe(1);
    expect(findDropSlot({ ...base, pointerX: 300, pointerY: 200 })).toBe(5);
    expect(findDropSlot({ ...base, pointerX: 400, pointerY: 10 })).toBeUndefined();
  });

  it("nearestFreeSlotOnPage breaks ties to the lower index and skips the target", () => {
    expect(nearestFreeSlotOnPage(grid("a . a / . a . / a . a"), 0, 9, 3, 4)).toBe(1);
    expect(nearestFreeSlotOnPage(grid("a a / a a"), 0, 4, 2, 0)).toBeUndefined();
  });

  it("compactEmptyPages drops empty pages and keeps one when all are empty", () => {
    expect(draw(compactEmptyPages(grid(". . | a . | . _ | b"), 2), 1, 2)).toBe("a / . | b / .");
    expect(compactEmptyPages(grid(". . | . ."), 2)).toEqual([null, null]);
    expect(usedPageCount(grid("a . | . _"), 2)).toBe(1);
  });

  it("pageEntries and canPlaceAt respect a folder's span", () => {
    const slots = grid("F # . / # # . | x . . / . . .");
    const items = [folder("F", "2x2"), icon("x")];
    expect(pageEntries(slots, items, 0, 6, 3).map((e) => [e.id, e.row, e.col])).toEqual([["folder:F", 0, 0]]);
    expect(canPlaceAt(slots, items, 1, { cols: 1, rows: 1 }, 3, 6)).toBe(false);
    expect(canPlaceAt(slots, items, 2, { cols: 1, rows: 2 }, 3, 6)).toBe(true);
  });
});

describe("dockDisplayOrder", () => {
  it.each([
    [{ dockKeys: [] }, [null]],
    [{ dockKeys: [], showPlaceholderWhenEmpty: false }, []],
    [{ dockKeys: ["a", "b"], draggingKeys: ["a"], previewIndex: 9 }, ["b", null]],
    [{ dockKeys: ["a"], workingOrder: ["a", null, "a", "b"], draggingKeys: ["b"] }, ["a", null]],
    [{ dockKeys: ["a"], workingOrder: ["a", "c"], previewIndex: 1 }, ["a", null, "c"]],
  ])("%j shows %j", (query, shown) => expect(dockDisplayOrder(query)).toEqual(shown));
});

describe("newIconKeys", () => {
  it("lists the new icon keys in icon-list order", () => {
    expect(newIconKeys(new Set(["a"]), [{ id: "c" }, { id: "a" }, { id: "b" }, { id: "c" }])).toEqual(["c", "b"]);
  });
});
