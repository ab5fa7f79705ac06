import { describe, expect, it, vi } from "vitest";
import {
  IndexSlides,
  MOVING_TILE_Z_INDEX,
  ReorderMotion,
  indexSlideOffsets,
  rippleFalloff,
  rippleKeyframes,
  ripplePush,
  rippleTranslation,
  runningTranslation,
  slideTranslation,
} from "./reorderAnimations";

describe("impact ripple", () => {
  it("runs five keyframes from the old position plus the push back to rest", () => {
    // A tile that moved 84 px left (d.x = 84 before), pushed 2 px right, strength 1.
    const frames = rippleKeyframes({ x: 84, y: 0 }, { x: 2, y: 0 }, 1);
    const s = (0.018 + 0.055) / 2; // 0.0365
    const tilt = Math.min(2.8, 0.012 * 86); // 1.032
    expect(frames.map((f) => f.offset)).toEqual([0, 0.24, 0.5, 0.74, 1]);
    expect(frames[0]).toEqual({ offset: 0, tx: 84, ty: 0, sx: 1, sy: 1, rotate: 0 });
    expect(frames[1]!.tx).toBeCloseTo(0.72 * 84 + 2, 9);
    expect(frames[1]!.sx).toBeCloseTo(1 - s, 9);
    expect(frames[1]!.sy).toBeCloseTo(1 + s, 9);
    expect(frames[1]!.rotate).toBeCloseTo(tilt, 9);
    expect(frames[2]!.tx).toBeCloseTo(0.2 * 84 + 0.35 * 2, 9);
    expect(frames[2]!.sx).toBeCloseTo(1 + 0.55 * s, 9);
    expect(frames[2]!.rotate).toBeCloseTo(-0.42 * tilt, 9);
    expect(frames[3]!.tx).toBeCloseTo(0.035 * 84, 9);
    expect(frames[3]!.sx).toBeCloseTo(1 - 0.12 * s, 9);
    expect(frames[3]!.rotate).toBeCloseTo(0.08 * tilt, 9);
    expect(frames[4]).toEqual({ offset: 1, tx: 0, ty: 0, sx: 1, sy: 1, rotate: 0 });
  });

  it("squashes the other way for vertical motion, and clamps the tilt", () => {
    const frames = rippleKeyframes({ x: 0, y: -500 }, { x: 0, y: 0 }, 1);
    expect(frames[1]!.sx).toBeGreaterThan(1);
    expect(frames[1]!.sy).toBeLessThan(1);
    expect(frames[1]!.rotate).toBe(2.8);
  });

  it.each([
    [0, 200, 1],
    [100, 200, 0.5],
    [200, 200, 0],
    [300, 200, 0],
  ])("falloff at %i of radius %i is %f", (m, r, b) => expect(rippleFalloff(m, r)).toBeCloseTo(b, 9));

  it("pushes away from the centre by at most 4 px", () => {
    // m = 50: 0.06 × 50 = 3 px along (0.6, 0.8).
    const near = ripplePush({ x: 30, y: 40 }, 1);
    expect(near.x).toBeCloseTo(1.8, 9);
    expect(near.y).toBeCloseTo(2.4, 9);
    const far = ripplePush({ x: 300, y: 0 }, 0.5);
    expect(far).toEqual({ x: 2, y: 0 });
  });
});

describe("reorder slides", () => {
  const tile = (left: number, top: number) => {
    const el = { getBoundingClientRect: () => ({ left, top, width: 76, height: 93 }) as DOMRect, animate: vi.fn(() => ({ cancel: vi.fn() })) };
    return el as unknown as HTMLElement & { animate: ReturnType<typeof vi.fn> };
  };

  it("a tile handed another's captured place slides from there; without it a new tile just appears", () => {
    const motion = new ReorderMotion(() => false);
    motion.capture(new Map([["b", tile(100, 0)]]));
    motion.handOver("b", "folder:F");
    const folderTile = tile(20, 0);
    motion.playSlides(new Map([["folder:F", folderTile]]), new Set(), 300);
    expect(folderTile.animate).toHaveBeenCalledTimes(1);
    expect(folderTile.animate.mock.calls[0]![0]).toEqual([{ transform: "translate(80px, 0px)" }, { transform: "translate(0, 0)" }]);

    motion.capture(new Map([["b", tile(100, 0)]]));
    const unrelated = tile(20, 0);
    motion.playSlides(new Map([["folder:G", unrelated]]), new Set(), 300);
    expect(unrelated.animate).not.toHaveBeenCalled();
  });

  it("the ripple leaves flying tiles still and moves a neighbour that changed cells", () => {
    const motion = new ReorderMotion(() => false);
    const before = { a: tile(0, 0), b: tile(84, 0) };
    motion.capture(new Map(Object.entries(before)));
    // a was dropped two cells on; b stepped left into its place.
    const a = tile(168, 0);
    const b = tile(0, 0);
    motion.playImpact(new Map([["a", a], ["b", b]]), { itemId: "a", targetId: "a" }, 76, 93, 8, new Set(["a"]));
    expect(a.animate).not.toHaveBeenCalled();
    expect(b.animate).toHaveBeenCalledTimes(1);
    const frames = b.animate.mock.calls[0]![0] as Keyframe[];
    expect(frames[0]!.transform).toBe("translate(84px, 0px) scale(1, 1) rotate(0deg)");
  });

  // A rectangle read after an animation started makes the browser recompute style, once per
  // tile of the page; every read must come before the first start.
  it.each(["slides", "ripple"] as const)("the %s read every rectangle before starting any animation", (kind) => {
    const log: string[] = [];
    const logged = (key: string, left: number) =>
      ({
        getBoundingClientRect: () => (log.push(`read ${key}`), { left, top: 0, width: 76, height: 93 }) as DOMRect,
        animate: () => (log.push(`start ${key}`), { cancel: () => {} }),
      }) as unknown as HTMLElement;
    const motion = new ReorderMotion(() => false);
    motion.capture(new Map([["a", tile(0, 0)], ["b", tile(84, 0)], ["c", tile(168, 0)]]));
    // Each tile moved one cell right.
    const now = new Map([["a", logged("a", 84)], ["b", logged("b", 168)], ["c", logged("c", 252)]]);
    if (kind === "slides") motion.playSlides(now, new Set(), 300);
    else motion.playImpact(now, { itemId: "a", targetId: "b" }, 76, 93, 8);
    const firstStart = log.findIndex((entry) => entry.startsWith("start"));
    expect(log.filter((entry) => entry.startsWith("start"))).toEqual(["start a", "start b", "start c"]);
    expect(log.slice(firstStart).some((entry) => entry.startsWith("read"))).toBe(false);
  });
});

describe("slides worked out from cells", () => {
  // A tile whose player reports the eased progress it has reached; reading its layout fails.
  const cellTile = () => {
    const players: Array<{ frames: Keyframe[]; progress: number | null; cancel: ReturnType<typeof vi.fn> }> = [];
    const el = {
      getBoundingClientRect: () => expect.unreachable("a layout read"),
      animate: (frames: Keyframe[]) => {
        const player = { frames, progress: 0 as number | null, cancel: vi.fn() };
        players.push(player);
        return { cancel: player.cancel, effect: { getComputedTiming: () => ({ progress: player.progress }) } };
      },
    } as unknown as HTMLElement;
    return { el, players };
  };
  const at = (entries: Record<string, [number, number]>) => new Map(Object.entries(entries).map(([k, [x, y]]) => [k, { x, y }]));

  it.each([
    { progress: 0, shown: { x: 84, y: -101 } },
    { progress: 0.5, shown: { x: 42, y: -50.5 } },
    { progress: 1, shown: { x: 0, y: 0 } },
    // The spring easing overshoots: past 1 the tile is beyond its place.
    { progress: 1.01, shown: { x: -0.84, y: 1.01 } },
  ])("a slide from (84, -101) shows $shown at progress $progress", ({ progress, shown }) => {
    const t = slideTranslation({ x: 84, y: -101 }, progress);
    expect(t.x).toBeCloseTo(shown.x, 9);
    expect(t.y).toBeCloseTo(shown.y, 9);
  });

  it.each([
    { progress: 0, x: 84 },
    { progress: 0.12, x: (84 + 0.72 * 84 + 2) / 2 },
    { progress: 0.24, x: 0.72 * 84 + 2 },
    { progress: 0.62, x: (0.2 * 84 + 0.35 * 2 + 0.035 * 84) / 2 },
    { progress: 1, x: 0 },
  ])("the ripple from 84 px left shows x = $x at progress $progress", ({ progress, x }) => {
    expect(rippleTranslation(rippleKeyframes({ x: 84, y: 0 }, { x: 2, y: 0 }, 1), progress).x).toBeCloseTo(x, 9);
  });

  it("slides the tiles whose cell changed, looking up only those, and reads no layout", () => {
    const motion = new ReorderMotion(() => false);
    const a = cellTile();
    const looked: string[] = [];
    motion.captureCells(at({ a: [0, 0], b: [84, 0], c: [168, 0] }));
    // a and b swap cells; c stays; b is the dragged one.
    motion.playCellSlides(at({ a: [84, 0], b: [0, 0], c: [168, 0] }), (key) => (looked.push(key), key === "a" ? a.el : null), new Set(["b"]), 280);
    expect(looked).toEqual(["a"]);
    expect(a.players.map((p) => p.frames)).toEqual([[{ transform: "translate(-84px, 0px)" }, { transform: "translate(0, 0)" }]]);
  });

  it("a slide cut short by the next change starts where its player shows the tile; an ended one adds nothing", () => {
    const motion = new ReorderMotion(() => false);
    const a = cellTile();
    motion.captureCells(at({ a: [0, 0] }));
    motion.playCellSlides(at({ a: [84, 0] }), () => a.el, new Set(), 280);
    a.players[0]!.progress = 0.5; // shown at -42 from its cell, 42 px from the origin
    motion.captureCells(at({ a: [84, 0] }));
    expect(a.players[0]!.cancel).toHaveBeenCalledTimes(1);
    motion.playCellSlides(at({ a: [168, 101] }), () => a.el, new Set(), 280);
    expect(a.players[1]!.frames[0]).toEqual({ transform: "translate(-126px, -101px)" });
    a.players[1]!.progress = null;
    motion.captureCells(at({ a: [168, 101] }));
    motion.playCellSlides(at({ a: [84, 101] }), () => a.el, new Set(), 280);
    expect(a.players[2]!.frames[0]).toEqual({ transform: "translate(84px, 0px)" });
  });

  it("under reduced motion, or after a capture of rectangles, nothing slides", () => {
    const a = cellTile();
    const reduced = new ReorderMotion(() => true);
    reduced.captureCells(at({ a: [0, 0] }));
    reduced.playCellSlides(at({ a: [84, 0] }), () => a.el, new Set(), 280);
    const mixed = new ReorderMotion(() => false);
    mixed.capture(new Map([["a", { getBoundingClientRect: () => ({ left: 500, top: 300 }) } as unknown as HTMLElement]]));
    mixed.playCellSlides(at({ a: [84, 0] }), () => a.el, new Set(), 280);
    expect(a.players).toEqual([]);
  });

  it("the drop's ripple after a capture of cells moves a tile from its old cell", () => {
    const motion = new ReorderMotion(() => false);
    const b = { getBoundingClientRect: () => ({ left: 400, top: 200, width: 76, height: 93 }) as DOMRect, animate: vi.fn((_frames: Keyframe[]) => ({ cancel: vi.fn() })) };
    motion.captureCells(at({ b: [84, 0] }));
    motion.playImpact(new Map([["b", b as unknown as HTMLElement]]), { itemId: "a", targetId: "b" }, 76, 93, 8, new Set(), at({ b: [0, 0] }));
    const frames = b.animate.mock.calls[0]![0] as Keyframe[];
    expect(frames[0]!.transform).toBe("translate(84px, 0px) scale(1, 1) rotate(0deg)");
  });
});

describe("cell slides (open folder, dock)", () => {
  // A folder grid of 3 columns with 76 × 93 cells and 8 px gaps.
  const folderCell = (i: number) => ({ x: (i % 3) * 84, y: Math.floor(i / 3) * 101 });

  it("offsets only the keys whose index changed, from the old cell to the new", () => {
    //   before: a b c / d        after: b c d / a
    const previous = new Map([["a", 0], ["b", 1], ["c", 2], ["d", 3]]);
    const offsets = indexSlideOffsets(previous, ["b", "c", "d", "a", null], folderCell);
    expect(Object.fromEntries(offsets)).toEqual({
      b: { x: 84, y: 0 },
      c: { x: 84, y: 0 },
      d: { x: -168, y: 101 },
      a: { x: 0, y: -101 },
    });
    // A new key (the dropped lead) and an unchanged one do not slide.
    expect(indexSlideOffsets(new Map([["a", 0]]), ["a", "x"], folderCell).size).toBe(0);
  });

  it.each([
    ["none", { x: 0, y: 0 }],
    ["", { x: 0, y: 0 }],
    ["matrix(1, 0, 0, 1, 12.5, -3)", { x: 12.5, y: -3 }],
    ["matrix3d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 9, 0, 1)", { x: 7, y: 9 }],
  ])("the running translation of %j is %j", (transform, expected) => {
    expect(runningTranslation(transform)).toEqual(expected);
  });

  const element = () => {
    const el = document.createElement("div");
    const starts: string[] = [];
    // The start offset is what is laid out when the transition is switched on.
    el.getBoundingClientRect = () => {
      starts.push(el.style.transform);
      return new DOMRect();
    };
    return { el, starts };
  };

  it("a dock item slides from its old slot plus the slide still running, and the styles go 40 ms after it", () => {
    vi.useFakeTimers();
    try {
      const pitch = (i: number) => ({ x: i * (60 + 14), y: 0 });
      const p = element();
      const q = element();
      const running = new Map<HTMLElement, { x: number; y: number }>([[q.el, { x: -20, y: 0 }]]);
      const slides = new IndexSlides({
        reducedMotion: () => false,
        running: (el) => running.get(el) ?? { x: 0, y: 0 },
        setTimeout: (fn, ms) => setTimeout(fn, ms),
        clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      });
      const byKey = new Map([["p", p.el], ["q", q.el]]);
      slides.update(["p", "q"], (k) => byKey.get(k) ?? null, pitch, 300);
      expect(p.starts).toEqual([]);
      // A placeholder opens before p: both move one slot right.
      slides.update([null, "p", "q"], (k) => byKey.get(k) ?? null, pitch, 300);
      expect(p.starts).toEqual(["translate(-74px, 0px)"]);
      expect(q.starts).toEqual(["translate(-94px, 0px)"]);
      expect(p.el.style.transform).toBe("translate(0px, 0px)");
      expect(p.el.style.transition).toContain("300ms");
      vi.advanceTimersByTime(339);
      expect(p.el.style.transform).not.toBe("");
      vi.advanceTimersByTime(1);
      expect(p.el.style.transform).toBe("");
      expect(p.el.style.transition).toBe("");
    } finally {
      vi.useRealTimers();
    }
  });

  it("under reduced motion nothing slides", () => {
    const p = element();
    const slides = new IndexSlides({ reducedMotion: () => true, running: () => ({ x: 0, y: 0 }), setTimeout: () => 0, clearTimeout: () => {} });
    slides.update(["p"], () => p.el, folderCell, 300);
    slides.update([null, "p"], () => p.el, folderCell, 300);
    expect(p.starts).toEqual([]);
    expect(p.el.style.transform).toBe("");
  });
});

describe("moving tiles raised above the still ones", () => {
  // A real element whose players can be finished by hand.
  const tile = () => {
    const el = document.createElement("div");
    const players: Array<EventTarget & { cancel: () => void; finish: () => void }> = [];
    el.animate = (() => {
      const player = Object.assign(new EventTarget(), {
        cancel: vi.fn(),
        finish: () => player.dispatchEvent(new Event("finish")),
        // Each capture below comes after the slide it cuts short has shown its whole way.
        effect: { getComputedTiming: () => ({ progress: null }) },
      });
      players.push(player);
      return player;
    }) as unknown as HTMLElement["animate"];
    return { el, players };
  };
  const at = (entries: Record<string, [number, number]>) => new Map(Object.entries(entries).map(([k, [x, y]]) => [k, { x, y }]));

  it("a sliding tile is raised until its slide ends or is cut short, and a still one never", () => {
    const motion = new ReorderMotion(() => false, { raiseMoving: true });
    const a = tile();
    const still = tile();
    const els = new Map([
      ["a", a.el],
      ["still", still.el],
    ]);
    motion.captureCells(at({ a: [0, 0], still: [168, 0] }));
    motion.playCellSlides(at({ a: [84, 0], still: [168, 0] }), (key) => els.get(key) ?? null, new Set(), 280);
    expect([a.el.style.zIndex, still.el.style.zIndex]).toEqual([MOVING_TILE_Z_INDEX, ""]);
    a.players[0]!.finish();
    expect(a.el.style.zIndex).toBe("");

    // Cut short by the next change: lowered with the cancel, raised again by the new slide.
    motion.captureCells(at({ a: [84, 0] }));
    motion.playCellSlides(at({ a: [0, 0] }), () => a.el, new Set(), 280);
    motion.captureCells(at({ a: [0, 0] }));
    expect(a.el.style.zIndex).toBe("");
    motion.playCellSlides(at({ a: [84, 0] }), () => a.el, new Set(), 280);
    // The cancelled player's late end does not lower the slide that replaced it.
    a.players[1]!.finish();
    expect(a.el.style.zIndex).toBe(MOVING_TILE_Z_INDEX);
    a.players[2]!.finish();
    expect(a.el.style.zIndex).toBe("");
  });

  it("the drop's ripple raises the tiles it moves; without the option nothing is raised", () => {
    const raised = new ReorderMotion(() => false, { raiseMoving: true });
    const b = tile();
    b.el.getBoundingClientRect = () => ({ left: 400, top: 200, width: 76, height: 93 }) as DOMRect;
    raised.playImpact(new Map([["b", b.el]]), { itemId: "a", targetId: "b" }, 76, 93, 8);
    expect(b.el.style.zIndex).toBe(MOVING_TILE_Z_INDEX);

    const plain = new ReorderMotion(() => false);
    const c = tile();
    plain.captureCells(at({ c: [0, 0] }));
    plain.playCellSlides(at({ c: [84, 0] }), () => c.el, new Set(), 280);
    expect(c.players).toHaveLength(1);
    expect(c.el.style.zIndex).toBe("");
  });
});
