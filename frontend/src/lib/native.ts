// Thin wrappers over the plug-in commands the settings pages use.

import { invoke } from "../ipc";

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: Array<{ name: string; extensions: string[] }>;
}

/** The chosen path(s), or null when the user cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options });
}

export async function openUrl(url: string): Promise<void> {
  await invoke<null>("plugin:opener|open_url", { url });
}

export const appInfo = {
  name: () => invoke<string>("plugin:app|name"),
  version: () => invoke<string>("plugin:app|version"),
  identifier: () => invoke<string>("plugin:app|identifier"),
  frameworkVersion: () => invoke<string>("plugin:app|framework_version"),
};
