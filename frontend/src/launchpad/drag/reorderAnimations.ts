// Reorder motion: tiles that changed cells slide from where they were
// (FLIP), a drop sends a short ripple through the tiles around it, and the
// open folder's icons and the dock's items slide between their fixed cells.
// The keyframe arithmetic is pure; the grid's players run the Web Animations
// API, the cell slides CSS transitions.

import { useEffect, useLayoutEffect, useRef } from "react";
import { prefersReducedMotion } from "./dragViewState";
import { MOTION_EASING } from "./dropVisuals";

export const RIPPLE_MS = 460;
export const RIPPLE_RADIUS_FACTOR = 1.75;
export const RIPPLE_TILT_LIMIT = 2.8;
export const RIPPLE_PUSH_LIMIT = 4;
export const SLIDE_THRESHOLD = 0.5;

export interface Vec {
  x: number;
  y: number;
}

export interface RippleFrame {
  offset: number;
  tx: number;
  ty: number;
  sx: number;
  sy: number;
  rotate: number;
}

const smoothstep = (t: number) => {
  const c = Math.min(1, Math.max(0, t));
  return c * c * (3 - 2 * c);
};

/** Falloff of the ripple at distance m from its centre. */
export const rippleFalloff = (m: number, radius: number) => (radius <= 0 ? 0 : smoothstep(1 - m / radius));

/** Push away from the centre for a tile whose centre lies at `offset` from it. */
export function ripplePush(offset: Vec, falloff: number): Vec {
  const m = Math.hypot(offset.x, offset.y);
  if (m === 0) return { x: 0, y: 0 };
  const push = Math.min(RIPPLE_PUSH_LIMIT, 0.06 * m) * falloff;
  return { x: (offset.x / m) * push, y: (offset.y / m) * push };
}

/** The five keyframes of one tile: from its old position d plus push p back to rest. */
export function rippleKeyframes(d: Vec, p: Vec, strength: number): RippleFrame[] {
  const s = (0.018 + 0.055 * strength) / 2;
  const tilt = Math.min(RIPPLE_TILT_LIMIT, Math.max(-RIPPLE_TILT_LIMIT, (0.012 * (d.x + p.x) - 0.008 * (d.y + p.y)) * strength));
  const horizontal = Math.abs(d.x) + Math.abs(p.x) >= Math.abs(d.y) + Math.abs(p.y);
  const squash = (k: number): [number, number] => (horizontal ? [1 - k, 1 + k] : [1 + k, 1 - k]);
  const [sx1, sy1] = squash(s);
  const [sx2, sy2] = squash(-0.55 * s);
  return [
    { offset: 0, tx: d.x, ty: d.y, sx: 1, sy: 1, rotate: 0 },
    { offset: 0.24, tx: 0.72 * d.x + p.x, ty: 0.72 * d.y + p.y, sx: sx1, sy: sy1, rotate: tilt },
    { offset: 0.5, tx: 0.2 * d.x + 0.35 * p.x, ty: 0.2 * d.y + 0.35 * p.y, sx: sx2, sy: sy2, rotate: -0.42 * tilt },
    { offset: 0.74, tx: 0.035 * d.x, ty: 0.035 * d.y, sx: 1 - 0.12 * s, sy: 1 + 0.12 * s, rotate: 0.08 * tilt },
    { offset: 1, tx: 0, ty: 0, sx: 1, sy: 1, rotate: 0 },
  ];
}

const toKeyframe = (f: RippleFrame): Keyframe => ({
  offset: f.offset,
  transform: `translate(${f.tx}px, ${f.ty}px) scale(${f.sx}, ${f.sy}) rotate(${f.rotate}deg)`,
});

/** The translation a two-keyframe slide from offset `d` back to rest shows at eased `progress`. */
export function slideTranslation(d: Vec, progress: number): Vec {
  return { x: (1 - progress) * d.x, y: (1 - progress) * d.y };
}

/** The translation of ripple keyframes at eased `progress`; linear between the keyframes. */
export function rippleTranslation(frames: readonly RippleFrame[], progress: number): Vec {
  const last = frames[frames.length - 1];
  if (last === undefined) return { x: 0, y: 0 };
  let i = 1;
  while (i < frames.length - 1 && frames[i]!.offset < progress) i += 1;
  const a = frames[i - 1] ?? last;
  const b = frames[i] ?? last;
  const f = b.offset === a.offset ? 0 : (progress - a.offset) / (b.offset - a.offset);
  return { x: a.tx + (b.tx - a.tx) * f, y: a.ty + (b.ty - a.ty) * f };
}

/** A player started by ReorderMotion, with the translation it shows at an eased progress. */
interface Player {
  animation: Animation;
  el: HTMLElement;
  translationAt(progress: number): Vec;
}

export interface ReorderMotionOptions {
  /**
   * Paint each moving tile above the still ones while its player runs. The compositor takes an
   * animated transform to cover anything painted after it, so every still tile that follows a
   * moving one in paint order gets a layer of its own (dozens in a large grid, each updated
   * every frame); painted after the still tiles, the moving ones leave those in their parent's
   * layer. For tiles whose stacking order among themselves is the only one that matters.
   */
  raiseMoving?: boolean;
}

/** The stacking level of a moving tile, above its still siblings (which have none). */
export const MOVING_TILE_Z_INDEX = "1";

/**
 * Where a player has its tile now, from its own timing: the effect's eased progress (null once it
 * ended) gives the translation without reading any style.
 */
export function shownTranslation(player: Player): Vec {
  const progress = player.animation.effect?.getComputedTiming().progress;
  return progress === null || progress === undefined ? { x: 0, y: 0 } : player.translationAt(progress);
}

interface Place {
  left: number;
  top: number;
}

/**
 * Tile positions captured before a change, and the players that run after it.
 *
 * Two ways to use it, one per capture: `capture` reads every tile's rectangle and
 * `playSlides` / `playImpact` read them again after the change (any layout); in a grid of
 * fixed cells, `captureCells` takes the tiles' cell origins and `playCellSlides` /
 * `playImpact(..., places)` the new ones, and neither reads the page's layout: the capture
 * adds what a running slide still shows from its player, as the rectangle would.
 */
export class ReorderMotion {
  private positions = new Map<string, Place>();
  private space: "client" | "cells" = "client";
  private running = new Map<string, Player>();

  private readonly raiseMoving: boolean;

  constructor(
    private readonly reducedMotion: () => boolean,
    options: ReorderMotionOptions = {},
  ) {
    this.raiseMoving = options.raiseMoving === true;
  }

  capture(tiles: ReadonlyMap<string, HTMLElement>): void {
    // Read before cancelling: the rectangles then hold where a running slide has carried each
    // tile (the next slide starts there), and no style recalculation is forced by the cancel.
    this.positions = new Map([...tiles].map(([key, el]) => [key, el.getBoundingClientRect()]));
    this.space = "client";
    this.cancelRunning();
  }

  /** The tiles' cell origins (`places`, any fixed origin) before a change, each where its running slide shows it. */
  captureCells(places: ReadonlyMap<string, Vec>): void {
    const positions = new Map<string, Place>();
    for (const [key, place] of places) {
      const player = this.running.get(key);
      const shown = player === undefined ? { x: 0, y: 0 } : shownTranslation(player);
      positions.set(key, { left: place.x + shown.x, top: place.y + shown.y });
    }
    this.positions = positions;
    this.space = "cells";
    this.cancelRunning();
  }

  /** A tile that takes another's place (a new folder where its target stood) slides from there. */
  handOver(fromKey: string, toKey: string): void {
    const from = this.positions.get(fromKey);
    if (from !== undefined) this.positions.set(toKey, from);
  }

  /** Tiles that moved slide from their old offset to rest (after `capture`). */
  playSlides(tiles: ReadonlyMap<string, HTMLElement>, skip: ReadonlySet<string>, durationMs: number): void {
    if (this.positions.size === 0 || this.reducedMotion()) return;
    if (this.space !== "client") return this.positions.clear();
    // Every rectangle is read before the first animation starts: a read after a start would
    // recompute the page's style once per tile.
    const moves: Array<[string, HTMLElement, Vec]> = [];
    for (const [key, el] of tiles) {
      const before = this.positions.get(key);
      if (before === undefined || skip.has(key) || typeof el.animate !== "function") continue;
      const now = el.getBoundingClientRect();
      const d = { x: before.left - now.left, y: before.top - now.top };
      if (Math.abs(d.x) < SLIDE_THRESHOLD && Math.abs(d.y) < SLIDE_THRESHOLD) continue;
      moves.push([key, el, d]);
    }
    for (const [key, el, d] of moves) this.slide(key, el, d, durationMs);
    this.positions.clear();
  }

  /**
   * Tiles whose cell origin moved from the one captured (`captureCells`) to the one in `places`
   * slide from there to rest. Only the moved tiles are looked up.
   */
  playCellSlides(places: ReadonlyMap<string, Vec>, elementOf: (key: string) => HTMLElement | null, skip: ReadonlySet<string>, durationMs: number): void {
    if (this.positions.size === 0 || this.reducedMotion()) return;
    if (this.space !== "cells") return this.positions.clear();
    for (const [key, now] of places) {
      const before = this.positions.get(key);
      if (before === undefined || skip.has(key)) continue;
      const d = { x: before.left - now.x, y: before.top - now.y };
      if (Math.abs(d.x) < SLIDE_THRESHOLD && Math.abs(d.y) < SLIDE_THRESHOLD) continue;
      const el = elementOf(key);
      if (el !== null && typeof el.animate === "function") this.slide(key, el, d, durationMs);
    }
    this.positions.clear();
  }

  private slide(key: string, el: HTMLElement, d: Vec, durationMs: number): void {
    const animation = el.animate([{ transform: `translate(${d.x}px, ${d.y}px)` }, { transform: "translate(0, 0)" }], {
      duration: durationMs,
      easing: MOTION_EASING,
    });
    this.started(key, { animation, el, translationAt: (progress) => slideTranslation(d, progress) });
  }

  private started(key: string, player: Player): void {
    this.running.set(key, player);
    if (!this.raiseMoving) return;
    player.el.style.zIndex = MOVING_TILE_Z_INDEX;
    player.animation.addEventListener("finish", () => {
      if (this.running.get(key) === player) player.el.style.zIndex = "";
    });
  }

  private stop(player: Player): void {
    player.animation.cancel();
    if (this.raiseMoving) player.el.style.zIndex = "";
  }

  private cancelRunning(): void {
    for (const player of this.running.values()) this.stop(player);
    this.running.clear();
  }

  /**
   * The ripple of a drop around the target tile (else the dropped one). Tiles in `flying` are
   * left still: their drop flights carry them in, and a flight measures where its tile rests.
   * After `captureCells`, `places` gives the new cell origins the tiles moved from.
   */
  playImpact(
    tiles: ReadonlyMap<string, HTMLElement>,
    impact: { itemId: string; targetId: string },
    tileWidth: number,
    tileHeight: number,
    gap: number,
    flying: ReadonlySet<string> = new Set(),
    places?: ReadonlyMap<string, Vec>,
  ): void {
    if (this.reducedMotion()) return;
    const centreEl = tiles.get(impact.targetId) ?? tiles.get(impact.itemId);
    if (centreEl === undefined) return;
    const byCells = this.space === "cells";
    const c = centreEl.getBoundingClientRect();
    const centre = { x: c.left + c.width / 2, y: c.top + c.height / 2 };
    const radius = Math.max(tileWidth, tileHeight) * RIPPLE_RADIUS_FACTOR + gap;
    // All reads first, then the starts, as in playSlides.
    const rects = new Map<string, DOMRect>();
    for (const [key, el] of tiles) if (typeof el.animate === "function" && !flying.has(key)) rects.set(key, el.getBoundingClientRect());
    for (const [key, el] of tiles) {
      const now = rects.get(key);
      if (now === undefined) continue;
      const before = this.positions.get(key);
      const at = byCells ? places?.get(key) : { x: now.left, y: now.top };
      const d = before && at ? { x: before.left - at.x, y: before.top - at.y } : { x: 0, y: 0 };
      const offset = { x: now.left + now.width / 2 - centre.x, y: now.top + now.height / 2 - centre.y };
      const falloff = rippleFalloff(Math.hypot(offset.x, offset.y), radius);
      const isTarget = key === impact.targetId;
      const moved = Math.abs(d.x) >= SLIDE_THRESHOLD || Math.abs(d.y) >= SLIDE_THRESHOLD;
      if (!moved && falloff === 0 && !isTarget) continue;
      const strength = isTarget ? 1 : Math.max(0.22, falloff);
      const previous = this.running.get(key);
      if (previous !== undefined) this.stop(previous);
      const frames = rippleKeyframes(d, ripplePush(offset, falloff), strength);
      const animation = el.animate(frames.map(toKeyframe), { duration: RIPPLE_MS, easing: MOTION_EASING });
      this.started(key, { animation, el, translationAt: (progress) => rippleTranslation(frames, progress) });
    }
    this.positions.clear();
  }
}

/** Old-minus-new offsets of the keys whose index in `order` changed since `previous`. */
export function indexSlideOffsets(previous: ReadonlyMap<string, number>, order: readonly (string | null)[], cellOffset: (index: number) => Vec): Map<string, Vec> {
  const out = new Map<string, Vec>();
  order.forEach((key, index) => {
    if (key === null) return;
    const was = previous.get(key);
    if (was === undefined || was === index) return;
    const from = cellOffset(was);
    const to = cellOffset(index);
    out.set(key, { x: from.x - to.x, y: from.y - to.y });
  });
  return out;
}

/** The translation of a computed transform ("none", "matrix(...)" or "matrix3d(...)"). */
export function runningTranslation(transform: string): Vec {
  const m = /^matrix(3d)?\(([^)]*)\)$/.exec(transform.trim());
  if (m === null) return { x: 0, y: 0 };
  const v = m[2]!.split(",").map(Number);
  const [x, y] = m[1] ? [v[12], v[13]] : [v[4], v[5]];
  return { x: Number.isFinite(x) ? x! : 0, y: Number.isFinite(y) ? y! : 0 };
}

export interface IndexSlideEnv {
  reducedMotion(): boolean;
  /** Where a still running slide has the element now, relative to its place. */
  running(el: HTMLElement): Vec;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserSlideEnv: IndexSlideEnv = {
  reducedMotion: prefersReducedMotion,
  running: (el) => runningTranslation(getComputedStyle(el).transform),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/**
 * Slides of a list drawn in fixed cells (the open folder's grid, the dock): an entry whose
 * index changed starts at its old cell, plus whatever slide still runs, and eases to its place
 * by a CSS transition; the inline styles go 40 ms after it ends.
 */
export class IndexSlides {
  private previous = new Map<string, number>();
  private readonly releases = new Map<string, unknown>();

  constructor(private readonly env: IndexSlideEnv = browserSlideEnv) {}

  update(order: readonly (string | null)[], elementOf: (key: string) => HTMLElement | null, cellOffset: (index: number) => Vec, durationMs: number): void {
    const offsets = indexSlideOffsets(this.previous, order, cellOffset);
    this.previous = new Map(order.flatMap((key, index): Array<[string, number]> => (key === null ? [] : [[key, index]])));
    if (offsets.size === 0 || this.env.reducedMotion()) return;
    for (const [key, d] of offsets) {
      const el = elementOf(key);
      if (el === null) continue;
      const run = this.env.running(el);
      el.style.transition = "none";
      el.style.transform = `translate(${d.x + run.x}px, ${d.y + run.y}px)`;
      void el.getBoundingClientRect(); // the start is laid out before the transition begins
      el.style.transition = `transform ${durationMs}ms ${MOTION_EASING}`;
      el.style.transform = "translate(0px, 0px)";
      const pending = this.releases.get(key);
      if (pending !== undefined) this.env.clearTimeout(pending);
      this.releases.set(
        key,
        this.env.setTimeout(() => {
          this.releases.delete(key);
          el.style.removeProperty("transform");
          el.style.removeProperty("transition");
        }, durationMs + 40),
      );
    }
  }

  dispose(): void {
    for (const handle of this.releases.values()) this.env.clearTimeout(handle);
    this.releases.clear();
  }
}

/** Runs `IndexSlides` after each layout that changed `order`. */
export function useIndexSlides(order: readonly (string | null)[], elementOf: (key: string) => HTMLElement | null, cellOffset: (index: number) => Vec, durationMs: number): void {
  const slides = useRef<IndexSlides | null>(null);
  slides.current ??= new IndexSlides();
  const signature = order.map((k) => k ?? "").join("\n");
  useLayoutEffect(() => {
    slides.current!.update(order, elementOf, cellOffset, durationMs);
    // Only a new order slides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [signature]);
  useEffect(() => () => slides.current?.dispose(), []);
}
