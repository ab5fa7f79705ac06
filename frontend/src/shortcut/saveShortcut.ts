// Saving the launchpad shortcut: the back end registers it first, then the
// setting is written; when the write fails the old shortcut is registered
// again so that the running shortcut and the stored one stay the same.

import { errorText } from "../lib/errors";
import { t } from "../i18n";
import { shortcutInputForm } from "./shortcut";

export interface SaveShortcutDeps {
  register: (shortcut: string) => Promise<string>;
  writeSetting: (shortcut: string) => Promise<void>;
}

export type SaveShortcutResult = { ok: true; shortcut: string } | { ok: false; error: string };

export async function saveShortcut(pending: string, saved: string, deps: SaveShortcutDeps): Promise<SaveShortcutResult> {
  const input = shortcutInputForm(pending);
  if (input === "") return { ok: false, error: t("请输入快捷键，例如 Ctrl+Space 或 Ctrl+Alt+K。") };
  let registered: string;
  try {
    registered = await deps.register(input);
  } catch (err) {
    return { ok: false, error: errorText(err) };
  }
  try {
    await deps.writeSetting(registered);
  } catch (writeError) {
    let rollback: string;
    try {
      await deps.register(saved);
      rollback = "已回滚到原快捷键。";
    } catch (rollbackError) {
      console.error("Failed to rollback launchpad shortcut registration:", rollbackError);
      rollback = "回滚也失败了，当前运行时快捷键可能仍是新值。";
    }
    return { ok: false, error: `写入本地设置失败：${errorText(writeError)} ${rollback}` };
  }
  return { ok: true, shortcut: registered };
}
