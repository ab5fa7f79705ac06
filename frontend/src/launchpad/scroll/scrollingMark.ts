// Marks elements while another one scrolls: `data-scrolling` is set at the first scroll event
// and taken away once the scroller has been still for `quietMs`. Style rules use the mark to
// spare work that each scrolled frame would repeat (see index.css). The attribute is flipped
// directly, without a render, and only twice a gesture; a scroll event costs a time stamp.

export const SCROLLING_ATTRIBUTE = "data-scrolling";

/**
 * The glass that the style rules take the blur from while the content column scrolls: the
 * blurred panes but the sidebar, whose backdrop (the wallpaper) stands still. The mark goes on
 * each of them rather than on a common ancestor: a rule keyed on an ancestor's attribute makes
 * the browser look through everything under it for the classes, and the first such look
 * through the launchpad (thousands of elements) took about 140 ms, a hitch at the first scroll
 * or auto-scroll after each load. Marked one by one, the step costs a couple of milliseconds
 * from the start.
 */
export const SCROLL_GLASS_SELECTOR = ":is(.backdrop-blur-sm, .backdrop-blur-md, .backdrop-blur-xl, .backdrop-blur-2xl):not(.launchpad-scroll-sidebar)";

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

/**
 * Starts marking while `scroller` scrolls; the returned function stops and unmarks. `marked`
 * gives the elements to mark, asked again at each gesture's start (the elements it gave are the
 * ones unmarked when the gesture ends).
 */
export function markWhileScrolling(
  scroller: HTMLElement,
  marked: () => Iterable<Element>,
  quietMs = 180,
  timers: ScrollingMarkTimers = realTimers,
): () => void {
  let lastScroll = 0;
  let timer: unknown = null;
  let shown: Element[] = [];
  const unmark = () => {
    for (const el of shown) el.removeAttribute(SCROLLING_ATTRIBUTE);
    shown = [];
  };
  const settle = () => {
    const still = timers.now() - lastScroll;
    if (still < quietMs) {
      // Scrolled since the timer was set: wait for the rest of the quiet time, not a new timer per event.
      timer = timers.setTimeout(settle, quietMs - still);
      return;
    }
    timer = null;
    unmark();
  };
  const onScroll = () => {
    lastScroll = timers.now();
    if (timer !== null) return;
    shown = [...marked()];
    for (const el of shown) el.setAttribute(SCROLLING_ATTRIBUTE, "");
    timer = timers.setTimeout(settle, quietMs);
  };
  scroller.addEventListener("scroll", onScroll, { passive: true });
  return () => {
    scroller.removeEventListener("scroll", onScroll);
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
    unmark();
  };
}
