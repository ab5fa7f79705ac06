import { describe, expect, it } from "vitest";
import { SCROLLING_ATTRIBUTE, markWhileScrolling, type ScrollingMarkTimers } from "./scrollingMark";

/** A clock that runs only when told, with the timers due on the way; counts the timers set. */
function fakeTimers() {
  let now = 0;
  let next = 1;
  const due = new Map<number, { at: number; run: () => void }>();
  const timers: ScrollingMarkTimers & { set: number } = {
    set: 0,
    now: () => now,
    setTimeout: (run, ms) => {
      timers.set += 1;
      due.set(next, { at: now + ms, run });
      return next++;
    },
    clearTimeout: (handle) => void due.delete(handle as number),
  };
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const first = [...due.entries()].sort((a, b) => a[1].at - b[1].at)[0];
      if (first === undefined || first[1].at > end) break;
      due.delete(first[0]);
      now = first[1].at;
      first[1].run();
    }
    now = end;
  };
  return { timers, advance, pending: () => due.size };
}

function setUp(quietMs = 180) {
  const scroller = document.createElement("div");
  const marked = document.createElement("div");
  const clock = fakeTimers();
  const stop = markWhileScrolling(scroller, () => [marked], quietMs, clock.timers);
  const scroll = () => scroller.dispatchEvent(new Event("scroll"));
  const isMarked = () => marked.hasAttribute(SCROLLING_ATTRIBUTE);
  return { clock, stop, scroll, isMarked };
}

describe("markWhileScrolling", () => {
  it("marks at the first scroll event and unmarks once the scroller has been still for the quiet time", () => {
    const { clock, scroll, isMarked } = setUp(180);
    expect(isMarked()).toBe(false);
    scroll();
    expect(isMarked()).toBe(true);
    clock.advance(179);
    expect(isMarked()).toBe(true);
    clock.advance(1);
    expect(isMarked()).toBe(false);
  });

  it("stays marked through a long gesture, counting the quiet time from the last event, with one timer at a time", () => {
    const { clock, scroll, isMarked } = setUp(180);
    for (let i = 0; i < 30; i += 1) {
      scroll();
      clock.advance(50);
      expect(isMarked()).toBe(true);
    }
    // The last event came 50 ms ago: still marked until 180 ms after it.
    clock.advance(129);
    expect(isMarked()).toBe(true);
    clock.advance(1);
    expect(isMarked()).toBe(false);
    expect(clock.timers.set).toBeLessThan(15);
    expect(clock.pending()).toBe(0);
  });

  it("marks again for the next gesture", () => {
    const { clock, scroll, isMarked } = setUp(100);
    scroll();
    clock.advance(100);
    expect(isMarked()).toBe(false);
    scroll();
    expect(isMarked()).toBe(true);
  });

  it("stopping unmarks, cancels its timer and no longer listens", () => {
    const { clock, stop, scroll, isMarked } = setUp(180);
    scroll();
    stop();
    expect(isMarked()).toBe(false);
    expect(clock.pending()).toBe(0);
    scroll();
    expect(isMarked()).toBe(false);
  });
});

describe("markWhileScrolling with elements looked up per gesture", () => {
  it("marks the elements found at a gesture's start, unmarks those same ones, and looks again for the next", () => {
    const scroller = document.createElement("div");
    const panes = [document.createElement("div"), document.createElement("div"), document.createElement("div")];
    let found = panes.slice(0, 2);
    let lookups = 0;
    const clock = fakeTimers();
    markWhileScrolling(
      scroller,
      () => {
        lookups += 1;
        return found;
      },
      100,
      clock.timers,
    );
    const scroll = () => scroller.dispatchEvent(new Event("scroll"));
    const marks = () => panes.map((el) => el.hasAttribute(SCROLLING_ATTRIBUTE));

    expect(marks()).toEqual([false, false, false]);
    scroll();
    scroll();
    expect(marks()).toEqual([true, true, false]);
    expect(lookups).toBe(1);
    // A pane that leaves the lookup mid-gesture is still unmarked when the gesture ends.
    found = panes.slice(1);
    clock.advance(100);
    expect(marks()).toEqual([false, false, false]);
    scroll();
    expect(marks()).toEqual([false, true, true]);
    expect(lookups).toBe(2);
  });
});
