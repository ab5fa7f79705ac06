// Emptying both stored launchpad arrangements (paged and scroll).

import { invoke } from "../ipc";

export const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";
export const SCROLL_LAYOUT_KEY = "pinnacove.launchpad.layout.scroll.v1";
export const EMPTY_LAYOUT_TEXT = JSON.stringify({ version: 9, items: [], slots: [], dockKeys: [] });

/** Completes when both keys hold an empty layout; fails when either write fails. */
export async function resetLaunchpadLayout(): Promise<void> {
  await Promise.all(
    [LAYOUT_KEY, SCROLL_LAYOUT_KEY].map((key) => invoke<null>("set_layout_payload", { key, payload: EMPTY_LAYOUT_TEXT })),
  );
}
