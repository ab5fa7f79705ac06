// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ghostTransform, restingGhost, stepGhostMotion, type GhostMotion } from "./ghostMotion";
import { TrailState, stackedGhostScale } from "./ghostTrail";

/** Runs frames of 16 ms with the pointer moving by (dx, dy) each frame. */
function run(m: GhostMotion, frames: number, dx: number, dy: number, reduced = false): { m: GhostMotion; extremes: number[] } {
  let x = m.lastX;
  let y = m.lastY;
  let t = m.lastTime;
  const extremes: number[] = [];
  for (let i = 0; i < frames; i += 1) {
    x += dx;
    y += dy;
    t += 16;
    m = stepGhostMotion(m, x, y, t, reduced);
    extremes.push(m.rotate);
  }
  return { m, extremes };
}

describe("ghost motion", () => {
  it("fast movement to the right tilts counter-clockwise, never beyond 6 degrees", () => {
    const { m, extremes } = run(restingGhost(0, 0, 0), 40, 250, 0);
    expect(m.rotate).toBeLessThan(-5);
    expect(Math.min(...extremes)).toBeGreaterThanOrEqual(-6);
    expect(m.scaleX).toBeGreaterThan(1);
    expect(m.scaleY).toBeLessThan(1);
    expect(m.scaleX).toBeLessThanOrEqual(1.04 + 1e-3);
  });

  it("movement to the left tilts clockwise", () => {
    expect(run(restingGhost(0, 0, 0), 20, -30, 0).m.rotate).toBeGreaterThan(0);
  });

  it("stopping lets it settle upright at rest", () => {
    const moving = run(restingGhost(0, 0, 0), 20, 40, 0).m;
    const rested = run(moving, 200, 0, 0).m;
    expect(rested).toMatchObject({ rotate: 0, scaleX: 1, scaleY: 1, vRotate: 0, vScaleX: 0, vScaleY: 0 });
  });

  it("under reduced motion it never rotates or stretches", () => {
    const { extremes, m } = run(restingGhost(0, 0, 0), 30, 80, 10, true);
    expect(extremes.every((r) => r === 0)).toBe(true);
    expect(m.scaleX).toBe(1);
  });

  it("one spring step matches the stated integration", () => {
    // dt 16 ms: vx = 0.32 × 32 / 16 = 0.64; rotate target = −0.42 × 0.64 = −0.2688; h = 0.016.
    const m = stepGhostMotion(restingGhost(0, 0, 0), 32, 0, 16, false);
    const v = -0.2688 * 280 * 0.016;
    expect(m.vRotate).toBeCloseTo(v, 9);
    expect(m.rotate).toBeCloseTo(v * 0.016, 9);
  });
});

describe("ghost trail", () => {
  it("followers aim at the path 34 ms and 68 ms ago and close up at rest", () => {
    const trail = new TrailState([{ x: 0, y: 0 }, { x: 0, y: 0 }]);
    for (let t = 0; t <= 160; t += 16) trail.step(t, 0, t);
    expect(trail.pointAt(160 - 34)!.x).toBeCloseTo(126, 6);
    expect(trail.pointAt(160 - 68)!.x).toBeCloseTo(92, 6);
    const [first, second] = trail.positions;
    expect(first!.x).toBeGreaterThan(second!.x);
    expect(first!.x).toBeLessThan(160);
    for (let t = 176; t < 3000; t += 16) trail.step(160, 0, t);
    expect(trail.positions).toEqual([{ x: 160, y: 0 }, { x: 160, y: 0 }]);
  });

  it.each([
    [0, 0.96],
    [1, 0.92],
    [5, 0.82],
  ])("follower %i is drawn at scale %f", (i, scale) => expect(stackedGhostScale(i)).toBeCloseTo(scale, 9));
});

describe("ghost transform", () => {
  it("stops changing while the spring only creeps towards rest, and still shows a visible tilt", () => {
    // A pointer that moved, then rests: the motion's values keep changing for many frames.
    let m = run(restingGhost(0, 0, 0), 10, 40, 0).m;
    const strings: string[] = [];
    const rotations: number[] = [];
    for (let i = 0, t = m.lastTime; i < 120; i += 1) {
      t += 16;
      m = stepGhostMotion(m, m.lastX, m.lastY, t, false);
      strings.push(ghostTransform(m, 400, 300, 60, 60));
      rotations.push(m.rotate);
    }
    expect(Math.abs(Number(/rotate\((-?[\d.]+)deg\)/.exec(strings[0]!)![1]))).toBeGreaterThan(0.5);
    const lastChange = strings.findLastIndex((s, i) => i > 0 && s !== strings[i - 1]);
    const lastRawChange = rotations.findLastIndex((r, i) => i > 0 && r !== rotations[i - 1]);
    expect(lastChange).toBeLessThan(lastRawChange);
    expect(strings.at(-1)).toBe("translate3d(370px, 270px, 0) rotate(0.00deg) scale(1.0000, 1.0000)");
  });
});
