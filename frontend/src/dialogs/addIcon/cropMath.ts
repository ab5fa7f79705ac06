// The geometry of the crop editor: zoom steps, pan and frame limits, the
// frame's resize and radius handles, and the output size of a crop.

import type { CornerRadii, Point, Size } from "./iconImages";

export const MAX_CROP_OUTPUT = 4096;
export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 3;
export const MIN_FRAME = 10;
export const KEY_STEP = 2;
export const KEY_STEP_LARGE = 10;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const round4 = (value: number) => Math.round(value * 10_000) / 10_000;

export type ZoomDirection = "in" | "out";

/** One wheel step never crosses 1 on its way back towards it. */
export function wheelZoom(zoom: number, direction: ZoomDirection): number {
  let next: number;
  if (zoom > 1) next = direction === "in" ? zoom * 1.2 : Math.max(1, zoom / 1.2);
  else if (zoom < 1) next = direction === "out" ? zoom * 0.85 : Math.min(1, zoom / 0.85);
  else next = direction === "in" ? 1.2 : 0.85;
  return round4(clamp(next, MIN_ZOOM, MAX_ZOOM));
}

/** The button steps: ±0.1 within the zoom range. */
export function stepZoom(zoom: number, delta: number): number {
  return round4(clamp(zoom + delta, MIN_ZOOM, MAX_ZOOM));
}

/** The side of the finished crop, keeping the picture's own resolution. */
export function cropOutputSize(displayed: Size, natural: Size, frameSide: number, zoom: number): number {
  const scale = Math.min(displayed.width / natural.width, displayed.height / natural.height);
  const side = Math.round(frameSide / (scale * zoom));
  return Number.isFinite(side) ? clamp(side, 1, MAX_CROP_OUTPUT) : 1;
}

function settle(diff: number): number {
  const whole = Math.round(diff);
  return Math.abs(diff - whole) < 0.000001 ? whole : diff;
}

/** Keeps the rotated, zoomed picture covering the view where it can. */
export function clampMediaOffset(offset: Point, view: number, displayed: Size, rotation: number, zoom: number): Point {
  const quarter = Math.round(((((rotation % 360) + 360) % 360) / 90)) % 2 === 1;
  const width = (quarter ? displayed.height : displayed.width) * zoom;
  const height = (quarter ? displayed.width : displayed.height) * zoom;
  const limitX = Math.abs(settle(width - view)) / 2;
  const limitY = Math.abs(settle(height - view)) / 2;
  return { x: clamp(offset.x, -limitX, limitX), y: clamp(offset.y, -limitY, limitY) };
}

export function clampFrameOffset(offset: Point, view: number, frame: number): Point {
  const limit = Math.max(0, (view - frame) / 2);
  return { x: clamp(offset.x, -limit, limit), y: clamp(offset.y, -limit, limit) };
}

export type ResizeHandle = "n" | "s" | "e" | "w" | "ne" | "nw" | "se" | "sw";
export const RESIZE_HANDLES: readonly ResizeHandle[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];
export type Corner = keyof CornerRadii;
export const CORNERS: readonly Corner[] = ["nw", "ne", "se", "sw"];

/** The frame stays a square around its centre and changes by twice the movement. */
export function resizeFrame(handle: ResizeHandle, startSize: number, dx: number, dy: number, view: number): number {
  let movement: number;
  if (handle === "n") movement = -dy;
  else if (handle === "s") movement = dy;
  else if (handle === "w" || handle === "nw" || handle === "sw") movement = -dx;
  else movement = dx;
  return clamp(startSize + 2 * movement, MIN_FRAME, Math.max(MIN_FRAME, view));
}

/** The arrow keys of a focused resize handle, as a movement. */
export function keyMovement(key: string, shift: boolean): Point | null {
  const step = shift ? KEY_STEP_LARGE : KEY_STEP;
  switch (key) {
    case "ArrowLeft":
      return { x: -step, y: 0 };
    case "ArrowRight":
      return { x: step, y: 0 };
    case "ArrowUp":
      return { x: 0, y: -step };
    case "ArrowDown":
      return { x: 0, y: step };
    default:
      return null;
  }
}

/** The mean of the movements that point into the picture from the corner. */
export function radiusDelta(corner: Corner, dx: number, dy: number): number {
  switch (corner) {
    case "nw":
      return (dx + dy) / 2;
    case "ne":
      return (-dx + dy) / 2;
    case "se":
      return (-dx - dy) / 2;
    case "sw":
      return (dx - dy) / 2;
  }
}

/** Up and right grow a radius, down and left shrink it. */
export function radiusKeyDelta(key: string, shift: boolean): number | null {
  const step = shift ? KEY_STEP_LARGE : KEY_STEP;
  if (key === "ArrowUp" || key === "ArrowRight") return step;
  if (key === "ArrowDown" || key === "ArrowLeft") return -step;
  return null;
}

export function setRadius(radii: CornerRadii, corner: Corner, value: number, frame: number, linked: boolean): CornerRadii {
  const next = clamp(value, 0, frame / 2);
  return linked ? { nw: next, ne: next, se: next, sw: next } : { ...radii, [corner]: next };
}

export function clampRadii(radii: CornerRadii, frame: number): CornerRadii {
  const limit = frame / 2;
  return {
    nw: clamp(radii.nw, 0, limit),
    ne: clamp(radii.ne, 0, limit),
    se: clamp(radii.se, 0, limit),
    sw: clamp(radii.sw, 0, limit),
  };
}

/** How far inside its corner a radius handle sits. */
export function radiusHandleInset(radius: number, frame: number): number {
  return Math.min(Math.max(18, radius + 18), Math.max(5, frame / 2 - 6));
}

/** Landscape pictures (and pictures that failed to load) fill the view's height. */
export function objectFitFor(natural: Size | null): "horizontal-cover" | "vertical-cover" {
  if (natural === null || natural.width >= natural.height) return "horizontal-cover";
  return "vertical-cover";
}
