// The page turn's slide: the old page's own box slides out and fades, and the box that shows the
// new page slides in from the other side. Neither is copied: the grid keeps the pages beside the
// shown one drawn in boxes of their own, so a turn only moves boxes that are there already. A
// box the turn has to draw first (a page that was not kept) joins the slide when it is drawn, at
// the point the slide has reached.

import { PAGE_SLIDE_CLEANUP_MS, PAGE_SLIDE_EASING, PAGE_SLIDE_MS } from "./gridKit";

export interface SlideClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserClock: SlideClock = {
  now: () => performance.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

interface Slide {
  el: HTMLElement;
  animation: Animation;
  turn: number;
}

export class PageSlide {
  // Kept rather than asked of the boxes: getAnimations() recalculates the page's style.
  private slides: Slide[] = [];
  private turnCount = 0;
  private running: { start: number; width: number; direction: -1 | 1; timer: unknown; out: Animation | null } | null = null;

  constructor(private readonly clock: SlideClock = browserClock) {}

  /** A slide runs: the boxes it moves stay drawn until `onEnd` has been called and they settled. */
  get sliding(): boolean {
    return this.running !== null;
  }

  /**
   * Slides `outgoing` out by `width` px (`direction` -1: to the left) while it fades; a box that
   * `enter` is given joins from the other side. `onEnd` is called once the slide is over; the
   * boxes keep their end state until `settle` (the caller hides the old box first).
   */
  turn(outgoing: HTMLElement | null, width: number, direction: -1 | 1, onEnd: () => void): void {
    if (this.running !== null) this.clock.clearTimeout(this.running.timer);
    this.turnCount += 1;
    const timer = this.clock.setTimeout(() => {
      this.running = null;
      onEnd();
    }, PAGE_SLIDE_CLEANUP_MS);
    this.running = { start: this.clock.now(), width, direction, timer, out: null };
    if (outgoing === null || typeof outgoing.animate !== "function") return;
    this.stop(outgoing);
    this.running.out = this.play(outgoing, [
      { transform: "translateX(0)", opacity: 1 },
      { transform: `translateX(${direction * width}px)`, opacity: 0 },
    ]);
  }

  /** Slides `incoming` in, in step with the running slide; nothing when none runs. */
  enter(incoming: HTMLElement): void {
    const run = this.running;
    if (run === null || typeof incoming.animate !== "function") return;
    this.stop(incoming);
    const slide = this.play(incoming, [{ transform: `translateX(${-run.direction * run.width}px)` }, { transform: "translateX(0)" }]);
    // The old box's own time, when it has one: it starts with the next frame, not at the turn.
    const outTime = run.out?.currentTime;
    const elapsed = typeof outTime === "number" ? outTime : this.clock.now() - run.start;
    if (elapsed > 0) slide.currentTime = elapsed;
  }

  /** Ends the slides of earlier turns, and all of them once the slide is over. */
  settle(): void {
    const keep = this.running === null ? -1 : this.turnCount;
    this.slides = this.slides.filter((s) => {
      if (s.turn === keep) return true;
      s.animation.cancel();
      return false;
    });
  }

  dispose(): void {
    if (this.running !== null) this.clock.clearTimeout(this.running.timer);
    this.running = null;
  }

  private play(el: HTMLElement, frames: Keyframe[]): Animation {
    const animation = el.animate(frames, { duration: PAGE_SLIDE_MS, easing: PAGE_SLIDE_EASING, fill: "forwards" });
    this.slides.push({ el, animation, turn: this.turnCount });
    return animation;
  }

  private stop(el: HTMLElement): void {
    this.slides = this.slides.filter((s) => {
      if (s.el !== el) return true;
      s.animation.cancel();
      return false;
    });
  }
}
