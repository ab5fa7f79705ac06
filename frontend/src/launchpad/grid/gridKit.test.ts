import { describe, expect, it } from "vitest";
import {
  WheelPager,
  buildGeometryKey,
  dockAutoScrollStep,
  dockOverflows,
  dockTargetWidth,
  dockSlotSize,
  dockThumb,
  fitCount,
  measureGrid,
  minimumPageDims,
  resolveMetrics,
  smoothScrollStep,
} from "./gridKit";
import { ICON_SIZE_METRICS } from "../iconStore";
import type { LauncherItem } from "../../layout/types";

const folder2x2: LauncherItem = { kind: "folder", id: "f", name: "F", size: "2x2", children: [] };

describe("measuring", () => {
  it.each([
    [1000, 76, 12],
    [500, 112, 4],
    [76, 76, 1],
    [10, 0, 1],
  ])("fitCount(%i, %i) = %i", (length, size, count) => expect(fitCount(length, size)).toBe(count));

  it.each([
    [true, { columns: 12, rows: 4 }],
    // 5 × 93 + 4 × 8 = 497 ≤ 500: the dock-less grid gains a row.
    [false, { columns: 12, rows: 5 }],
  ])("medium icons in 1000 × 500, dock %s", (dock, expected) => {
    expect(measureGrid(1000, 500, ICON_SIZE_METRICS.medium, dock, [])).toEqual(expected);
  });

  it("a 2 × 2 folder forces two columns and two rows", () => {
    expect(measureGrid(60, 90, ICON_SIZE_METRICS.medium, true, [folder2x2])).toEqual({ columns: 2, rows: 2 });
    expect(minimumPageDims([folder2x2], 1, 1)).toEqual({ columns: 2, pageSize: 4 });
  });

  it("metrics stay frozen under their key while they fit, follow a new key and ignore a 1 × 1 measurement", () => {
    const key = buildGeometryKey("medium", "medium", true);
    expect(key).toBe("medium:medium:true");
    const first = resolveMetrics(null, key, { columns: 12, rows: 4 });
    expect(first.frozen).toEqual({ key, columns: 12, rows: 4 });
    expect(resolveMetrics(first.frozen, key, { columns: 14, rows: 5 }).metrics).toEqual({ columns: 12, rows: 4 });
    expect(resolveMetrics(first.frozen, key, { columns: 1, rows: 1 }).metrics).toEqual({ columns: 12, rows: 4 });
    const small = resolveMetrics(first.frozen, "medium:small:true", { columns: 15, rows: 5 });
    expect(small.frozen).toEqual({ key: "medium:small:true", columns: 15, rows: 5 });
    const degenerate = resolveMetrics(first.frozen, "medium:large:true", { columns: 1, rows: 1 });
    expect(degenerate).toEqual({ metrics: null, frozen: first.frozen });
  });

  it("measures again when the frozen grid cannot be shown whole: measured at 1280 × 720, shown at 1000 × 600", () => {
    const medium = ICON_SIZE_METRICS.medium;
    // The container is the window inside 64 px sides, 112 px top and 128 px bottom (dock on).
    const inWindow = (w: number, h: number) => measureGrid(w - 128, h - 112 - 128, medium, true, []);
    const key = buildGeometryKey("medium", "medium", true);
    const wide = resolveMetrics(null, key, inWindow(1280, 720));
    expect(wide.metrics).toEqual({ columns: 13, rows: 4 });
    const narrow = resolveMetrics(wide.frozen, key, inWindow(1000, 600));
    expect(narrow.metrics).toEqual({ columns: 10, rows: 3 });
    expect(narrow.frozen).toEqual({ key, columns: 10, rows: 3 });
    // Only narrower: the rows are kept as measured too.
    expect(resolveMetrics(wide.frozen, key, inWindow(1000, 720)).metrics).toEqual({ columns: 10, rows: 4 });
    // Back in the larger window the smaller grid fits, and stays.
    expect(resolveMetrics(narrow.frozen, key, inWindow(1280, 720)).metrics).toEqual({ columns: 10, rows: 3 });
  });
});

describe("wheel paging", () => {
  it("three notches of 20 turn one page, a fourth within 180 ms does nothing, a reversal resets", () => {
    let now = 0;
    const pager = new WheelPager(() => now);
    expect([pager.feed(0, 20), pager.feed(0, 20), pager.feed(0, 20)]).toEqual([0, 0, 1]);
    now = 179;
    expect(pager.feed(0, 60)).toBe(0);
    now = 200;
    expect([pager.feed(0, 40), pager.feed(0, -20), pager.feed(0, -40)]).toEqual([0, 0, -1]);
    now = 400;
    expect(pager.feed(-60, 10)).toBe(-1);
    now = 1000;
    expect(pager.feed(0, 0.05)).toBe(0);
  });

  it("drops a notch of the cooldown even when it is handled after it, so it never counts toward the next turn", () => {
    // The turn's render keeps the page busy: the fourth notch, made 20 ms after the turn, is
    // handled 250 ms later, past the cooldown by the clock.
    let now = 0;
    const pager = new WheelPager(() => now);
    expect([pager.feed(0, 20, 0), pager.feed(0, 20, 5), pager.feed(0, 20, 10)]).toEqual([0, 0, 1]);
    now = 260;
    expect(pager.feed(0, 20, 30)).toBe(0);
    now = 430;
    expect([pager.feed(0, 20, 430), pager.feed(0, 20, 440)]).toEqual([0, 0]);
    expect(pager.feed(0, 20, 450)).toBe(1);
  });
});

describe("dock arithmetic", () => {
  it.each([
    [72, 84],
    [48, 60],
    [32, 52],
  ])("image %i gives a slot of %i", (image, slot) => expect(dockSlotSize(image)).toBe(slot));

  it("overflows only past 6 px", () => {
    expect(dockOverflows(1000 - 64 - 34 + 6, 1000, 34)).toBe(false);
    expect(dockOverflows(1000 - 64 - 34 + 7, 1000, 34)).toBe(true);
  });

  it.each([
    ["content fits", 3 * 84 + 2 * 14, 84, 1280, 3 * 84 + 2 * 14 + 34],
    ["fractional content rounds up", 100.2, 84, 1280, 135],
    ["wider than the window's room", 2000, 84, 1000, 1000 - 64],
    ["a window too narrow for one slot still holds one", 2000, 84, 100, 84 + 34],
  ])("the dock's width target when %s", (_name, content, slot, windowWidth, width) =>
    expect(dockTargetWidth(content, slot, windowWidth)).toBe(width),
  );

  // The scroller spans x 100..900 and y 600..680.
  it.each([
    ["deep in the left band", { x: 100, y: 640 }, 16.667, -22],
    ["at the band's inner edge", { x: 171, y: 640 }, 16.667, -1],
    ["half into the right band", { x: 864, y: 640 }, 16.667, 11],
    ["past the right end", { x: 1000, y: 640 }, 16.667, 22],
    ["36 px above the scroller", { x: 880, y: 564 }, 16.667, (52 / 72) * 22],
    ["37 px below the scroller", { x: 880, y: 717 }, 16.667, 0],
    ["in the middle", { x: 500, y: 640 }, 16.667, 0],
    ["a short frame's step under 0.5 px", { x: 171, y: 640 }, 8, 0],
  ])("the dock scrolls during a drag %s", (_name, pointer, dt, step) =>
    expect(dockAutoScrollStep(pointer, { left: 100, right: 900, top: 600, bottom: 680 }, dt)).toBeCloseTo(step, 9),
  );

  it("smooth scrolling closes 1 − 0.62 of the distance per 16.667 ms frame in whole pixels and snaps within 0.35 px", () => {
    expect(smoothScrollStep(0, 100, 16.667).position).toBe(38);
    expect(smoothScrollStep(0, 100, 500).position).toBe(Math.round(100 * (1 - 0.62 ** (34 / 16.667))));
    expect(smoothScrollStep(99.7, 100, 16)).toEqual({ position: 100, done: true });
  });

  // The browser keeps a scroller's offset in whole pixels and reads back what it kept.
  it.each([
    [1, 0],
    [2, 0],
    [100, 0],
    [0, 1],
    [0, 437],
    [437, 12],
    [3, 50.5],
  ])("smooth scrolling from %d arrives at %d when the browser rounds the offset", (start, target) => {
    let shown = start;
    let frames = 0;
    for (let done = false; !done && frames < 200; frames += 1) {
      const next = smoothScrollStep(shown, target, 16.667);
      shown = Math.round(next.position);
      done = next.done;
    }
    expect(frames).toBeLessThan(30);
    expect(shown).toBe(Math.round(target));
  });

  it("the thumb is at least 26 px and its value runs from 0 to 100", () => {
    expect(dockThumb(0, 100, 2000, 300)).toEqual({ width: 26, offset: 0, value: 0 });
    expect(dockThumb(1900, 100, 2000, 300)).toEqual({ width: 26, offset: 274, value: 100 });
    expect(dockThumb(0, 500, 1000, 300).width).toBe(250);
  });
});
