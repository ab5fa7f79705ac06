// The launchpad shortcut field: typed or recorded, saved through the back end.

import { useState, type KeyboardEvent } from "react";
import { twMerge } from "tailwind-merge";
import { invoke } from "../ipc";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { writeSetting } from "../stores/settings";
import {
  canonicalShortcut,
  DEFAULT_LAUNCHPAD_SHORTCUT,
  recordShortcut,
  shortcutDisplayParts,
  shortcutInputForm,
} from "../shortcut/shortcut";
import { saveShortcut } from "../shortcut/saveShortcut";
import { Button, InlineCodeText, TEXT_FIELD } from "../controls/controls";

const TOAST = { key: "settings-shortcut", title: "启动台快捷键" };

export function ShortcutEditor({ saved, onSaved }: { saved: string; onSaved: (shortcut: string) => void }) {
  const { t } = useI18n();
  const toast = useToast();
  const [pending, setPending] = useState(() => canonicalShortcut(saved));
  const [recording, setRecording] = useState(false);
  const [saving, setSaving] = useState(false);
  const display = (text: string) => shortcutDisplayParts(text) ?? t("未设置");
  const toastOptions = { key: TOAST.key, title: t(TOAST.title) };
  const changed = shortcutInputForm(pending) !== shortcutInputForm(canonicalShortcut(saved));

  const startRecording = () => {
    setRecording(true);
    toast.info(t("开始录制快捷键，请按下新的组合键。"), toastOptions);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!recording) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.repeat) return;
    if (event.key === "Escape" && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) {
      setRecording(false);
      return;
    }
    const result = recordShortcut(event);
    if (!result.ok) {
      toast.error(
        result.error === "modifier"
          ? t("快捷键至少需要一个修饰键，例如 Ctrl + Space。")
          : t("请在按住修饰键后，再按一个主键，例如 Space、K 或 F1。"),
        toastOptions,
      );
      return;
    }
    setPending(result.shortcut);
    setRecording(false);
    toast.info(t("已捕获 {shortcut}，点击“保存快捷键”后生效。", { shortcut: display(result.shortcut) }), toastOptions);
  };

  const reset = () => {
    const canonical = canonicalShortcut(DEFAULT_LAUNCHPAD_SHORTCUT);
    setPending(canonical);
    if (canonicalShortcut(saved) === canonical) {
      toast.info(t("当前已经是默认快捷键：{shortcut}。", { shortcut: display(canonical) }), toastOptions);
    } else {
      toast.info(t("已恢复默认值 {shortcut}，点击“保存快捷键”后生效。", { shortcut: display(canonical) }), toastOptions);
    }
  };

  const save = async () => {
    setSaving(true);
    try {
      const result = await saveShortcut(pending, saved, {
        register: (shortcut) => invoke<string>("update_launchpad_shortcut", { shortcut }),
        writeSetting: (shortcut) => writeSetting("launchpadShortcut", shortcut),
      });
      if (result.ok) {
        onSaved(result.shortcut);
        setPending(canonicalShortcut(result.shortcut));
        toast.success(t("启动台快捷键已更新为 {shortcut}。", { shortcut: display(result.shortcut) }), toastOptions);
      } else {
        toast.error(t("保存快捷键失败：{error}", { error: result.error }), toastOptions);
      }
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex w-full flex-col gap-2" data-testid="shortcut-editor">
      <div className="flex flex-wrap gap-2 text-xs">
        <span className="rounded-full bg-zinc-100 px-2 py-0.5 dark:bg-zinc-800">
          {t("当前生效：{shortcut}", { shortcut: display(saved) })}
        </span>
        {changed && (
          <span className="rounded-full bg-amber-100 px-2 py-0.5 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200">
            {t("待保存：{shortcut}", { shortcut: display(pending) })}
          </span>
        )}
        {recording && <span className="rounded-full bg-red-100 px-2 py-0.5 text-red-700 dark:bg-red-900/40 dark:text-red-200">{t("录制中")}</span>}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <input
          aria-label={t("启动台快捷键")}
          className={twMerge(TEXT_FIELD, "min-w-40 flex-1")}
          value={recording ? "" : pending}
          placeholder={recording ? t("请按下新的组合键") : t("可手动输入，例如 Ctrl+Space")}
          ref={(el) => {
            if (recording) el?.focus();
          }}
          onKeyDown={onKeyDown}
          onBlur={() => setRecording(false)}
          onChange={(e) => {
            if (!recording) setPending(e.target.value);
          }}
        />
        {/* Keeps the field focused on press, so a click while recording cancels instead of restarting. */}
        <span onMouseDown={(e) => e.preventDefault()}>
          <Button onClick={() => (recording ? setRecording(false) : startRecording())}>
            {recording ? t("取消录制") : t("录制快捷键")}
          </Button>
        </span>
        <Button tone="primary" disabled={saving || recording || !changed} onClick={() => void save()}>
          {saving ? t("保存中...") : t("保存快捷键")}
        </Button>
        <Button onClick={reset} disabled={saving}>
          {t("恢复默认")}
        </Button>
      </div>
      <p data-testid="shortcut-help" className="text-xs leading-relaxed text-zinc-500 dark:text-zinc-400">
        <InlineCodeText text={t("支持手动输入 `Ctrl+Space`、`Ctrl+Alt+K`、`Alt+Shift+P`。录制模式只识别 `Ctrl / Alt / Shift`。")} />
      </p>
    </div>
  );
}
