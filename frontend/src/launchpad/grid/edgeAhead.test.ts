// @vitest-environment node
import { describe, expect, it } from "vitest";
import { INITIAL_SNAPSHOT, type DragSnapshot, type DragState } from "../drag/dragController";
import { EdgeAhead, edgeAheadPage } from "./edgeAhead";

// Timers by hand: `advance(ms)` runs the ones due by then.
function clock() {
  let now = 0;
  const due = new Map<number, { at: number; fn: () => void }>();
  let next = 1;
  return {
    timers: {
      setTimeout: (fn: () => void, ms: number) => {
        due.set(next, { at: now + ms, fn });
        return next++;
      },
      clearTimeout: (handle: unknown) => void due.delete(handle as number),
    },
    advance(ms: number) {
      now += ms;
      for (const [id, t] of [...due]) {
        if (t.at <= now) {
          due.delete(id);
          t.fn();
        }
      }
    },
  };
}

function tracker() {
  const c = clock();
  const told: Array<number | null> = [];
  const ahead = new EdgeAhead(150, c.timers, (page) => told.push(page));
  return { c, told, ahead };
}

describe("EdgeAhead", () => {
  it("holds a page once the pointer pointed to it for the hold time, drops it when the pointer leaves, and has it again at once", () => {
    const { c, told, ahead } = tracker();
    ahead.follow(1, 0);
    c.advance(149);
    expect(ahead.pending(0)).toBe(null);
    expect(told).toEqual([]);
    c.advance(1);
    expect(ahead.pending(0)).toBe(1);
    ahead.follow(1, 0);
    expect(told).toEqual([1]);
    ahead.follow(null, 0);
    expect(told).toEqual([1, null]);
    ahead.follow(1, 0);
    expect(told).toEqual([1, null, 1]);
  });

  it("starts the hold again for another page, and a pointer that only crosses a band holds nothing", () => {
    const { c, told, ahead } = tracker();
    ahead.follow(1, 0);
    c.advance(100);
    ahead.follow(null, 0);
    c.advance(100);
    ahead.follow(2, 1);
    c.advance(100);
    expect(told).toEqual([]);
    c.advance(50);
    expect(told).toEqual([2]);
  });

  it("tells nothing when the page held becomes the shown one, and tells none once another page is shown", () => {
    const { c, told, ahead } = tracker();
    ahead.follow(1, 0);
    c.advance(150);
    expect(told).toEqual([1]);
    // The turn: page 1 is shown and the pointer, still in the band, points to page 2.
    ahead.follow(2, 1);
    expect(ahead.pending(1)).toBe(null);
    expect(told).toEqual([1]);
    // Back on page 0 before page 2 was held: what was told last is stale now.
    ahead.follow(null, 0);
    expect(told).toEqual([1, null]);
  });
});

describe("edgeAheadPage", () => {
  const snapshot = (context: DragState["context"] | null, edgeDirection: DragSnapshot["edgeDirection"]): DragSnapshot => ({
    ...INITIAL_SNAPSHOT,
    drag: context === null ? null : ({ context } as DragState),
    edgeDirection,
  });
  it.each([
    ["the right band of the first page", snapshot("outer", "right"), 0, 3, 1],
    ["the left band of the first page", snapshot("outer", "left"), 0, 3, null],
    ["the left band of the second page", snapshot("outer", "left"), 1, 3, 0],
    ["the right band of the last page (a page may be added)", snapshot("outer", "right"), 2, 3, 3],
    ["no band", snapshot("outer", null), 1, 3, null],
    ["a dock drag", snapshot("dock", "right"), 0, 3, null],
    ["no drag", snapshot(null, "right"), 0, 3, null],
  ])("%s", (_name, snap, page, pages, expected) => {
    expect(edgeAheadPage(snap, page, pages)).toBe(expected);
  });
});
