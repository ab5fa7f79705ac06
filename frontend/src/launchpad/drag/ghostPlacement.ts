// Where a drag ghost stands. Its place is held by a running transform animation of its own
// rather than written to its style each frame: a new style transform makes the page work out
// its compositing layers again, a pass over everything it paints (5-10 ms a frame with a few
// hundred tiles in software drawing), while new keyframes for a running transform animation
// only move that one layer.

interface Placeable {
  style: { transform: string };
  animate?: (keyframes: Keyframe[], options: KeyframeAnimationOptions) => Animation;
}

const held = new WeakMap<Placeable, Animation>();

/** Shows `el` at `transform` from this frame on. */
export function placeGhost(el: Placeable, transform: string): void {
  if (typeof el.animate !== "function") {
    el.style.transform = transform;
    return;
  }
  const frames: Keyframe[] = [{ transform }, { transform }];
  const animation = held.get(el);
  const effect = animation?.effect as KeyframeEffect | null | undefined;
  if (animation?.playState === "running" && typeof effect?.setKeyframes === "function") {
    effect.setKeyframes(frames);
    return;
  }
  // Long enough to outlast any drag; the ghost's element goes when the drag ends.
  held.set(el, el.animate(frames, { duration: 1e9, fill: "both" }));
}
