// The launchpad window's view of the settings it draws with, and the page's
// own style variables. Settings are read again on mount, when the window
// regains focus and after a layout reset; the settings window tells the
// page about appearance changes through an event.

import { applyThemeMode, applyWindowStyle, syncAppearance } from "../appearance/appearance";
import { readSetting, readSettings, type SettingValues } from "../stores/settings";

export const LAUNCHPAD_SETTING_KEYS = [
  "iconSize",
  "iconCornerRadius",
  "iconOpacity",
  "windowMode",
  "titleLineCount",
  "dockEnabled",
  "launchpadGridViewMode",
  "launchpadOpenFocusTarget",
  "windowPersistent",
] as const;

export type LaunchpadSettings = Pick<SettingValues, (typeof LAUNCHPAD_SETTING_KEYS)[number]>;

export function readLaunchpadSettings(): Promise<LaunchpadSettings> {
  return readSettings(LAUNCHPAD_SETTING_KEYS);
}

type StyleTarget = Pick<HTMLElement, "style">;

/** The icon picture's corner radius (percent) and opacity (percent) as root variables. */
export function applyIconVariables(
  radius: number,
  opacity: number,
  target: StyleTarget = document.documentElement,
): void {
  target.style.setProperty("--launchpad-icon-corner-radius", `${radius}%`);
  target.style.setProperty("--launchpad-icon-opacity", String(opacity / 100));
}

/**
 * The fields of an appearance notice the page takes over; anything that is
 * not a finite number is left out, so a malformed notice changes nothing.
 */
export function iconValuesOf(payload: unknown): Partial<Pick<LaunchpadSettings, "iconCornerRadius" | "iconOpacity">> {
  if (payload === null || typeof payload !== "object") return {};
  const source = payload as Record<string, unknown>;
  const out: Partial<Pick<LaunchpadSettings, "iconCornerRadius" | "iconOpacity">> = {};
  for (const key of ["iconCornerRadius", "iconOpacity"] as const) {
    const value = source[key];
    if (typeof value === "number" && Number.isFinite(value)) out[key] = value;
  }
  return out;
}

/** Theme, window style and wallpaper applied again from the stored settings. */
export async function reapplyAppearance(): Promise<void> {
  applyThemeMode(await readSetting("themeMode"));
  applyWindowStyle();
  await syncAppearance();
}
