import { describe, expect, it } from "vitest";
import type { LauncherItem } from "../layout/types";
import { draw, folder, icon, itemsOf, sketch } from "../drag/gridSketch";
import { previewFootprintOf, previewShownOrder } from "./dragPreview";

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
