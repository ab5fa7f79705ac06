// The icon palette and the drawing of icon images: text icons, colour
// backdrops, cropped output and colour sampling. Every function draws on a
// 2D canvas and answers PNG data URIs.
//
// This module imports nothing at run time, so that its drawing can be
// checked in a real browser on its own.

export type PaletteId = "none" | "ocean" | "cyan" | "emerald" | "lime" | "amber" | "coral" | "pink" | "plum" | "graphite";

export interface PaletteEntry {
  id: PaletteId;
  /** null: transparent. */
  fill: string | null;
  text: string;
  /** The name shown, in its source language. */
  name: string;
}

export const ICON_PALETTE: readonly PaletteEntry[] = [
  { id: "none", fill: null, text: "#334155", name: "无色" },
  { id: "ocean", fill: "#2563EB", text: "#F8FAFC", name: "海蓝" },
  { id: "cyan", fill: "#0E7490", text: "#ECFEFF", name: "湖青" },
  { id: "emerald", fill: "#059669", text: "#F8FAFC", name: "翠绿" },
  { id: "lime", fill: "#4D7C0F", text: "#F7FEE7", name: "青柠" },
  { id: "amber", fill: "#D97706", text: "#FFFBEB", name: "琥珀" },
  { id: "coral", fill: "#DC4C64", text: "#FFF1F2", name: "珊瑚" },
  { id: "pink", fill: "#BE185D", text: "#FDF2F8", name: "莓红" },
  { id: "plum", fill: "#7C3AED", text: "#FAF5FF", name: "梅紫" },
  { id: "graphite", fill: "#475569", text: "#F8FAFC", name: "石墨" },
];

export const TEXT_ICON_SIDE = 256;
export const FINAL_ICON_SIDE = 512;
export const DEFAULT_CORNER_RATIO = 0.22;
export const MAX_ICON_TEXT_LENGTH = 6;

export function isPaletteId(value: unknown): value is PaletteId {
  return ICON_PALETTE.some((entry) => entry.id === value);
}

/** Ids outside the palette count as none. */
export function paletteEntry(id: string | null | undefined): PaletteEntry {
  return ICON_PALETTE.find((entry) => entry.id === id) ?? ICON_PALETTE[0]!;
}

/** One of the nine colours, uniformly; `random` answers in [0, 1). */
export function randomPaletteColor(random: () => number = Math.random): PaletteId {
  const colours = ICON_PALETTE.slice(1);
  const index = Math.min(colours.length - 1, Math.floor(random() * colours.length));
  return colours[index]!.id;
}

/** The trimmed text cut to its first six code points. */
export function iconTextOf(text: string | null | undefined): string {
  return Array.from((text ?? "").trim()).slice(0, MAX_ICON_TEXT_LENGTH).join("");
}

export interface CornerRadii {
  nw: number;
  ne: number;
  se: number;
  sw: number;
}

export function uniformRadii(radius: number): CornerRadii {
  return { nw: radius, ne: radius, se: radius, sw: radius };
}

export function scaleRadii(radii: CornerRadii, factor: number): CornerRadii {
  return { nw: radii.nw * factor, ne: radii.ne * factor, se: radii.se * factor, sw: radii.sw * factor };
}

/**
 * Radii recorded in pixels of a cropped image of side `cropSide`, for the same
 * image drawn at `side`; without a crop, the default corner of the backdrop.
 */
export function radiiAtSide(recorded: CornerRadii | undefined, cropSide: number, side: number): CornerRadii | undefined {
  if (recorded === undefined || !(cropSide > 0)) return undefined;
  return scaleRadii(recorded, side / cropSide);
}

const clampRadius = (radius: number, side: number) => Math.min(side / 2, Math.max(0, Number.isFinite(radius) ? radius : 0));

/** Outlines a rounded square; each corner is a quadratic curve whose control point is the corner itself. */
export function traceRoundedSquare(ctx: CanvasRenderingContext2D, side: number, radii: CornerRadii): void {
  const nw = clampRadius(radii.nw, side);
  const ne = clampRadius(radii.ne, side);
  const se = clampRadius(radii.se, side);
  const sw = clampRadius(radii.sw, side);
  ctx.beginPath();
  ctx.moveTo(nw, 0);
  ctx.lineTo(side - ne, 0);
  ctx.quadraticCurveTo(side, 0, side, ne);
  ctx.lineTo(side, side - se);
  ctx.quadraticCurveTo(side, side, side - se, side);
  ctx.lineTo(sw, side);
  ctx.quadraticCurveTo(0, side, 0, side - sw);
  ctx.lineTo(0, nw);
  ctx.quadraticCurveTo(0, 0, nw, 0);
  ctx.closePath();
}

function squareCanvas(side: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } | null {
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = side;
  canvas.height = side;
  let ctx: CanvasRenderingContext2D | null = null;
  try {
    ctx = canvas.getContext("2d");
  } catch {
    ctx = null;
  }
  return ctx === null ? null : { canvas, ctx };
}

const textFont = (size: number) => `700 ${size}px "Segoe UI", sans-serif`;

/** The font size of a text icon: 0.54 of the side for one character, else 0.41, shrunk to fit 0.78 of the side. */
export function fitTextIconFont(text: string, side: number, measure: (font: string) => number): number {
  const initial = Math.round(side * (Array.from(text).length === 1 ? 0.54 : 0.41));
  const limit = side * 0.78;
  const width = measure(textFont(initial));
  if (width <= limit) return initial;
  let size = Math.max(1, Math.floor((initial * limit) / width));
  while (size > 1 && measure(textFont(size)) > limit) size -= 1;
  while (size + 1 < initial && measure(textFont(size + 1)) <= limit) size += 1;
  return size;
}

/** "" when there is nothing to draw (no text on no colour) or no drawing surface. */
export function renderTextIcon(text: string, colorId: string, side: number = TEXT_ICON_SIDE): string {
  const iconText = iconTextOf(text);
  const entry = paletteEntry(colorId);
  if (iconText === "" && entry.fill === null) return "";
  const surface = squareCanvas(side);
  if (surface === null) return "";
  const { canvas, ctx } = surface;
  if (entry.fill !== null) {
    traceRoundedSquare(ctx, side, uniformRadii(Math.round(side * DEFAULT_CORNER_RATIO)));
    ctx.fillStyle = entry.fill;
    ctx.fill();
  }
  if (iconText !== "") {
    const size = fitTextIconFont(iconText, side, (font) => {
      ctx.font = font;
      return ctx.measureText(iconText).width;
    });
    ctx.font = textFont(size);
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    const x = side / 2;
    const y = side / 2 + side * 0.025;
    if (entry.fill === null) {
      // Readable on any wallpaper: a light outline under the dark letters.
      ctx.lineJoin = "round";
      ctx.lineWidth = Math.max(8, Math.round(side * 0.055));
      ctx.strokeStyle = "#F8FAFC";
      ctx.strokeText(iconText, x, y);
    }
    ctx.fillStyle = entry.text;
    ctx.fillText(iconText, x, y);
  }
  return canvas.toDataURL("image/png");
}

function loadImage(source: string, failure: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(failure));
    image.src = source;
  });
}

/** The image fitted whole and centred on a rounded square of the colour. */
export async function compositeIconOnColor(
  image: string,
  fill: string,
  side: number = TEXT_ICON_SIDE,
  radii?: CornerRadii,
): Promise<string> {
  const picture = await loadImage(image, "Failed to load icon preview");
  const surface = squareCanvas(side);
  if (surface === null) throw new Error("Unable to create the icon output canvas");
  const { canvas, ctx } = surface;
  traceRoundedSquare(ctx, side, radii ?? uniformRadii(Math.round(side * DEFAULT_CORNER_RATIO)));
  ctx.fillStyle = fill;
  ctx.fill();
  const width = picture.naturalWidth || picture.width;
  const height = picture.naturalHeight || picture.height;
  if (width > 0 && height > 0) {
    const scale = Math.min(side / width, side / height);
    const w = width * scale;
    const h = height * scale;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(picture, (side - w) / 2, (side - h) / 2, w, h);
  }
  return canvas.toDataURL("image/png");
}

/** The image unchanged for "none" or an id outside the palette. */
export function compositeIconOnPaletteColor(image: string, colorId: string, side: number = TEXT_ICON_SIDE, radii?: CornerRadii): Promise<string> {
  const entry = ICON_PALETTE.find((e) => e.id === colorId);
  if (entry === undefined || entry.fill === null) return Promise.resolve(image);
  return compositeIconOnColor(image, entry.fill, side, radii);
}

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Where the picture sits in the crop view, as the editor holds it. */
export interface CropView {
  mediaOffset: Point;
  rotation: number;
  zoom: number;
  displayed: Size;
  natural: Size;
}

export interface CropRender extends CropView {
  source: string;
  outputSize: number;
  frameSize: number;
  frameOffset: Point;
  /** In pixels of the output. */
  radii: CornerRadii;
}

export const normalizeRotation = (rotation: number) => ((rotation % 360) + 360) % 360;

export async function renderCroppedIcon(params: CropRender): Promise<string> {
  const picture = await loadImage(params.source, "Failed to load the icon for cropping");
  const out = params.outputSize;
  const surface = squareCanvas(out);
  if (surface === null) throw new Error("Unable to create the icon output canvas");
  const { canvas, ctx } = surface;
  traceRoundedSquare(ctx, out, params.radii);
  ctx.clip();
  const natural = params.natural;
  ctx.translate(out / 2, out / 2);
  ctx.scale(out / params.frameSize, out / params.frameSize);
  ctx.translate(params.mediaOffset.x - params.frameOffset.x, params.mediaOffset.y - params.frameOffset.y);
  ctx.rotate((normalizeRotation(params.rotation) * Math.PI) / 180);
  ctx.scale((params.zoom * params.displayed.width) / natural.width, (params.zoom * params.displayed.height) / natural.height);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(picture, -natural.width / 2, -natural.height / 2, natural.width, natural.height);
  return canvas.toDataURL("image/png");
}

/**
 * The picture's own pixel under a point of the view (relative to the view's
 * centre), or null outside the picture.
 */
export function cropSamplePoint(point: Point, view: CropView): Point | null {
  const x = point.x - view.mediaOffset.x;
  const y = point.y - view.mediaOffset.y;
  const angle = (-normalizeRotation(view.rotation) * Math.PI) / 180;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const rx = x * cos - y * sin;
  const ry = x * sin + y * cos;
  const px = rx / ((view.zoom * view.displayed.width) / view.natural.width) + view.natural.width / 2;
  const py = ry / ((view.zoom * view.displayed.height) / view.natural.height) + view.natural.height / 2;
  if (!(px >= 0 && py >= 0 && px < view.natural.width && py < view.natural.height)) return null;
  return { x: px, y: py };
}

/** "#RRGGBB", or null for a pixel that is all but transparent (alpha below 16). */
export function pixelColor(r: number, g: number, b: number, a: number): string | null {
  if (a < 16) return null;
  const hex = (v: number) => v.toString(16).toUpperCase().padStart(2, "0");
  return `#${hex(r)}${hex(g)}${hex(b)}`;
}

export async function sampleCropColor(point: Point, view: CropView, source: string): Promise<string | null> {
  const at = cropSamplePoint(point, view);
  if (at === null) return null;
  const picture = await loadImage(source, "Failed to load the icon for cropping");
  const surface = squareCanvas(1);
  if (surface === null) throw new Error("Unable to create the color sampling canvas");
  const { ctx } = surface;
  ctx.drawImage(picture, -Math.floor(at.x), -Math.floor(at.y));
  const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
  return pixelColor(r!, g!, b!, a!);
}
