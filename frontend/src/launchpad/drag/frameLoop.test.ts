// @vitest-environment node
import { describe, expect, it } from "vitest";
import { FrameLoop } from "./frameLoop";

// A browser's animation frames by hand: callbacks asked for before a frame run in that frame,
// in order; those asked for while it runs wait for the next.
function frames() {
  let queued: Array<(now: number) => void> = [];
  return {
    host: { request: (fn: (now: number) => void) => void queued.push(fn) },
    run(now: number) {
      const batch = queued;
      queued = [];
      for (const fn of batch) fn(now);
    },
    pending: () => queued.length,
  };
}

describe("FrameLoop", () => {
  it("runs the frame's reads before its writes, and a read asked for in a frame in the next one", () => {
    const f = frames();
    const loop = new FrameLoop(f.host);
    const log: string[] = [];
    const stop = loop.write((now) => {
      log.push(`write ${now}`);
      if (now === 1) loop.read(() => log.push("late read"));
    });
    loop.read((now) => log.push(`read ${now}`));
    f.run(1);
    f.run(2);
    expect(log).toEqual(["read 1", "write 1", "late read", "write 2"]);
    stop();
    f.run(3);
    expect(log).toHaveLength(4);
    expect(f.pending()).toBe(0);
  });

  it("a cancelled read never runs, and the loop stops when nothing is left", () => {
    const f = frames();
    const loop = new FrameLoop(f.host);
    let ran = false;
    const cancel = loop.read(() => (ran = true));
    cancel();
    f.run(1);
    expect(ran).toBe(false);
    expect(f.pending()).toBe(0);
  });
});
