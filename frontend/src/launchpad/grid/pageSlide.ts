// The page turn's slide: a copy of the old page slides out over the grid box while the box
// that shows the new page's tiles (the same box, or one that held the new page hidden) slides
// in; once both are done the copy goes and the boxes' slides are cancelled.

import { PAGE_SLIDE_CLEANUP_MS, PAGE_SLIDE_EASING, PAGE_SLIDE_MS } from "./gridKit";

export interface SlideTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserTimers: SlideTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class PageSlide {
  // The box's slides, those of turns that came before this one ended among them (they fill
  // forwards until cancelled). Kept rather than asked of the box: getAnimations() recalculates
  // the page's style, right after the copy was taken away.
  private boxSlides: Animation[] = [];
  private cleanup: unknown = null;

  constructor(private readonly timers: SlideTimers = browserTimers) {}

  /**
   * Slides the page drawn in `box` out (`direction` -1: to the left) as a copy in `layer`, and
   * `incoming` in from the other side, by `width` px.
   */
  turn(box: HTMLElement, layer: HTMLElement, width: number, direction: -1 | 1, incoming: HTMLElement = box): void {
    if (this.cleanup !== null) this.timers.clearTimeout(this.cleanup);
    layer.replaceChildren();
    const copy = box.cloneNode(true) as HTMLElement;
    copy.removeAttribute("data-grid-page");
    copy.setAttribute("aria-hidden", "true");
    copy.style.position = "absolute";
    copy.style.inset = "0";
    copy.style.pointerEvents = "none";
    copy.style.opacity = ""; // the box may still wait for an earlier turn's tiles
    layer.appendChild(copy);
    const options = { duration: PAGE_SLIDE_MS, easing: PAGE_SLIDE_EASING, fill: "forwards" as const };
    copy.animate(
      [
        { transform: "translateX(0)", opacity: 1 },
        { transform: `translateX(${direction * width}px)`, opacity: 0 },
      ],
      options,
    );
    this.boxSlides.push(incoming.animate([{ transform: `translateX(${-direction * width}px)` }, { transform: "translateX(0)" }], options));
    this.cleanup = this.timers.setTimeout(() => {
      this.cleanup = null;
      layer.replaceChildren();
      for (const slide of this.boxSlides) slide.cancel();
      this.boxSlides = [];
      incoming.style.opacity = "";
    }, PAGE_SLIDE_CLEANUP_MS);
  }

  dispose(): void {
    if (this.cleanup !== null) this.timers.clearTimeout(this.cleanup);
    this.cleanup = null;
  }
}
