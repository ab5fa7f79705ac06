// @vitest-environment node
import { describe, expect, it } from "vitest";
import { clampOffset, fitScale, MAX_SCALE, zoomAt } from "./zoom";

const frame = { width: 800, height: 600 };
const picture = { width: 4000, height: 2000 };

describe("picture zoom", () => {
  it.each([
    [frame, picture, 0.2],
    [frame, { width: 400, height: 300 }, 1],
    [frame, { width: 1000, height: 3000 }, 0.2],
    [{ width: 0, height: 0 }, picture, 1],
  ])("fits %j around %j at %d", (f, p, expected) => {
    expect(fitScale(f, p)).toBeCloseTo(expected);
  });

  it("keeps the spot under the pointer in place", () => {
    const start = { scale: 0.4, x: 0, y: 0 };
    const point = { x: 100, y: -50 };
    const next = zoomAt(start, 2, point, frame, picture);
    expect(next.scale).toBeCloseTo(0.8);
    // The picture point under the pointer: (point - offset) / scale, the same before and after.
    expect((point.x - next.x) / next.scale).toBeCloseTo((point.x - start.x) / start.scale);
    expect((point.y - next.y) / next.scale).toBeCloseTo((point.y - start.y) / start.scale);
  });

  it("stops at the fitting scale, centred, and at the largest", () => {
    expect(zoomAt({ scale: 0.3, x: 40, y: 10 }, 0.1, { x: 0, y: 0 }, frame, picture)).toEqual({ scale: 0.2, x: 0, y: 0 });
    expect(zoomAt({ scale: 6, x: 0, y: 0 }, 10, { x: 0, y: 0 }, frame, picture).scale).toBe(MAX_SCALE);
  });

  it("never pans the picture's edge past the frame's centre", () => {
    expect(clampOffset({ scale: 0.5, x: 5000, y: -5000 }, picture)).toEqual({ scale: 0.5, x: 1000, y: -500 });
  });
});
