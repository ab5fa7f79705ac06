import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PAGE_SLIDE_CLEANUP_MS } from "./gridKit";
import { PageSlide } from "./pageSlide";

describe("PageSlide", () => {
  type Started = { el: Element; frames: Keyframe[]; cancel: ReturnType<typeof vi.fn>; currentTime: number | null };
  const started: Started[] = [];
  const proto = HTMLElement.prototype as unknown as Record<string, unknown>;
  beforeEach(() => {
    vi.useFakeTimers();
    started.length = 0;
    Object.defineProperty(proto, "animate", {
      configurable: true,
      value(this: Element, frames: Keyframe[]) {
        const slide = { el: this, frames, cancel: vi.fn(), currentTime: 0 };
        started.push(slide);
        return slide;
      },
    });
    // Asking for the running animations flushes the page's style: the slide never does.
    Object.defineProperty(proto, "getAnimations", { configurable: true, value: () => expect.unreachable("getAnimations") });
    // Nor does it copy a page.
    vi.spyOn(Node.prototype, "cloneNode").mockImplementation(() => expect.unreachable("cloneNode"));
  });
  afterEach(() => {
    delete proto.animate;
    delete proto.getAnimations;
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  const box = () => {
    const el = document.createElement("div");
    el.innerHTML = '<div data-grid-entry="a"></div>';
    return el;
  };
  const named = (boxes: Record<string, Element>) => (s: Started) => Object.keys(boxes).find((k) => boxes[k] === s.el);

  it("slides the old page's own box out while it fades and the new one in, and ends both once the slide is over", () => {
    const [old, next] = [box(), box()];
    const onEnd = vi.fn();
    const slide = new PageSlide();
    slide.turn(old, 600, -1, onEnd);
    slide.enter(next);
    expect(started.map((s) => [named({ old, next })(s), s.frames.map((f) => [f.transform, f.opacity])])).toEqual([
      ["old", [["translateX(0)", 1], ["translateX(-600px)", 0]]],
      ["next", [["translateX(600px)", undefined], ["translateX(0)", undefined]]],
    ]);
    // Settling while the slide runs keeps it.
    slide.settle();
    expect(started.some((s) => s.cancel.mock.calls.length > 0)).toBe(false);
    vi.advanceTimersByTime(PAGE_SLIDE_CLEANUP_MS - 1);
    expect([onEnd.mock.calls.length, slide.sliding]).toEqual([0, true]);
    vi.advanceTimersByTime(1);
    expect([onEnd.mock.calls.length, slide.sliding]).toEqual([1, false]);
    // The boxes hold their end state until the old one is hidden and the caller settles.
    expect(started.some((s) => s.cancel.mock.calls.length > 0)).toBe(false);
    slide.settle();
    expect(started.map((s) => s.cancel.mock.calls.length)).toEqual([1, 1]);
  });

  it("a box drawn after the turn started joins at the point the old one's slide has reached; none joins after the end", () => {
    const [old, late, after] = [box(), box(), box()];
    const slide = new PageSlide();
    slide.turn(old, 600, 1, () => {});
    started[0]!.currentTime = 120;
    slide.enter(late);
    expect([started[1]!.el, started[1]!.frames[0]!.transform, started[1]!.currentTime]).toEqual([late, "translateX(-600px)", 120]);
    vi.advanceTimersByTime(PAGE_SLIDE_CLEANUP_MS);
    slide.enter(after);
    expect(started).toHaveLength(2);
  });

  it("a turn before the last one ended takes the box that slid in out at once, and settling ends the older turn's slides", () => {
    const [a, b, c] = [box(), box(), box()];
    const onEnd = vi.fn();
    const slide = new PageSlide();
    slide.turn(a, 600, -1, onEnd);
    slide.enter(b);
    vi.advanceTimersByTime(100);
    slide.turn(b, 600, -1, onEnd);
    const [aOut, bIn, bOut] = started;
    expect([bIn!.cancel.mock.calls.length, bOut!.el]).toEqual([1, b]);
    slide.enter(c);
    slide.settle();
    expect([aOut!.cancel.mock.calls.length, bOut!.cancel.mock.calls.length, started[3]!.cancel.mock.calls.length]).toEqual([1, 0, 0]);
    // Only the last turn's end is reported, a whole slide after it started.
    vi.advanceTimersByTime(PAGE_SLIDE_CLEANUP_MS - 1);
    expect(onEnd).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onEnd).toHaveBeenCalledTimes(1);
  });
});
