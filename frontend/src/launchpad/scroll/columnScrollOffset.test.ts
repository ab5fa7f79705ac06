// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ColumnScrollOffset } from "./columnScrollOffset";

/** A column that clamps its offset to [0, max] as an element does, and counts the reads. */
function column(max: number, at = 0) {
  let top = at;
  const el = {
    reads: 0,
    get scrollTop() {
      el.reads += 1;
      return top;
    },
    set scrollTop(v: number) {
      top = Math.min(max, Math.max(0, v));
    },
    /** A scroll the column makes by itself (the wheel). */
    wheel(by: number) {
      top = Math.min(max, Math.max(0, top + by));
    },
  };
  return el;
}

describe("ColumnScrollOffset", () => {
  it("reads the element once, then again only after a scroll event", () => {
    const el = column(500, 40);
    const offset = new ColumnScrollOffset(() => el);
    expect([offset.get(), offset.get()]).toEqual([40, 40]);
    expect(el.reads).toBe(1);
    el.wheel(100);
    expect(offset.get()).toBe(40);
    offset.markScrolled();
    expect([offset.get(), offset.get()]).toEqual([140, 140]);
    expect(el.reads).toBe(2);
  });

  it.each([
    { name: "a step inside the range", from: 100, to: 112, moved: true, now: 112 },
    { name: "a step past the end stops there", from: 495, to: 507, moved: true, now: 500 },
    { name: "a step at the end does not move", from: 500, to: 512, moved: false, now: 500 },
    { name: "a step above the top stops at it", from: 5, to: -7, moved: true, now: 0 },
  ])("scrollTo: $name", ({ from, to, moved, now }) => {
    const el = column(500, from);
    const offset = new ColumnScrollOffset(() => el);
    expect(offset.scrollTo(to)).toBe(moved);
    const reads = el.reads;
    expect(offset.get()).toBe(now);
    expect(el.reads).toBe(reads);
  });

  it("keeps the last known offset while the column is gone, and does not scroll", () => {
    let el: ReturnType<typeof column> | null = column(500, 60);
    const offset = new ColumnScrollOffset(() => el);
    expect(offset.get()).toBe(60);
    el = null;
    offset.markScrolled();
    expect(offset.get()).toBe(60);
    expect(offset.scrollTo(80)).toBe(false);
  });
});
