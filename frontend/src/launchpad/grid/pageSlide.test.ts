import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PAGE_SLIDE_CLEANUP_MS } from "./gridKit";
import { PageSlide } from "./pageSlide";

describe("PageSlide", () => {
  const started: Array<{ el: Element; frames: Keyframe[]; cancel: ReturnType<typeof vi.fn> }> = [];
  const proto = HTMLElement.prototype as unknown as Record<string, unknown>;
  beforeEach(() => {
    vi.useFakeTimers();
    started.length = 0;
    Object.defineProperty(proto, "animate", {
      configurable: true,
      value(this: Element, frames: Keyframe[]) {
        const slide = { el: this, frames, cancel: vi.fn() };
        started.push(slide);
        return slide;
      },
    });
    // Asking for the running animations flushes the page's style: the slide never does.
    Object.defineProperty(proto, "getAnimations", { configurable: true, value: () => expect.unreachable("getAnimations") });
  });
  afterEach(() => {
    delete proto.animate;
    delete proto.getAnimations;
    vi.useRealTimers();
  });

  const page = () => {
    const box = document.createElement("div");
    box.setAttribute("data-grid-page", "0");
    box.innerHTML = '<div data-grid-entry="a"></div>';
    return { box, layer: document.createElement("div") };
  };

  it("slides a copy of the old page out and the box in, then takes the copy away and ends the box's slide", () => {
    const { box, layer } = page();
    new PageSlide().turn(box, layer, 600, -1);
    const copy = layer.firstElementChild as HTMLElement;
    expect(copy.hasAttribute("data-grid-page")).toBe(false);
    expect(copy.querySelector("[data-grid-entry='a']")).not.toBeNull();
    expect(started.map((s) => [s.el === copy ? "copy" : "box", s.frames.map((f) => f.transform)])).toEqual([
      ["copy", ["translateX(0)", "translateX(-600px)"]],
      ["box", ["translateX(600px)", "translateX(0)"]],
    ]);
    box.style.opacity = "0";
    vi.advanceTimersByTime(PAGE_SLIDE_CLEANUP_MS - 1);
    expect(layer.childElementCount).toBe(1);
    vi.advanceTimersByTime(1);
    expect(layer.childElementCount).toBe(0);
    expect(started[1]!.cancel).toHaveBeenCalledTimes(1);
    expect(box.style.opacity).toBe("");
  });

  it("slides in the box that held the new page, leaving the old page's box where it is", () => {
    const { box, layer } = page();
    const held = document.createElement("div");
    held.style.opacity = "0";
    new PageSlide().turn(box, layer, 600, 1, held);
    expect(started.map((s) => [s.el === held ? "held" : s.el === box ? "box" : "copy", s.frames[0]!.transform])).toEqual([
      ["copy", "translateX(0)"],
      ["held", "translateX(-600px)"],
    ]);
    vi.advanceTimersByTime(PAGE_SLIDE_CLEANUP_MS);
    expect(started[1]!.cancel).toHaveBeenCalledTimes(1);
    expect(held.style.opacity).toBe("");
  });

  it("a turn before the last one ended leaves one copy, and the end cancels the box's slides of both", () => {
    const { box, layer } = page();
    const slide = new PageSlide();
    slide.turn(box, layer, 600, -1);
    vi.advanceTimersByTime(100);
    slide.turn(box, layer, 600, 1);
    expect(layer.childElementCount).toBe(1);
    vi.advanceTimersByTime(PAGE_SLIDE_CLEANUP_MS);
    const boxSlides = started.filter((s) => s.el === box);
    expect(boxSlides).toHaveLength(2);
    for (const s of boxSlides) expect(s.cancel).toHaveBeenCalledTimes(1);
  });
});
