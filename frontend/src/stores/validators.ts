// Validity rules of stored appearance values, shared by the settings store and
// the appearance code so both accept exactly the same values.

export const BUILTIN_WALLPAPER_IMAGES: readonly string[] = [
  "/wallpapers/cloud.png",
  "/wallpapers/starry-sky.png",
  "/wallpapers/Cartoon-Apple.jpg",
  "/wallpapers/Two-dimensional.jpg",
  "/wallpapers/Grassland-trees.jpg",
  "/wallpapers/Ocean-Highway.jpg",
];

export const MAX_BACKGROUND_DATA_URI_LENGTH = 1_600_000;

const DATA_URI_PREFIX = /^data:image\/(jpeg|png|webp);base64,/i;
const HEX_COLOUR = /^#[0-9a-f]{6}$/;

/** The accent in its normalised form, or null when it is not "#" and six hex digits. */
export function normalizeAccentColor(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const normalized = value.trim().toLowerCase();
  return HEX_COLOUR.test(normalized) ? normalized : null;
}

export function isValidAccentSetting(value: unknown): boolean {
  if (typeof value !== "string") return false;
  return value === "" || normalizeAccentColor(value) !== null;
}

/** A wallpaper that can be shown: a built-in picture or a small enough data URI. */
export function isValidBackgroundImage(value: unknown): value is string {
  if (typeof value !== "string") return false;
  if (BUILTIN_WALLPAPER_IMAGES.includes(value)) return true;
  return value.length <= MAX_BACKGROUND_DATA_URI_LENGTH && DATA_URI_PREFIX.test(value);
}

export function isValidBackgroundSetting(value: unknown): boolean {
  return value === "" || isValidBackgroundImage(value);
}

export function isFiniteInRange(value: unknown, min: number, max: number): value is number {
  return typeof value === "number" && Number.isFinite(value) && value >= min && value <= max;
}
