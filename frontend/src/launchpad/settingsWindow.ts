// Opening the settings window from the launchpad. An open settings window is
// destroyed first and awaited, so the new one starts on the asked tab and
// with the launchpad to come back to.

import { invoke } from "../ipc";

export const SETTINGS_DISPOSAL_CHECKS = 20;
export const SETTINGS_DISPOSAL_INTERVAL_MS = 25;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function settingsWindowExists(): Promise<boolean> {
  const labels = await invoke<string[]>("plugin:window|get_all_windows");
  return Array.isArray(labels) && labels.includes("settings");
}

/** Rejects when the window could not be created or brought forward. */
export async function openSettingsWindow(tab: "update" | null): Promise<void> {
  if (await settingsWindowExists()) {
    try {
      await invoke<null>("plugin:window|destroy", { label: "settings" });
    } catch (err) {
      console.error("Failed to dispose existing settings window:", err);
    }
    for (let i = 0; i < SETTINGS_DISPOSAL_CHECKS && (await settingsWindowExists()); i += 1) {
      await sleep(SETTINGS_DISPOSAL_INTERVAL_MS);
    }
  }
  await invoke<null>("create_settings_window", { returnToMain: true, tab });
  await invoke<null>("activate_settings_window");
}
