// The picture pipeline of custom backgrounds: a chosen picture becomes a
// stored WebP data URI small enough for the settings file, plus an accent
// colour proposed from its pixels. The original is kept by the back end.

import { invoke } from "../ipc";
import { isValidBackgroundImage } from "../stores/validators";

export const MAX_BACKGROUND_FILE_BYTES = 12 * 1024 * 1024;
export const BACKGROUND_FILE_TYPES = ["image/jpeg", "image/png", "image/webp"] as const;
export const BACKGROUND_FILE_ACCEPT = BACKGROUND_FILE_TYPES.join(",");
const MAX_WIDTH = 1920;
const MAX_HEIGHT = 1200;
const WEBP_QUALITIES = [0.82, 0.72, 0.62];
const ENCODE_ROUNDS = 3;
const SHRINK = 0.8;

export type BackgroundImageErrorCode = "format" | "file-size" | "decode" | "output-size";

export class BackgroundImageError extends Error {
  readonly code: BackgroundImageErrorCode;
  constructor(code: BackgroundImageErrorCode, message?: string) {
    super(message ?? code);
    this.name = "BackgroundImageError";
    this.code = code;
  }
}

export function isBackgroundImageError(err: unknown): err is BackgroundImageError {
  return err instanceof Error && err.name === "BackgroundImageError" && "code" in err;
}

/** Tests the settings window makes before handing a file to the pipeline. */
export function checkBackgroundFile(file: { type: string; size: number }): void {
  if (!(BACKGROUND_FILE_TYPES as readonly string[]).includes(file.type)) throw new BackgroundImageError("format");
  if (file.size > MAX_BACKGROUND_FILE_BYTES) throw new BackgroundImageError("file-size");
}

/** The crop frame's aspect ratio from the launchpad's logical size. */
export function cropAspectRatio(width: number, height: number): number {
  const ratio = width / height;
  if (!Number.isFinite(ratio) || ratio <= 0) return 16 / 9;
  return Math.min(3, Math.max(0.5, ratio));
}

export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_WIDTH / width, MAX_HEIGHT / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** The accent proposed by RGBA pixels, or null when no pixel is colourful enough. */
export function extractAccentColor(pixels: ArrayLike<number>): string | null {
  const buckets = new Map<string, { weight: number; r: number; g: number; b: number }>();
  for (let i = 0; i + 3 < pixels.length; i += 4) {
    const r = pixels[i]!;
    const g = pixels[i + 1]!;
    const b = pixels[i + 2]!;
    if (pixels[i + 3]! < 160) continue;
    const max = Math.max(r, g, b);
    const min = Math.min(r, g, b);
    const saturation = max === 0 ? 0 : (max - min) / max;
    const luminance = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    if (saturation < 0.2 || luminance < 0.1 || luminance > 0.9) continue;
    const weight = saturation * (1 - Math.min(0.8, Math.abs(luminance - 0.5)));
    const key = `${Math.round(r / 32)},${Math.round(g / 32)},${Math.round(b / 32)}`;
    const bucket = buckets.get(key) ?? { weight: 0, r: 0, g: 0, b: 0 };
    bucket.weight += weight;
    bucket.r += r * weight;
    bucket.g += g * weight;
    bucket.b += b * weight;
    buckets.set(key, bucket);
  }
  let best: { weight: number; r: number; g: number; b: number } | null = null;
  for (const bucket of buckets.values()) if (best === null || bucket.weight > best.weight) best = bucket;
  if (best === null || best.weight <= 0) return null;
  let channels = [best.r / best.weight, best.g / best.weight, best.b / best.weight];
  const lightness = (Math.max(...channels) + Math.min(...channels)) / 510;
  const target = Math.min(0.62, Math.max(0.36, lightness));
  if (Math.abs(target - lightness) >= 0.01) {
    const factor = target / Math.max(lightness, 0.01);
    channels = channels.map((c) => Math.min(255, c * factor));
  }
  return `#${channels.map((c) => Math.round(c).toString(16).padStart(2, "0")).join("")}`;
}

type Canvas = HTMLCanvasElement;

function opaqueCanvas(width: number, height: number): { canvas: Canvas; context: CanvasRenderingContext2D } {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d", { alpha: false });
  if (context === null) throw new BackgroundImageError("decode");
  return { canvas, context };
}

function encodeWebp(canvas: Canvas, quality: number): Promise<string> {
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (blob === null) {
          reject(new BackgroundImageError("decode"));
          return;
        }
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result));
        reader.onerror = () => reject(new BackgroundImageError("decode"));
        reader.readAsDataURL(blob);
      },
      "image/webp",
      quality,
    );
  });
}

export interface ProcessedBackground {
  image: string;
  accentColor: string | null;
}

export async function processBackgroundImage(file: Blob): Promise<ProcessedBackground> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new BackgroundImageError("decode");
  }
  try {
    const size = scaledSize(bitmap.width, bitmap.height);
    let { canvas, context } = opaqueCanvas(size.width, size.height);
    context.drawImage(bitmap, 0, 0, size.width, size.height);

    const sample = opaqueCanvas(64, 64);
    sample.context.drawImage(canvas, 0, 0, 64, 64);
    const accentColor = extractAccentColor(sample.context.getImageData(0, 0, 64, 64).data);

    for (let round = 0; round < ENCODE_ROUNDS; round++) {
      for (const quality of WEBP_QUALITIES) {
        const uri = await encodeWebp(canvas, quality);
        if (isValidBackgroundImage(uri)) return { image: uri, accentColor };
      }
      const smaller = opaqueCanvas(
        Math.max(1, Math.round(canvas.width * SHRINK)),
        Math.max(1, Math.round(canvas.height * SHRINK)),
      );
      smaller.context.drawImage(canvas, 0, 0, smaller.canvas.width, smaller.canvas.height);
      ({ canvas, context } = smaller);
    }
    throw new BackgroundImageError("output-size");
  } finally {
    bitmap.close();
  }
}

export function readFileAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("Failed to read file"));
    reader.readAsDataURL(file);
  });
}

export async function saveBackgroundOriginal(file: Blob): Promise<void> {
  await invoke<null>("save_background_original", { dataUri: await readFileAsDataUrl(file) });
}

export async function loadBackgroundOriginal(): Promise<string | null> {
  const answer = await invoke<string | null>("load_background_original");
  return typeof answer === "string" ? answer : null;
}

export async function clearBackgroundOriginal(): Promise<void> {
  await invoke<null>("clear_background_original");
}
