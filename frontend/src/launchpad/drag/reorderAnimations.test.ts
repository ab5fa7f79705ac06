import { describe, expect, it, vi } from "vitest";
import { ReorderMotion, rippleFalloff, rippleKeyframes, ripplePush } from "./reorderAnimations";

describe("impact ripple", () => {
  it("runs five keyframes from the old position plus the push back to rest", () => {
    // A tile that moved 84 px left (d.x = 84 before), pushed 2 px right, strength 1.
    const frames = rippleKeyframes({ x: 84, y: 0 }, { x: 2, y: 0 }, 1);
    const s = (0.018 + 0.055) / 2; // 0.0365
    const tilt = Math.min(2.8, 0.012 * 86); // 1.032
    expect(frames.map((f) => f.offset)).toEqual([0, 0.24, 0.5, 0.74, 1]);
    expect(frames[0]).toEqual({ offset: 0, tx: 84, ty: 0, sx: 1, sy: 1, rotate: 0 });
    expect(frames[1]!.tx).toBeCloseTo(0.72 * 84 + 2, 9);
    expect(frames[1]!.sx).toBeCloseTo(1 - s, 9);
    expect(frames[1]!.sy).toBeCloseTo(1 + s, 9);
    expect(frames[1]!.rotate).toBeCloseTo(tilt, 9);
    expect(frames[2]!.tx).toBeCloseTo(0.2 * 84 + 0.35 * 2, 9);
    expect(frames[2]!.sx).toBeCloseTo(1 + 0.55 * s, 9);
    expect(frames[2]!.rotate).toBeCloseTo(-0.42 * tilt, 9);
    expect(frames[3]!.tx).toBeCloseTo(0.035 * 84, 9);
    expect(frames[3]!.sx).toBeCloseTo(1 - 0.12 * s, 9);
    expect(frames[3]!.rotate).toBeCloseTo(0.08 * tilt, 9);
    expect(frames[4]).toEqual({ offset: 1, tx: 0, ty: 0, sx: 1, sy: 1, rotate: 0 });
  });

  it("squashes the other way for vertical motion, and clamps the tilt", () => {
    const frames = rippleKeyframes({ x: 0, y: -500 }, { x: 0, y: 0 }, 1);
    expect(frames[1]!.sx).toBeGreaterThan(1);
    expect(frames[1]!.sy).toBeLessThan(1);
    expect(frames[1]!.rotate).toBe(2.8);
  });

  it.each([
    [0, 200, 1],
    [100, 200, 0.5],
    [200, 200, 0],
    [300, 200, 0],
  ])("falloff at %i of radius %i is %f", (m, r, b) => expect(rippleFalloff(m, r)).toBeCloseTo(b, 9));

  it("pushes away from the centre by at most 4 px", () => {
    // m = 50: 0.06 × 50 = 3 px along (0.6, 0.8).
    const near = ripplePush({ x: 30, y: 40 }, 1);
    expect(near.x).toBeCloseTo(1.8, 9);
    expect(near.y).toBeCloseTo(2.4, 9);
    const far = ripplePush({ x: 300, y: 0 }, 0.5);
    expect(far).toEqual({ x: 2, y: 0 });
  });
});

describe("reorder slides", () => {
  const tile = (left: number, top: number) => {
    const el = { getBoundingClientRect: () => ({ left, top, width: 76, height: 93 }) as DOMRect, animate: vi.fn(() => ({ cancel: vi.fn() })) };
    return el as unknown as HTMLElement & { animate: ReturnType<typeof vi.fn> };
  };

  it("a tile handed another's captured place slides from there; without it a new tile just appears", () => {
    const motion = new ReorderMotion(() => false);
    motion.capture(new Map([["b", tile(100, 0)]]));
    motion.handOver("b", "folder:F");
    const folderTile = tile(20, 0);
    motion.playSlides(new Map([["folder:F", folderTile]]), new Set(), 300);
    expect(folderTile.animate).toHaveBeenCalledTimes(1);
    expect(folderTile.animate.mock.calls[0]![0]).toEqual([{ transform: "translate(80px, 0px)" }, { transform: "translate(0, 0)" }]);

    motion.capture(new Map([["b", tile(100, 0)]]));
    const unrelated = tile(20, 0);
    motion.playSlides(new Map([["folder:G", unrelated]]), new Set(), 300);
    expect(unrelated.animate).not.toHaveBeenCalled();
  });
});
