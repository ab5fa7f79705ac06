// Marks an element while another one scrolls: `data-scrolling` is set at the first scroll event
// and taken away once the scroller has been still for `quietMs`. Style rules use the mark to
// spare work that each scrolled frame would repeat (see index.css). The attribute is flipped
// directly, without a render, and only twice a gesture; a scroll event costs a time stamp.

export const SCROLLING_ATTRIBUTE = "data-scrolling";

export interface ScrollingMarkTimers {
  now: () => number;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
}

const realTimers: ScrollingMarkTimers = {
  now: () => performance.now(),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (handle) => window.clearTimeout(handle as number),
};

/** Starts marking `marked` while `scroller` scrolls; the returned function stops and unmarks. */
export function markWhileScrolling(scroller: HTMLElement, marked: HTMLElement, quietMs = 180, timers: ScrollingMarkTimers = realTimers): () => void {
  let lastScroll = 0;
  let timer: unknown = null;
  const settle = () => {
    const still = timers.now() - lastScroll;
    if (still < quietMs) {
      // Scrolled since the timer was set: wait for the rest of the quiet time, not a new timer per event.
      timer = timers.setTimeout(settle, quietMs - still);
      return;
    }
    timer = null;
    marked.removeAttribute(SCROLLING_ATTRIBUTE);
  };
  const onScroll = () => {
    lastScroll = timers.now();
    if (timer !== null) return;
    marked.setAttribute(SCROLLING_ATTRIBUTE, "");
    timer = timers.setTimeout(settle, quietMs);
  };
  scroller.addEventListener("scroll", onScroll, { passive: true });
  return () => {
    scroller.removeEventListener("scroll", onScroll);
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
    marked.removeAttribute(SCROLLING_ATTRIBUTE);
  };
}
