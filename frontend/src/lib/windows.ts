// Other windows by label. A handle is looked up afresh on every use: windows
// come and go (the launchpad is recreated after a size change).

import { emit, invoke } from "../ipc";

export const MAIN_WINDOW_LABEL = "main";

export interface WindowHandle {
  readonly label: string;
  /** Events sent through a window handle reach every window. */
  emit(event: string, payload?: unknown): Promise<void>;
  close(): Promise<void>;
}

/**
 * The launchpad window's inner size in physical pixels. Its one read-only
 * query that other windows may ask; fails when there is no launchpad window.
 */
export async function mainWindowInnerSize(): Promise<{ width: number; height: number }> {
  return invoke<{ width: number; height: number }>("plugin:window|inner_size", { label: MAIN_WINDOW_LABEL });
}

export async function getWindowByLabel(label: string): Promise<WindowHandle | null> {
  const labels = await invoke<string[]>("plugin:window|get_all_windows");
  if (!Array.isArray(labels) || !labels.includes(label)) return null;
  return {
    label,
    emit: (event, payload) => emit(event, payload),
    close: async () => {
      await invoke<null>("plugin:window|close", { label });
    },
  };
}
