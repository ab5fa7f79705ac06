// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildMultiDropFlights, dropFlightStart } from "./dropFlights";
import { icon, itemsOf, sketch } from "./gridSketch";
import { TestGrid } from "./testGrid";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

describe("drop flights", () => {
  it.each([
    // i, scale, opacity, dx, dy
    [0, 1, 1, 0, 0],
    [1, 0.94, 0.8, 3, 10],
    [2, 0.88, 0.68, 6, 20],
    [4, 0.76, 0.44, 12, 40],
    [5, 0.72, 0.38, 14, 50],
    [9, 0.72, 0.38, 14, 90],
  ])("item %i starts at scale %f, opacity %f, offset (%i, %i) from the pointer", (i, scale, opacity, dx, dy) => {
    const start = dropFlightStart(i);
    expect(start.scale).toBeCloseTo(scale, 9);
    expect(start.opacity).toBeCloseTo(opacity, 9);
    expect([start.dx, start.dy]).toEqual([dx, dy]);
  });

  it("each flight starts centred on the pointer (offset) and ends on its tile's visual; unmeasured tiles get none", () => {
    const rects: Record<string, { left: number; top: number; width: number; height: number }> = {
      a: { left: 100, top: 50, width: 48, height: 48 },
      c: { left: 300, top: 50, width: 48, height: 48 },
    };
    const items = new Map(["a", "b", "c"].map((k) => [k, icon(k)]));
    const flights = buildMultiDropFlights(["a", "b", "c"], { x: 500, y: 400 }, (id) => items.get(id), (id) => rects[id] ?? null);
    expect(flights.map((f) => f.id)).toEqual(["a", "c"]);
    expect(flights[0]).toMatchObject({ startLeft: 476, startTop: 376, endLeft: 100, endTop: 50, startScale: 1, startOpacity: 1, zIndex: 50, animate: false });
    // c keeps its place in the drag (i = 2) although b has no flight.
    expect(flights[1]).toMatchObject({ startLeft: 482, startTop: 396, endLeft: 300, endScale: 1, endOpacity: 1, zIndex: 48 });
  });
});

describe("the controller's drop flights", () => {
  const make = () => new TestGrid(itemsOf("a b c . / d . . ."), sketch("a b c . / d . . ."));

  it("three dropped icons fly lead first; their tiles show again at 360 ms and the flights go at 600 ms", () => {
    const g = make();
    g.selectionMode = true;
    g.selection = ["c", "a", "d"];
    g.grab("a", g.cell(0)).move(g.cell(5)).up();
    const snap = () => g.controller.getSnapshot();
    const [x, y] = g.cell(5);
    expect(snap().multiDropFlight).toMatchObject({ itemIds: ["a", "c", "d"], pointerX: x, pointerY: y });
    expect([...snap().hiddenOuterItemIds]).toEqual(["a", "c", "d"]);
    g.advance(359);
    expect(snap().hiddenOuterItemIds.size).toBe(3);
    g.advance(1);
    expect(snap().hiddenOuterItemIds.size).toBe(0);
    expect(snap().multiDropFlight).not.toBeNull();
    g.advance(239);
    expect(snap().multiDropFlight).not.toBeNull();
    g.advance(1);
    expect(snap().multiDropFlight).toBeNull();
  });

  it("nothing flies under reduced motion or after a cancel", () => {
    const reduced = make();
    reduced.reduced = true;
    reduced.grab("a", reduced.cell(0)).move(reduced.cell(6)).up();
    expect(reduced.grid()).toBe(". b c . / d . a .");
    const cancelled = make();
    cancelled.grab("a", cancelled.cell(0)).move(cancelled.cell(6));
    cancelled.controller.cancel();
    for (const g of [reduced, cancelled]) {
      expect(g.controller.getSnapshot().multiDropFlight).toBeNull();
      expect(g.controller.getSnapshot().hiddenOuterItemIds.size).toBe(0);
    }
  });

  it("a new drag clears the last drop's flights and hidden tiles at once", () => {
    const g = make();
    g.grab("a", g.cell(0)).move(g.cell(6)).up();
    expect(g.controller.getSnapshot().multiDropFlight?.itemIds).toEqual(["a"]);
    g.grab("b", g.cell(1));
    expect(g.controller.state?.draggingId).toBe("b");
    expect(g.controller.getSnapshot().multiDropFlight).toBeNull();
    expect(g.controller.getSnapshot().hiddenOuterItemIds.size).toBe(0);
  });

  it("a drop into the dock does not fly", () => {
    const g = make();
    g.grab("a", g.cell(0)).move(g.dockCell(0)).up();
    expect(g.layout.dockKeys).toEqual(["a"]);
    expect(g.controller.getSnapshot().multiDropFlight).toBeNull();
  });
});
