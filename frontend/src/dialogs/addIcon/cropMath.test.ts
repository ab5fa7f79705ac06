// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  clampMediaOffset,
  cropOutputSize,
  radiusDelta,
  radiusHandleInset,
  radiusKeyDelta,
  resizeFrame,
  setRadius,
  wheelZoom,
  type Corner,
  type ResizeHandle,
} from "./cropMath";
import { cropSamplePoint, fitTextIconFont, iconTextOf, paletteEntry, pixelColor, radiiAtSide, randomPaletteColor } from "./iconImages";

describe("wheel zoom", () => {
  it.each([
    [1.2, "out", 1],
    [0.85, "in", 1],
    [1, "in", 1.2],
    [1, "out", 0.85],
    [1.1, "out", 1],
    [2, "in", 2.4],
    [2.9, "in", 3],
    [0.11, "out", 0.1],
    [0.5, "out", 0.425],
    [1.3, "in", 1.56],
    [0.9, "in", 1],
  ] as const)("from %s a step %s gives %s", (zoom, direction, expected) => {
    expect(wheelZoom(zoom, direction)).toBe(expected);
  });

  it("rounds to four decimals", () => {
    expect(wheelZoom(1.2345, "in")).toBe(1.4814);
  });
});

describe("crop output size", () => {
  it.each([
    ["a 32 px icon cropped whole in a 300 px view", { width: 300, height: 300 }, { width: 32, height: 32 }, 300, 1, 32],
    ["a 4,000 px picture at zoom 0.5 is limited", { width: 300, height: 300 }, { width: 4000, height: 4000 }, 300, 0.5, 4096],
    ["half the frame at zoom 2", { width: 300, height: 300 }, { width: 600, height: 600 }, 150, 2, 150],
    ["a landscape picture uses the smaller scale", { width: 600, height: 300 }, { width: 1200, height: 400 }, 300, 1, 600],
    ["never below one pixel", { width: 300, height: 300 }, { width: 1, height: 1 }, 10, 3, 1],
  ])("%s", (_, displayed, natural, frame, zoom, expected) => {
    expect(cropOutputSize(displayed, natural, frame, zoom)).toBe(expected);
  });
});

describe("pan limits", () => {
  it("keeps the zoomed picture over the view and swaps the axes when turned a quarter", () => {
    const displayed = { width: 450, height: 300 };
    expect(clampMediaOffset({ x: 500, y: 500 }, 300, displayed, 0, 1)).toEqual({ x: 75, y: 0 });
    expect(clampMediaOffset({ x: 500, y: -500 }, 300, displayed, 90, 1)).toEqual({ x: 0, y: -75 });
    expect(clampMediaOffset({ x: -500, y: 500 }, 300, displayed, -90, 2)).toEqual({ x: -150, y: 300 });
  });
});

describe("frame handles", () => {
  it.each([
    ["n", 0, -10, 120],
    ["s", 0, 10, 120],
    ["e", 10, 0, 120],
    ["w", -10, 0, 120],
    ["ne", 10, 99, 120],
    ["se", 10, -99, 120],
    ["nw", -10, 99, 120],
    ["sw", -10, -99, 120],
    ["s", 0, -60, 10],
    ["e", 500, 0, 300],
  ] as const)("%s moved by (%s, %s) resizes 100 to %s", (handle, dx, dy, expected) => {
    expect(resizeFrame(handle as ResizeHandle, 100, dx, dy, 300)).toBe(expected);
  });

  it.each([
    ["nw", 10, 10, 10],
    ["ne", -10, 10, 10],
    ["se", -10, -10, 10],
    ["sw", 10, -10, 10],
    ["nw", 10, -10, 0],
  ] as const)("the %s radius moves by the mean inward movement", (corner, dx, dy, expected) => {
    expect(radiusDelta(corner as Corner, dx, dy)).toBe(expected);
  });

  it("linked radii follow the dragged corner and stay within half the frame", () => {
    const start = { nw: 12, ne: 3, se: 0, sw: 40 };
    expect(setRadius(start, "nw", start.nw + radiusDelta("nw", 10, 10), 200, true)).toEqual({ nw: 22, ne: 22, se: 22, sw: 22 });
    expect(setRadius(start, "se", 500, 200, false)).toEqual({ nw: 12, ne: 3, se: 100, sw: 40 });
    expect(setRadius(start, "sw", -5, 200, false)).toEqual({ nw: 12, ne: 3, se: 0, sw: 0 });
  });

  it("arrow keys step radii by 2, or 10 with Shift", () => {
    expect([radiusKeyDelta("ArrowUp", false), radiusKeyDelta("ArrowRight", true), radiusKeyDelta("ArrowLeft", false), radiusKeyDelta("Enter", false)]).toEqual([2, 10, -2, null]);
  });

  it("radius handles sit inside their corner", () => {
    expect(radiusHandleInset(0, 300)).toBe(18);
    expect(radiusHandleInset(40, 300)).toBe(58);
    expect(radiusHandleInset(140, 300)).toBe(144);
    expect(radiusHandleInset(0, 12)).toBe(5);
  });
});

describe("colour sampling coordinates", () => {
  const view = { mediaOffset: { x: 0, y: 0 }, rotation: 0, zoom: 1, displayed: { width: 300, height: 300 }, natural: { width: 32, height: 32 } };
  it.each([
    ["the centre", { x: 0, y: 0 }, view, { x: 16, y: 16 }],
    ["the top left corner", { x: -149, y: -149 }, view, { x: 0.1066, y: 0.1066 }],
    ["a moved picture", { x: 10, y: 10 }, { ...view, mediaOffset: { x: 10, y: 10 } }, { x: 16, y: 16 }],
    ["a zoomed picture", { x: 75, y: 0 }, { ...view, zoom: 2 }, { x: 20, y: 16 }],
    ["a picture turned right", { x: 75, y: 0 }, { ...view, rotation: 90 }, { x: 16, y: 8 }],
  ])("%s", (_, point, v, expected) => {
    const at = cropSamplePoint(point, v)!;
    expect(at.x).toBeCloseTo(expected.x, 3);
    expect(at.y).toBeCloseTo(expected.y, 3);
  });

  it("points outside the picture sample nothing", () => {
    expect(cropSamplePoint({ x: 151, y: 0 }, view)).toBeNull();
    expect(cropSamplePoint({ x: 0, y: 100 }, { ...view, zoom: 0.5 })).toBeNull();
  });

  it("turns pixels into colours unless they are all but transparent", () => {
    expect(pixelColor(10, 171, 255, 255)).toBe("#0AABFF");
    expect(pixelColor(10, 171, 255, 16)).toBe("#0AABFF");
    expect(pixelColor(10, 171, 255, 15)).toBeNull();
  });
});

describe("icon text and palette", () => {
  it.each([
    ["  Photoshop ", "Photos"],
    ["ab  cdefg", "ab  cd"],
    ["  abcde fgh", "abcde "],
    ["😀😀😀😀😀😀😀", "😀😀😀😀😀😀"],
    ["", ""],
  ])("iconTextOf(%j) = %j", (input, expected) => {
    expect(iconTextOf(input)).toBe(expected);
  });

  it("treats unknown ids as none and picks random colours among the nine", () => {
    expect(paletteEntry("magenta").id).toBe("none");
    expect(paletteEntry("coral").fill).toBe("#DC4C64");
    expect(randomPaletteColor(() => 0)).toBe("ocean");
    expect(randomPaletteColor(() => 0.9999)).toBe("graphite");
  });

  it("fits the font: 54 % for one character, 41 % else, shrunk to 78 % of the side", () => {
    const perChar = (font: string, chars: number) => Number(/(\d+)px/.exec(font)![1]) * 0.6 * chars;
    expect(fitTextIconFont("A", 256, (f) => perChar(f, 1))).toBe(138);
    expect(fitTextIconFont("AB", 256, (f) => perChar(f, 2))).toBe(105);
    const size = fitTextIconFont("Photos", 256, (f) => perChar(f, 6));
    expect(perChar(`${size}px`, 6)).toBeLessThanOrEqual(256 * 0.78);
    expect(perChar(`${size + 1}px`, 6)).toBeGreaterThan(256 * 0.78);
  });

  it("scales crop radii to the saved side: 8 px corners of a 32 px crop become 128 at 512", () => {
    expect(radiiAtSide({ nw: 8, ne: 8, se: 0, sw: 4 }, 32, 512)).toEqual({ nw: 128, ne: 128, se: 0, sw: 64 });
    expect(radiiAtSide(undefined, 32, 512)).toBeUndefined();
  });
});
