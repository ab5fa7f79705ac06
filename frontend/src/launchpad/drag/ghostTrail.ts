// The trail of the other dragged icons: each follows the pointer's path a
// little later than the one before, and closes up on the pointer at rest.

export const TRAIL_HISTORY_MS = 280;
export const TRAIL_DELAY_MS = 34;
export const TRAIL_MOVING_WINDOW_MS = 28;

export const stackedGhostScale = (i: number) => Math.max(0.82, 0.96 - 0.04 * i);

interface Sample {
  x: number;
  y: number;
  t: number;
}

export class TrailState {
  private samples: Sample[] = [];
  private movingUntil = -Infinity;
  readonly positions: Array<{ x: number; y: number }>;
  private readonly written: Array<{ x: number; y: number }>;

  constructor(starts: ReadonlyArray<{ x: number; y: number }>) {
    this.positions = starts.map((p) => ({ ...p }));
    this.written = starts.map((p) => ({ ...p }));
  }

  /** The point on the pointer's path `delay` ms ago, interpolated between samples. */
  pointAt(t: number): { x: number; y: number } | null {
    const s = this.samples;
    if (s.length === 0) return null;
    if (t <= s[0]!.t) return { x: s[0]!.x, y: s[0]!.y };
    for (let i = s.length - 1; i > 0; i -= 1) {
      const a = s[i - 1]!;
      const b = s[i]!;
      if (t >= a.t && t <= b.t) {
        const f = b.t === a.t ? 1 : (t - a.t) / (b.t - a.t);
        return { x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f };
      }
    }
    const last = s[s.length - 1]!;
    return { x: last.x, y: last.y };
  }

  /** One frame; returns the positions that changed by more than 0.1 px (null for unchanged). */
  step(x: number, y: number, now: number): Array<{ x: number; y: number } | null> {
    const last = this.samples[this.samples.length - 1];
    const moved = last === undefined || Math.hypot(x - last.x, y - last.y) > 0.75;
    if (moved) this.movingUntil = now + TRAIL_MOVING_WINDOW_MS;
    if (last === undefined || moved || now - last.t > 16) this.samples.push({ x, y, t: now });
    while (this.samples.length > 2 && now - this.samples[0]!.t > TRAIL_HISTORY_MS) this.samples.shift();
    const moving = now < this.movingUntil;
    return this.positions.map((p, i) => {
      let nx: number;
      let ny: number;
      if (moving) {
        const goal = this.pointAt(now - TRAIL_DELAY_MS * (i + 1)) ?? { x, y };
        const f = Math.max(0.18, 0.36 - 0.04 * i);
        nx = p.x + (goal.x - p.x) * f;
        ny = p.y + (goal.y - p.y) * f;
      } else {
        const f = Math.max(0.1, 0.16 - 0.03 * i);
        nx = p.x + (x - p.x) * f;
        ny = p.y + (y - p.y) * f;
        if (Math.abs(x - nx) < 0.18 && Math.abs(y - ny) < 0.18) {
          nx = x;
          ny = y;
        }
      }
      p.x = nx;
      p.y = ny;
      const w = this.written[i]!;
      if (Math.abs(nx - w.x) <= 0.1 && Math.abs(ny - w.y) <= 0.1) return null;
      w.x = nx;
      w.y = ny;
      return { x: nx, y: ny };
    });
  }
}
