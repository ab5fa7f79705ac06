// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { FrameLoop, SharedFrames, dragFrames } from "./frameLoop";

// A browser by hand: animation-frame callbacks asked for before a frame run in it, those asked
// for while it runs wait for the next; microtasks run after each callback until none is left.
function browser() {
  let frames: Array<(now: number) => void> = [];
  const micro: Array<() => void> = [];
  const drain = () => {
    while (micro.length > 0) micro.shift()!();
  };
  return {
    requestFrame: vi.fn((fn: (now: number) => void) => void frames.push(fn)),
    queueMicrotask: (fn: () => void) => void micro.push(fn),
    frame(now: number) {
      const batch = frames;
      frames = [];
      for (const fn of batch) {
        try {
          fn(now);
        } catch {
          // The browser reports it and goes on with the frame.
        }
        drain();
      }
    },
    pending: () => frames.length,
  };
}

afterEach(() => vi.unstubAllGlobals());

describe("SharedFrames", () => {
  it("runs a frame's callbacks in one animation frame, with the microtasks each queued before the next", () => {
    const b = browser();
    const host = new SharedFrames(b.requestFrame, b.queueMicrotask);
    const log: string[] = [];
    host.request((now) => {
      log.push(`read ${now}`);
      b.queueMicrotask(() => log.push("commit"));
    });
    host.request((now) => log.push(`write ${now}`));
    expect(b.requestFrame).toHaveBeenCalledTimes(1);
    b.frame(1);
    expect(log).toEqual(["read 1", "commit", "write 1"]);
  });

  it("keeps what is asked for during a frame for the next one, and runs the rest after one that throws", () => {
    const b = browser();
    const host = new SharedFrames(b.requestFrame, b.queueMicrotask);
    const log: string[] = [];
    host.request(() => {
      host.request((now) => log.push(`late ${now}`));
      throw new Error("a failing job");
    });
    host.request((now) => log.push(`write ${now}`));
    b.frame(1);
    expect(log).toEqual(["write 1"]);
    expect(b.pending()).toBe(1);
    b.frame(2);
    expect(log).toEqual(["write 1", "late 2"]);
  });

  it("gives a FrameLoop its reads and writes in that order, a frame at a time", () => {
    const b = browser();
    const loop = new FrameLoop(new SharedFrames(b.requestFrame, b.queueMicrotask));
    const log: string[] = [];
    const stop = loop.write((now) => log.push(`write ${now}`));
    loop.read((now) => log.push(`read ${now}`));
    b.frame(1);
    b.frame(2);
    stop();
    b.frame(3);
    expect(log).toEqual(["read 1", "write 1", "write 2"]);
    expect(b.pending()).toBe(0);
  });
});

describe("the page's drag loop", () => {
  it("asks the browser for one animation frame a frame for its reads and writes", () => {
    const b = browser();
    vi.stubGlobal("requestAnimationFrame", b.requestFrame);
    vi.stubGlobal("queueMicrotask", b.queueMicrotask);
    const log: string[] = [];
    const stop = dragFrames.write(() => log.push("write"));
    dragFrames.read(() => log.push("read"));
    b.frame(1);
    b.frame(2);
    stop();
    b.frame(3);
    expect(log).toEqual(["read", "write", "write"]);
    // Two frames that ran jobs, one more that found none left.
    expect(b.requestFrame).toHaveBeenCalledTimes(3);
  });
});
