// @vitest-environment node
import { describe, expect, it } from "vitest";
import { placeGhost } from "./ghostPlacement";

interface FakeAnimation {
  playState: AnimationPlayState;
  keyframes: Keyframe[];
  options: KeyframeAnimationOptions;
  effect: { setKeyframes(frames: Keyframe[]): void };
}

function fakeElement() {
  const started: FakeAnimation[] = [];
  const el = {
    style: { transform: "translate3d(1px, 2px, 0)" },
    animate(keyframes: Keyframe[], options: KeyframeAnimationOptions) {
      const animation: FakeAnimation = {
        playState: "running",
        keyframes,
        options,
        effect: { setKeyframes: (frames) => (animation.keyframes = frames) },
      };
      started.push(animation);
      return animation as unknown as Animation;
    },
  };
  return { el, started };
}

const at = (x: number) => `translate3d(${x}px, 0px, 0) rotate(0.00deg) scale(1.0000, 1.0000)`;

describe("placeGhost", () => {
  it("holds the ghost's place in one running animation and never writes its style while it runs", () => {
    const { el, started } = fakeElement();
    for (const x of [10, 20, 30]) placeGhost(el, at(x));
    expect(started).toHaveLength(1);
    expect(started[0]!.keyframes).toEqual([{ transform: at(30) }, { transform: at(30) }]);
    expect(started[0]!.options.fill).toBe("both");
    expect(el.style.transform).toBe("translate3d(1px, 2px, 0)");
  });

  it("starts a new animation once the held one no longer runs", () => {
    const { el, started } = fakeElement();
    placeGhost(el, at(10));
    started[0]!.playState = "idle";
    placeGhost(el, at(20));
    expect(started).toHaveLength(2);
    expect(started[1]!.keyframes[0]).toEqual({ transform: at(20) });
  });

  it("writes the style where the element cannot animate", () => {
    const el = { style: { transform: "" } };
    placeGhost(el, at(40));
    expect(el.style.transform).toBe(at(40));
  });
});
