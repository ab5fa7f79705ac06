// @vitest-environment node
import { describe, expect, it } from "vitest";
import { computeEvasionOrder, evasionDirections } from "./evasion";
import { draw, folder, itemsOf, sketch } from "./gridSketch";

// A 48 px target at (0, 0); the dragged square's overlap sits on one side.
const target = { left: 0, top: 0, width: 48, height: 48 };
const overlapOn = (side: "left" | "right" | "top" | "bottom") =>
  ({
    left: { left: 0, top: 0, width: 20, height: 48 },
    right: { left: 28, top: 0, width: 20, height: 48 },
    top: { left: 0, top: 0, width: 48, height: 20 },
    bottom: { left: 0, top: 28, width: 48, height: 20 },
  })[side];

describe("evasion direction", () => {
  it.each([
    ["right", ["left", "up"]],
    ["left", ["right", "up"]],
    ["top", ["down", "left"]],
    ["bottom", ["up", "left"]],
  ] as const)("an overlap on the %s side prefers %j", (side, preferred) => {
    expect(evasionDirections({ targetRect: target, overlapRect: overlapOn(side) }).preferred).toEqual(preferred);
  });
});

describe("single-cell evasion", () => {
  const cases: Array<{ name: string; page: string; at: number; side: "left" | "right" | "top" | "bottom"; expected: string; items?: boolean }> = [
    {
      name: "covered on its right, the target moves left when its row is free only there",
      page: ". a b c / d e f g",
      at: 2,
      side: "right",
      expected: "a b . c / d e f g",
    },
    {
      name: "covered on its left, it moves right toward the free cell of its row",
      page: "a b . . / d e f g",
      at: 1,
      side: "left",
      expected: "a . b . / d e f g",
    },
    {
      name: "a path with more free cells wins over the preferred axis",
      // left of b: one free cell (101); up from b: two free cells (202).
      page: "x . y z / w . c d / . b g h",
      at: 9,
      side: "right",
      expected: "x . y z / w b c d / . . g h",
    },
    {
      name: "equal scores go to the preferred axis",
      // left of b: one free cell of one (101); up: one free cell of one (101).
      page: "x . y z / . b c d / e f g h",
      at: 5,
      side: "right",
      expected: "x . y z / b . c d / e f g h",
    },
    {
      name: "no free path: the nearest free cell swaps with the target",
      page: "a b c / d e f / g h .",
      at: 0,
      side: "left",
      // right path and down path from a are full; the free cell 8 is nearest.
      expected: ". b c / d e f / g h a",
    },
    {
      name: "a full page pushes forward from the target; the last icon moves to the next page",
      page: "a b / c d | . . / . .",
      at: 1,
      side: "left",
      items: true,
      expected: "a . / b c | d . / . .",
    },
    {
      name: "a full page before a full page inserts a page for the pushed icon",
      page: "a b / c d | e f / g h",
      at: 0,
      side: "right",
      items: true,
      expected: ". a / b c | d . / . . | e f / g h",
    },
    {
      name: "a full page without the item list stays as it is",
      page: "a b / c d",
      at: 0,
      side: "right",
      expected: "a b / c d",
    },
  ];
  it.each(cases)("$name", ({ page, at, side, expected, items }) => {
    const order = sketch(page);
    const columns = page.split("/")[0]!.trim().split(/\s+/).length;
    const pageSize = page.split("|")[0]!.split("/").length * columns;
    const hit = { targetId: order[at]!, targetIndex: at, targetRect: target, overlapRect: overlapOn(side) };
    const out = computeEvasionOrder(order, hit, pageSize, columns, items ? { items: itemsOf(page) } : {});
    expect(draw(out, columns, pageSize)).toBe(expected);
  });
});

describe("multi-cell evasion", () => {
  it("a page with a larger folder goes through the reservation solver", () => {
    const G = folder("G", "2x1");
    const page = "G # . . / a b . . / . . . .";
    const order = sketch(page);
    const hit = { targetId: "b", targetIndex: 5, targetRect: target, overlapRect: overlapOn("left") };
    const out = computeEvasionOrder(order, hit, 12, 4, { items: itemsOf(page, [G]), draggedItem: itemsOf("x")[0], draggedIds: ["x"] });
    // b makes room for a one-cell item by one step right.
    expect(draw(out, 4, 12)).toBe("G . . . / a . b . / . . . .");
  });
});
