// @vitest-environment node
import { describe, expect, it } from "vitest";
import { canPlaceAt, itemSpan, itemsByKey } from "../../layout/slots";
import { canPlaceOnPage } from "./dragKit";
import { folder, icon, itemsOf, sketch } from "./gridSketch";

describe("fitting a span on one page", () => {
  // Pages are 4 × 2. The page-local answer must equal the whole order's for every anchor and
  // span, including cells covered by folders, the hole, and anchors on a later page.
  const F = folder("F", "2x2");
  const G = folder("G", "2x1");
  it.each([
    ["icons and a hole", "a _ c . / e f . h | i . . . / . . . ."],
    ["a large folder on the first page", "F # a . / # # . b | . c . . / . . . ."],
    ["a wide folder on the second page", "a b c d / e f g h | . G # . / . . . i"],
    ["one page with both folders", "F # G # / # # . . | . . . . / . . . ."],
  ])("%s", (_name, text) => {
    const order = sketch(text);
    const items = itemsOf(text, [F, G]);
    const byKey = itemsByKey(items);
    for (const span of [itemSpan(icon("x")), itemSpan(G), itemSpan(F)]) {
      for (let index = 0; index < order.length; index += 1) {
        expect([index, span, canPlaceOnPage(order, byKey, index, span, 4, 8)]).toEqual([index, span, canPlaceAt(order, items, index, span, 4, 8)]);
      }
    }
  });
});
