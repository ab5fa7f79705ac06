// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { LauncherItem } from "../../layout/types";
import { draw, folder, icon, itemsOf, sketch } from "../drag/gridSketch";
import { PreviewOrderCache, drawsSameTiles, previewFootprintOf, previewShownOrder } from "./dragPreview";

// Pages are 4 × 2.
const drag = (lead: string, ids: string[], working: string, preview: number | null, item: LauncherItem = icon(lead), folderTarget: string | null = null) => ({
  draggingId: lead,
  draggingItem: item,
  draggingIds: ids,
  previewSlotIndex: preview,
  sourceSlotIndex: null,
  sourceFolderId: null,
  pointerX: 0,
  pointerY: 0,
  workingOrder: sketch(working),
  folderPreviewTargetId: folderTarget,
});

describe("the order the paged grid shows during a grid drag", () => {
  it.each([
    // An icon from the dock over a full page: the page is the working order (c stepped aside,
    // h pushed on); the next page is what the drop would leave: h after i.
    ["x from the dock", "a b c d / e f g h | i . . . / . . . .", ["x"], "a b . c / d e f g | h i . . / . . . .", 2, "a b . c / d e f g | i h . . / . . . ."],
    // Three icons from page 2 into page 1: the page shows the drag's arrangement, and page 2
    // only what the drop pushes there (h), not the dragged icons.
    ["three icons from the next page", "a b c d / e f g h | i j k . / . . . .", ["i", "j", "k"], "a . b c / d e f g | . . . . / . . . .", 1, "a . b c / d e f g | . . h . / . . . ."],
    // Without a preview index the working order is shown as it is.
    ["no preview", "a b c d / e f g h | i j k . / . . . .", ["i"], "a b c d / e f g h | . j k . / . . . .", null, "a b c d / e f g h | . j k . / . . . ."],
  ] as const)("%s", (_name, slots, ids, working, preview, shown) => {
    const items = ids.includes("x" as never) ? [...itemsOf(slots), icon("x")] : itemsOf(slots);
    expect(draw(previewShownOrder(drag(ids[0]!, [...ids], working, preview), sketch(slots), items, 8, 4), 4, 8)).toBe(shown);
  });

  it("a folder preview shows the working order", () => {
    const slots = "a b c d / e f g h | i . . . / . . . .";
    const d = drag("x", ["x"], "a b c d / e f g h | i . . . / . . . .", 2, icon("x"), "c");
    expect(previewShownOrder(d, sketch(slots), [...itemsOf(slots), icon("x")], 8, 4)).toBe(d.workingOrder);
  });
});

describe("the preview footprint", () => {
  const F = folder("F", "2x2");
  const items = [...itemsOf("a b . . / . . . ."), F];
  it.each([
    // dragged, working order, preview index, shown page → box
    ["an icon over an empty cell", icon("a"), ". b . . / . . . .", 2, 0, { col: 2, row: 0, cols: 1, rows: 1 }],
    ["an icon over an icon", icon("a"), ". b . . / . . . .", 1, 0, null],
    ["an icon previewed on another page", icon("a"), ". b . . / . . . . | . . . . / . . . .", 9, 0, null],
    ["a 2x2 folder over free cells", F, ". . . . / . . b .", 0, 0, { col: 0, row: 0, cols: 2, rows: 2 }],
    ["a 2x2 folder over a taken cell", F, ". . b . / . . . .", 1, 0, null],
    ["a 2x2 folder past the last column", F, ". . . . / . . . .", 3, 0, null],
    ["a 2x2 folder past the last row", F, ". . . . / . . . .", 4, 0, null],
  ] as const)("%s", (_name, item, working, preview, page, box) => {
    const key = item.kind === "icon" ? item.key : `folder:${item.id}`;
    expect(previewFootprintOf(drag(key, [key], working, preview, item), items, page, 8, 4)).toEqual(box);
  });
});

describe("the remembered preview order", () => {
  // Pages are 4 × 2. The cache is primed with the preview on one cell, then asked for another
  // cell of the same page; its answer must equal a fresh placement for every cell.
  const F = folder("F", "2x2");
  const cells = Array.from({ length: 8 }, (_, i) => i);
  const ask = (slots: string, ids: string[], working: string, lead: LauncherItem, folders: LauncherItem[], prime: number, cell: number) => {
    const items = [...itemsOf(slots, folders), ...(ids.includes("x") ? [icon("x")] : [])];
    const committed = sketch(slots);
    const workingOrder = sketch(working);
    const base = { ...drag(ids[0]!, ids, working, prime, lead), workingOrder };
    const cache = new PreviewOrderCache();
    const primed = cache.order(base, committed, items, 8, 4);
    const moved = { ...base, previewSlotIndex: cell };
    return { primed, cached: cache.order(moved, committed, items, 8, 4), fresh: previewShownOrder(moved, committed, items, 8, 4) };
  };

  it.each([
    // single-cell items only: the first answer serves every cell of the page
    ["a full page, dropped from the dock", "a b c d / e f g h | i . . . / . . . .", ["x"], "a b c d / e f g h | i . . . / . . . ."],
    ["a page with a hole", "a b c d / e f g h | i . . . / . . . .", ["a"], "_ b c d / e f g h | i . . . / . . . ."],
    ["a page the drag pushed forward", "a b c d / e f g h | . . . . / . . . .", ["x"], "a b . c / d e f g | h . . . / . . . ."],
    ["a large folder on another page", "a b c d / e f g h | F # . . / # # . .", ["x"], "a b c d / e f g h | F # . . / # # . ."],
  ])("reused: %s", (_name, slots, ids, working) => {
    for (const cell of cells) {
      const { primed, cached, fresh } = ask(slots, ids, working, icon(ids[0]!), [F], 0, cell);
      expect(cached).toBe(primed);
      expect(cached).toEqual(fresh);
    }
  });

  it.each([
    // a large folder on the page or dragged: the cell decides whether the drop adds a page
    ["a large folder on the page", "d . F # / f . # # | c a e . / . g . b", "x", icon("x")],
    ["a large folder dragged", ". . b . / . . . . | . . c . / . a . . | F # . . / # # . .", "folder:F", F],
  ])("placed again: %s", (_name, slots, lead, item) => {
    const items = [...itemsOf(slots, [F]), ...(lead === "x" ? [icon("x")] : [])];
    const committed = sketch(slots);
    const shown = new Set<string>();
    for (const cell of cells) {
      const base = drag(lead, [lead], slots, 0, item);
      const cache = new PreviewOrderCache();
      cache.order(base, committed, items, 8, 4);
      const moved = { ...base, previewSlotIndex: cell };
      const fresh = previewShownOrder(moved, committed, items, 8, 4);
      expect(cache.order(moved, committed, items, 8, 4)).toEqual(fresh);
      shown.add(draw(fresh, 4, 8));
    }
    // The fixture is one where reusing the first answer would be wrong.
    expect(shown.size).toBeGreaterThan(1);
  });

  it.each([
    // committed slots, dragged ids, working order before and after an evasion, preview cell.
    // Keys moved within a page that keeps a free cell: the other pages stay as they were.
    ["c steps right into the hole", "a b c d / e f g h | i j . . / . . . .", ["a"], "_ b c d / e f g h | i j . . / . . . .", "b c _ d / e f g h | i j . . / . . . .", 1],
    ["with a large folder on the next page", "a b c . / e f g h | F # i . / # # . .", ["x"], "a b c . / e f g h | F # i . / # # . .", "a . b c / e f g h | F # i . / # # . .", 1],
    ["on the second page", "a b c d / e f g h | i j k . / . . . .", ["x"], "a b c d / e f g h | i j k . / . . . .", "a b c d / e f g h | i . j k / . . . .", 9],
    // A full page (the icon comes from the dock), whose drop pushes its last key off.
    ["a full page rearranged", "a b c d / e f g h | i . . . / . . . .", ["x"], "a b c d / e f g h | i . . . / . . . .", "a b c d / e f h g | i . . . / . . . .", 2],
    // A page whose last free cell the evasion filled from the row above.
    ["a row shifted down into the last free cell", "a b c d / e f g . | i . . . / . . . .", ["x"], "a b c d / e f g . | i . . . / . . . .", "a . b c / d e f g | i . . . / . . . .", 1],
    // The page pushed forward: h leaves it for the next page.
    ["a key pushed onto the next page", "a b c d / e f g h | i . . . / . . . .", ["x"], "a b c d / e f g h | i . . . / . . . .", "a . b c / d e f g | h i . . / . . . .", 1],
  ])("an evasion: %s", (_name, slots, ids, before, after, cell) => {
    const items = [...itemsOf(slots, [F]), ...(ids.includes("x") ? [icon("x")] : [])];
    const committed = sketch(slots);
    const cache = new PreviewOrderCache();
    const first = drag(ids[0]!, ids, before, cell);
    cache.order(first, committed, items, 8, 4);
    const evaded = { ...first, workingOrder: sketch(after) };
    expect(draw(cache.order(evaded, committed, items, 8, 4), 4, 8)).toBe(draw(previewShownOrder(evaded, committed, items, 8, 4), 4, 8));
  });

  it("a preview that went away (a folder preview, no cell) and came back on the same page reuses the placement", () => {
    const slots = "a b c d / e f g h | i . . . / . . . .";
    const items = [...itemsOf(slots), icon("x")];
    const committed = sketch(slots);
    const base = drag("x", ["x"], slots, 0);
    const cache = new PreviewOrderCache();
    const primed = cache.order(base, committed, items, 8, 4);
    for (const away of [{ ...base, folderPreviewTargetId: "c" }, { ...base, previewSlotIndex: null }]) {
      expect(cache.order(away, committed, items, 8, 4)).toBe(base.workingOrder);
      const back = { ...base, previewSlotIndex: 5 };
      expect(cache.order(back, committed, items, 8, 4)).toBe(primed);
      expect(primed).toEqual(previewShownOrder(back, committed, items, 8, 4));
    }
  });

  it("a preview on another page, or a new working order, places again", () => {
    const slots = "a b c d / e f g h | i . . . / . . . .";
    const items = [...itemsOf(slots), icon("x")];
    const committed = sketch(slots);
    const base = drag("x", ["x"], slots, 0);
    const cache = new PreviewOrderCache();
    const primed = cache.order(base, committed, items, 8, 4);
    const otherPage = { ...base, previewSlotIndex: 9 };
    expect(cache.order(otherPage, committed, items, 8, 4)).toEqual(previewShownOrder(otherPage, committed, items, 8, 4));
    const evaded = { ...base, workingOrder: sketch("a b . c / d e f g | h i . . / . . . .") };
    const answer = cache.order(evaded, committed, items, 8, 4);
    expect(answer).not.toBe(primed);
    expect(answer).toEqual(previewShownOrder(evaded, committed, items, 8, 4));
  });
});

describe("drawsSameTiles", () => {
  // Pages of four cells; page 1 is drawn, and pages 0 and 2 stand beside it.
  const base = sketch("a b c d / e f . . / g h . . / i");
  it.each([
    ["the same order", base, true],
    ["another arrangement of a page not drawn", sketch("b a c d / e f . . / h g . . / i"), true],
    ["a key moved on the drawn page", sketch("a b c d / f e . . / g h . . / i"), false],
    ["a key moved into the drawn page's free cell", sketch("a b c . / e f d . / g h . . / i"), false],
    ["one page more at the end", sketch("a b c d / e f . . / g h . . / i . . . / j"), true],
    ["one page less at the end", sketch("a b c d / e f . . / g h i"), true],
    ["the page after the drawn one gone", sketch("a b c d / e f . ."), false],
    ["one page more with the drawn page changed", sketch("a b c d / e . . . / g h . . / i . . . / f"), false],
  ])("%s", (_name, other, same) => {
    expect(drawsSameTiles(base, other, [1], 4)).toBe(same);
    expect(drawsSameTiles(other, base, [1], 4)).toBe(same);
  });

  it("a cell past the end of an order is an empty cell", () => {
    expect(drawsSameTiles(sketch("a b c d / e f"), sketch("a b c d / e f . ."), [1], 4)).toBe(true);
  });

  it("counts from the last page drawn", () => {
    // Page 3 goes: beyond the page after page 1, but the page after page 2.
    const shorter = sketch("a b c d / e f . . / g h . .");
    expect(drawsSameTiles(base, shorter, [1], 4)).toBe(true);
    expect(drawsSameTiles(base, shorter, [1, 2], 4)).toBe(false);
  });
});
