// @vitest-environment node
import { describe, expect, it } from "vitest";
import { placeFloatingMenu } from "./floatingMenu";

const wide = { width: 1000, height: 800 };
const trigger = (left: number, top: number, width = 100, height = 28) => ({ left, right: left + width, top, bottom: top + height });

describe("placeFloatingMenu", () => {
  it.each([
    ["below, aligned to the trigger's end", wide, trigger(600, 40), 300, { left: 508, width: 192, top: 76, bottom: null, maxHeight: 800 - 68 - 12 - 8 - 12 }],
    ["clamped to the left margin", wide, trigger(0, 40), 300, { left: 12, top: 76 }],
    ["a narrow viewport shrinks the width", { width: 150, height: 800 }, trigger(20, 40), 300, { left: 12, width: 126 }],
    ["above when the room below is short and there is more above", wide, trigger(600, 700), 300, { top: null, bottom: 108, maxHeight: 700 - 12 - 8 - 12 }],
    ["stays below when the content fits there", wide, trigger(600, 600), 100, { top: 636, bottom: null }],
    ["never lower than 140", wide, trigger(600, 30, 100, 740), 300, { maxHeight: 140 }],
  ])("%s", (_name, viewport, rect, content, expected) => {
    expect(placeFloatingMenu(rect, viewport, 192, content, "end")).toMatchObject(expected);
  });
});
