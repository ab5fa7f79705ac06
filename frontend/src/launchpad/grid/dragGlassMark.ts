// While a paged drag runs in a web view that draws in software, the launchpad's glass keeps its
// tint but drops its blur (index.css, `[data-drag-glass]`): every frame of the drag would blur
// each pane's backdrop afresh under the moving ghost, the largest part of the display
// compositor's work, which took the drag about 0.05 of its frame rate on two cores. With a GPU
// nothing is marked. The mark goes on each pane, not on a common ancestor, for the reason given
// in scrollingMark.ts: a rule keyed on an ancestor makes the browser look through all of it.

export const DRAG_GLASS_ATTRIBUTE = "data-drag-glass";

/** Every blurring class the launchpad uses. */
export const GLASS_SELECTOR = ".backdrop-blur-sm, .backdrop-blur-md, .backdrop-blur-xl, .backdrop-blur-2xl, .backdrop-blur-\\[2px\\]";

/** Marks the glass under `root` while `drawsInSoftware`; the returned function unmarks it. */
export function markGlassWhileDragging(root: ParentNode, drawsInSoftware: boolean): () => void {
  if (!drawsInSoftware) return () => {};
  const marked = [...root.querySelectorAll(GLASS_SELECTOR)];
  for (const el of marked) el.setAttribute(DRAG_GLASS_ATTRIBUTE, "");
  return () => {
    for (const el of marked) el.removeAttribute(DRAG_GLASS_ATTRIBUTE);
  };
}
