// Widening the launchpad window for the assistant's pane and narrowing it
// back. The steps run on one chain so an open and a close never overlap.

import type { Monitor, PhysicalPosition, PhysicalSize } from "../ipc/window";

export const AI_PANE_WIDTH = 460;

/** What the resize needs of the page's window. */
export interface ResizableWindow {
  innerSize(): Promise<PhysicalSize>;
  outerSize(): Promise<PhysicalSize>;
  outerPosition(): Promise<PhysicalPosition>;
  currentMonitor(): Promise<Monitor | null>;
  scaleFactor(): Promise<number>;
  setSize(width: number, height: number, unit?: "logical" | "physical"): Promise<void>;
  setPosition(x: number, y: number, unit?: "logical" | "physical"): Promise<void>;
}

export interface WidenedWindow {
  /** The launchpad part's width in page pixels, kept while the pane is open. */
  mainWidth: number;
  restoreSize: PhysicalSize;
  restorePosition: PhysicalPosition;
}

/**
 * The launchpad part's width beside the open pane: as wide as before the window grew, and
 * never wider than what the pane leaves of the page, for a window that could not grow (or a
 * page whose view keeps its size), so that the toolbar and the grid lay out beside the pane.
 */
export function contentColumnWidth(mainWidth: number): string {
  return `min(${mainWidth}px, calc(100vw - ${AI_PANE_WIDTH}px))`;
}

/**
 * Where the assistant toolbar sits in the launchpad part: centred and at most 42 rem wide
 * where there is room, else from 20 px inside the left edge to 12 px before the window
 * buttons, so that it never runs under them however narrow the part is.
 */
export function assistantToolbarPlace(windowButtonsWidth: number): { left: string; right: string } {
  const centred = "calc((100% - 42rem) / 2)";
  return { left: `max(1.25rem, ${centred})`, right: `max(${Math.ceil(windowButtonsWidth) + 32}px, ${centred})` };
}

/** The window's new left edge: moved left only as far as the pane needs to fit in the work area. */
export function widenedLeft(left: number, outerWidth: number, extra: number, monitor: Monitor | null): number {
  if (monitor === null) return left;
  const areaLeft = monitor.workArea.position.x;
  const areaRight = areaLeft + monitor.workArea.size.width;
  if (left + outerWidth + extra <= areaRight) return left;
  return Math.max(areaLeft, areaRight - outerWidth - extra);
}

/** Two animation frames, or 50 ms when frames do not come (a hidden window). */
function twoFrames(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 50);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    if (typeof requestAnimationFrame !== "function") return;
    requestAnimationFrame(() => requestAnimationFrame(done));
  });
}

/** Widens the window by the pane; fails when the system kept it narrower than asked. */
export async function widenForPane(win: ResizableWindow, surfaceWidth: number | null): Promise<WidenedWindow> {
  const [inner, outer, position, monitor] = await Promise.all([
    win.innerSize(),
    win.outerSize(),
    win.outerPosition(),
    win.currentMonitor(),
  ]);
  const scale = monitor?.scaleFactor ?? (await win.scaleFactor());
  const extra = Math.round(AI_PANE_WIDTH * scale);
  const mainWidth = surfaceWidth !== null && surfaceWidth > 0 ? surfaceWidth : inner.width / scale;
  const left = widenedLeft(position.x, outer.width, extra, monitor);
  const requested = inner.width + extra;
  await win.setSize(requested, inner.height, "physical");
  await win.setPosition(left, position.y, "physical");
  await twoFrames();
  // Some systems move the window back while it grows; the second call puts it where asked.
  await win.setPosition(left, position.y, "physical");
  const after = await win.innerSize();
  if (after.width < requested - 2) {
    throw new Error(`AI organize window resize was clamped at ${after.width}px instead of ${requested}px`);
  }
  return { mainWidth, restoreSize: inner, restorePosition: position };
}

export async function restoreFromPane(win: ResizableWindow, widened: WidenedWindow): Promise<void> {
  await win.setSize(widened.restoreSize.width, widened.restoreSize.height, "physical");
  await win.setPosition(widened.restorePosition.x, widened.restorePosition.y, "physical");
}
