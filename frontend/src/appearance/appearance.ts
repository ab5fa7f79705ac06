// Turns the appearance settings into classes and style variables on the
// document root, which the style sheet and every component read.

import { THEME_MODE_SYNC_EVENT } from "../ipc/events";
import { cssUrl } from "../lib/cssUrl";
import { readSetting, readSettings } from "../stores/settings";
import { isValidBackgroundImage, normalizeAccentColor } from "../stores/validators";

export type ThemeMode = "system" | "dark" | "light";
export type Tone = "white" | "black";

export const DEFAULT_ACCENT_COLOR = "#087eb0";
export const ACCENT_PRESETS = ["#2563eb", "#0f766e", "#4f46e5", "#a21caf", "#be123c", "#c2410c"] as const;
export const DEFAULT_OVERLAY = 11;
export const DEFAULT_BLUR = 21;
export const MAX_BLUR_PX = 40;

export interface BuiltinWallpaper {
  id: string;
  name: string;
  image: string;
}

export const BUILTIN_WALLPAPERS: readonly BuiltinWallpaper[] = [
  { id: "sunny-clouds", name: "晴空云海", image: "/wallpapers/cloud.png" },
  { id: "starry-sky", name: "星夜营地", image: "/wallpapers/starry-sky.png" },
  { id: "cartoon-apple", name: "青苹果星球", image: "/wallpapers/Cartoon-Apple.jpg" },
  { id: "anime-girl", name: "二次元少女", image: "/wallpapers/Two-dimensional.jpg" },
  { id: "grassland-tree", name: "草原暮色", image: "/wallpapers/Grassland-trees.jpg" },
  { id: "ocean-highway", name: "海滨列车", image: "/wallpapers/Ocean-Highway.jpg" },
];

export function builtinSource(id: string): string {
  return `builtin:${id}`;
}

export interface Appearance {
  accentColor: string;
  backgroundImage: string;
  backgroundOverlay: number;
  backgroundBlur: number;
  labelTone: Tone;
  selectedForegroundTone: Tone;
}

// The outline is drawn under each glyph (a stroke painted before the fill): a thin rim of the
// shadow's colour that keeps a label readable where the wallpaper behind it has the label's own
// colour (white clouds behind white labels, as on the default wallpaper). A wider blurred
// shadow would do it too, but the labels clip to their line boxes and would cut it off.
export const LABEL_TONES: Readonly<Record<Tone, { color: string; shadow: string; outline: string }>> = {
  white: {
    color: "#ffffff",
    shadow: "0 1px 2px rgba(0, 0, 0, 0.75), 0 0 3px rgba(0, 0, 0, 0.45)",
    outline: "rgba(0, 0, 0, 0.35)",
  },
  black: {
    color: "#111827",
    shadow: "0 1px 2px rgba(255, 255, 255, 0.45), 0 0 3px rgba(255, 255, 255, 0.25)",
    outline: "rgba(255, 255, 255, 0.45)",
  },
};

const TONE_COLOURS: Readonly<Record<Tone, string>> = { white: "#ffffff", black: "#111827" };

export function normalizeOverlay(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_OVERLAY;
  return Math.min(90, Math.max(0, Math.round(value)));
}

export function normalizeBlur(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_BLUR;
  return Math.min(100, Math.max(0, Math.round(value)));
}

export function blurRadiusPx(blur: unknown): number {
  return Math.round((normalizeBlur(blur) / 100) * MAX_BLUR_PX * 10) / 10;
}

/**
 * Where the page can load a stored picture from. Built-in wallpapers are
 * stored as root paths, but each window's assets live under its own prefix,
 * so they are resolved against the document instead of the server root.
 */
export function backgroundImageUrl(image: string, base: string = document.baseURI): string {
  if (image.startsWith("/") && !image.startsWith("//")) return new URL(image.slice(1), base).href;
  return image;
}

function toneOf(value: unknown): Tone {
  return value === "black" ? "black" : "white";
}

// ---- Theme ----

type RootLike = Pick<HTMLElement, "classList" | "style" | "dataset">;

function root(): RootLike {
  return document.documentElement;
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
}

export function applyThemeMode(mode: unknown, target: RootLike = root()): void {
  const dark = mode === "dark" ? true : mode === "light" ? false : systemPrefersDark();
  target.classList.toggle("dark", dark);
}

let themeFollowerInstalled = false;

/** Applies the stored mode and, for the page's life, follows the system while the mode is "system". */
export async function initTheme(): Promise<void> {
  if (!themeFollowerInstalled && typeof window.matchMedia === "function") {
    themeFollowerInstalled = true;
    window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
      readSetting("themeMode").then(
        (mode) => {
          if (mode !== "system") return;
          applyThemeMode(mode);
          window.dispatchEvent(new CustomEvent(THEME_MODE_SYNC_EVENT, { detail: { mode: "system" } }));
        },
        (err: unknown) => console.error("Failed to sync theme mode:", err),
      );
    });
  }
  applyThemeMode(await readSetting("themeMode"));
}

export function applyWindowStyle(target: RootLike = root()): void {
  target.classList.remove("window-style-native-acrylic", "window-style-native-mica");
}

export async function initWindowStyle(): Promise<void> {
  // The stored value is read so an old native style is migrated, but the page
  // always draws the default style.
  await readSetting("windowStyle");
  applyWindowStyle();
}

// ---- Accent ----

function srgbToLinear(channel: number): number {
  const c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** OKLCh of an sRGB colour "#rrggbb" (hue in degrees, 0 to 360). */
export function hexToOklch(hex: string): { l: number; c: number; h: number } | null {
  const normalized = normalizeAccentColor(hex);
  if (normalized === null) return null;
  const r = srgbToLinear(parseInt(normalized.slice(1, 3), 16));
  const g = srgbToLinear(parseInt(normalized.slice(3, 5), 16));
  const b = srgbToLinear(parseInt(normalized.slice(5, 7), 16));
  const l = Math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const m = Math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const s = Math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const L = 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s;
  const A = 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s;
  const B = 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s;
  let h = (Math.atan2(B, A) * 180) / Math.PI;
  if (h < 0) h += 360;
  if (h >= 360) h -= 360;
  return { l: L, c: Math.sqrt(A * A + B * B), h };
}

function oklch(l: number, c: number, h: number): string {
  return `oklch(${l.toFixed(3)} ${c.toFixed(3)} ${h.toFixed(1)})`;
}

export function selectedForegroundColours(accent: string): { light: string; dark: string } | null {
  const lch = hexToOklch(accent);
  if (lch === null) return null;
  return {
    light: oklch(0.42, Math.min(lch.c, 0.16), lch.h),
    dark: oklch(0.82, Math.min(lch.c * 0.72, 0.12), lch.h),
  };
}

const ACCENT_VARIABLES = [
  "--appearance-accent",
  "--primary",
  "--ring",
  "--sidebar-primary",
  "--primary-foreground",
  "--sidebar-primary-foreground",
  "--accent-selected-foreground-light",
  "--accent-selected-foreground-dark",
];

export function applyAppearance(appearance: Appearance, target: RootLike = root()): void {
  const style = target.style;
  const accent = normalizeAccentColor(appearance.accentColor);
  if (accent === null) {
    for (const name of ACCENT_VARIABLES) style.removeProperty(name);
  } else {
    for (const name of ["--appearance-accent", "--primary", "--ring", "--sidebar-primary"]) style.setProperty(name, accent);
    const foreground = TONE_COLOURS[toneOf(appearance.selectedForegroundTone)];
    style.setProperty("--primary-foreground", foreground);
    style.setProperty("--sidebar-primary-foreground", foreground);
    const selected = selectedForegroundColours(accent);
    if (selected !== null) {
      style.setProperty("--accent-selected-foreground-light", selected.light);
      style.setProperty("--accent-selected-foreground-dark", selected.dark);
    }
  }

  const label = LABEL_TONES[toneOf(appearance.labelTone)];
  style.setProperty("--launchpad-label-color", label.color);
  style.setProperty("--launchpad-label-text-shadow", label.shadow);
  style.setProperty("--launchpad-label-outline", label.outline);

  if (isValidBackgroundImage(appearance.backgroundImage)) {
    style.setProperty("--launchpad-background-image", cssUrl(backgroundImageUrl(appearance.backgroundImage)));
    style.setProperty("--launchpad-background-overlay", String(normalizeOverlay(appearance.backgroundOverlay) / 100));
    style.setProperty("--launchpad-background-blur", `${blurRadiusPx(appearance.backgroundBlur)}px`);
    target.dataset.launchpadBackground = "custom";
  } else {
    style.removeProperty("--launchpad-background-image");
    style.removeProperty("--launchpad-background-overlay");
    style.removeProperty("--launchpad-background-blur");
    delete target.dataset.launchpadBackground;
  }
}

export async function readAppearance(): Promise<Appearance> {
  const s = await readSettings([
    "themeAccentColor",
    "launchpadBackgroundImage",
    "launchpadBackgroundOverlay",
    "launchpadBackgroundBlur",
    "launchpadLabelTone",
    "selectedForegroundTone",
  ]);
  return {
    accentColor: s.themeAccentColor,
    backgroundImage: s.launchpadBackgroundImage,
    backgroundOverlay: s.launchpadBackgroundOverlay,
    backgroundBlur: s.launchpadBackgroundBlur,
    labelTone: s.launchpadLabelTone,
    selectedForegroundTone: s.selectedForegroundTone,
  };
}

export async function syncAppearance(): Promise<Appearance> {
  const appearance = await readAppearance();
  applyAppearance(appearance);
  return appearance;
}
