// The system's open dialog ("plugin:dialog|open"), for picking files or
// folders from the settings window.

import type { Invoke } from "./log";

export interface DialogFilter {
  name: string;
  /** File name endings without the dot, e.g. ["png", "ico"]; "*" for all. */
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  /** Pick folders instead of files. */
  directory?: boolean;
  multiple?: boolean;
  /** A folder to start in, or a file to propose. */
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** null when the user cancels; a list of paths only with `multiple: true`. */
export type OpenDialogResult<T extends OpenDialogOptions> = T["multiple"] extends true
  ? string[] | null
  : string | null;

export interface Dialogs {
  open<T extends OpenDialogOptions>(options?: T): Promise<OpenDialogResult<T>>;
}

export function createDialogs(invoke: Invoke): Dialogs {
  return {
    open<T extends OpenDialogOptions>(options?: T) {
      // Undefined members are left out so the back end reads them as absent.
      const given: Record<string, unknown> = {};
      for (const [key, value] of Object.entries(options ?? {})) {
        if (value !== undefined) given[key] = value;
      }
      return invoke<OpenDialogResult<T>>("plugin:dialog|open", { options: given });
    },
  };
}
