// The ghost's motion: a little tilt and stretch from the pointer's smoothed
// velocity, eased by a spring so that it settles upright when the pointer
// rests. Pure arithmetic, one step per animation frame.

export const GHOST_TILT_LIMIT = 6;
export const GHOST_STRETCH = 0.04;
export const GHOST_STRETCH_SPEED = 2.4;
export const GHOST_SPRING = { stiffness: 280, damping: 30 } as const;

export interface GhostMotion {
  rotate: number;
  scaleX: number;
  scaleY: number;
  vRotate: number;
  vScaleX: number;
  vScaleY: number;
  /** Smoothed pointer velocity, px/ms. */
  vx: number;
  vy: number;
  lastX: number;
  lastY: number;
  lastTime: number;
}

export function restingGhost(x: number, y: number, now: number): GhostMotion {
  return { rotate: 0, scaleX: 1, scaleY: 1, vRotate: 0, vScaleX: 0, vScaleY: 0, vx: 0, vy: 0, lastX: x, lastY: y, lastTime: now };
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function spring(value: number, velocity: number, target: number, h: number): [number, number] {
  const acceleration = (target - value) * GHOST_SPRING.stiffness - velocity * GHOST_SPRING.damping;
  const v = velocity + acceleration * h;
  return [value + v * h, v];
}

/** One frame: the pointer is at (x, y) at time now (ms). */
export function stepGhostMotion(m: GhostMotion, x: number, y: number, now: number, reducedMotion: boolean): GhostMotion {
  const dt = clamp(now - m.lastTime, 8, 50);
  const vx = 0.68 * m.vx + 0.32 * ((x - m.lastX) / dt);
  const vy = 0.68 * m.vy + 0.32 * ((y - m.lastY) / dt);
  const speed = Math.hypot(vx, vy);
  const stretch = clamp(speed / GHOST_STRETCH_SPEED, 0, 1) * GHOST_STRETCH;
  const target = reducedMotion
    ? { rotate: 0, scaleX: 1, scaleY: 1 }
    : { rotate: clamp(-0.42 * vx - 0.06 * vy, -GHOST_TILT_LIMIT, GHOST_TILT_LIMIT), scaleX: 1 + stretch, scaleY: 1 - 0.55 * stretch };
  const h = clamp(dt / 1000, 0.001, 0.034);
  const [rotate, vRotate] = spring(m.rotate, m.vRotate, target.rotate, h);
  const [scaleX, vScaleX] = spring(m.scaleX, m.vScaleX, target.scaleX, h);
  const [scaleY, vScaleY] = spring(m.scaleY, m.vScaleY, target.scaleY, h);
  const settled =
    Math.abs(rotate - target.rotate) < 0.01 &&
    Math.abs(vRotate) < 0.01 &&
    Math.abs(scaleX - target.scaleX) < 0.0001 &&
    Math.abs(vScaleX) < 0.0001 &&
    Math.abs(scaleY - target.scaleY) < 0.0001 &&
    Math.abs(vScaleY) < 0.0001;
  const base = { vx, vy, lastX: x, lastY: y, lastTime: now };
  if (settled || reducedMotion) {
    const atRest =
      reducedMotion || (Math.abs(target.rotate) < 0.01 && Math.abs(target.scaleX - 1) < 0.0001 && Math.abs(target.scaleY - 1) < 0.0001);
    return { ...base, ...(atRest ? { rotate: 0, scaleX: 1, scaleY: 1 } : target), vRotate: 0, vScaleX: 0, vScaleY: 0 };
  }
  return { ...base, rotate, scaleX, scaleY, vRotate, vScaleX, vScaleY };
}

const rounded = (v: number, step: number) => Math.round(v / step) * step;

/**
 * The ghost's transform at pointer (x, y). The tilt and stretch are written to steps far below
 * what shows (0.01°, 0.0001 of the size, well under a hundredth of a pixel at an icon's corner),
 * so that while the spring creeps towards rest the string stays the same and the layer can skip
 * the write: each write of the transform costs the page a layer update and a commit.
 */
export function ghostTransform(m: GhostMotion, x: number, y: number, width: number, height: number): string {
  const rotate = rounded(m.rotate, 0.01).toFixed(2);
  const sx = rounded(m.scaleX, 0.0001).toFixed(4);
  const sy = rounded(m.scaleY, 0.0001).toFixed(4);
  return `translate3d(${x - width / 2}px, ${y - height / 2}px, 0) rotate(${rotate === "-0.00" ? "0.00" : rotate}deg) scale(${sx}, ${sy})`;
}
