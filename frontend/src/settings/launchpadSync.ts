// Notifications from the settings window to the launchpad window.

import { LAUNCHPAD_LAYOUT_RESET_EVENT, MAIN_WINDOW_APPEARANCE_SYNC_EVENT } from "../ipc/events";
import { getWindowByLabel, MAIN_WINDOW_LABEL } from "../lib/windows";

export async function notifyMainAppearance(payload: Record<string, unknown> = {}): Promise<void> {
  try {
    const main = await getWindowByLabel(MAIN_WINDOW_LABEL);
    if (main !== null) await main.emit(MAIN_WINDOW_APPEARANCE_SYNC_EVENT, payload);
  } catch (err) {
    console.error("Failed to sync main window appearance:", err);
  }
}

/** Tells the launchpad to read the library and layout again. */
export async function notifyLayoutReset(placeNewIcons = false): Promise<void> {
  const main = await getWindowByLabel(MAIN_WINDOW_LABEL);
  if (main === null) return;
  await main.emit(LAUNCHPAD_LAYOUT_RESET_EVENT, placeNewIcons ? { placeNewIcons: true } : undefined);
}

/** The launchpad is rebuilt at its new size by its next activation. */
export async function closeMainWindow(): Promise<void> {
  const main = await getWindowByLabel(MAIN_WINDOW_LABEL);
  if (main !== null) await main.close();
}
