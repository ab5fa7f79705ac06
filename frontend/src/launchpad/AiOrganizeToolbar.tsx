// The search area's content in assistant mode: the mode's status and the
// buttons that collapse the pane, save the preview or leave without saving.

import { useI18n } from "../i18n";
import type { AiRunState } from "./useAiOrganizeMode";

export interface AiOrganizeToolbarProps {
  runState: AiRunState;
  paneOpen: boolean;
  onTogglePane: () => void;
  onSave: () => void;
  onExit: () => void;
}

export function AiOrganizeToolbar({ runState, paneOpen, onTogglePane, onSave, onExit }: AiOrganizeToolbarProps) {
  const { t } = useI18n();
  const status = runState.applying
    ? t("正在保存 AI 预览...")
    : runState.hasPreview
      ? t("预览已生成，可保存或不保存退出。")
      : t("从右侧选择预设或输入要求开始整理。");
  const button =
    "shrink-0 rounded-full px-3 py-1 text-sm hover:bg-black/10 disabled:cursor-not-allowed disabled:opacity-50 dark:hover:bg-white/10";
  return (
    <div
      data-ai-organize-toolbar=""
      className="flex min-h-12 items-center gap-2 rounded-3xl border border-white/30 bg-white/30 py-1.5 pl-5 pr-2 text-sm text-zinc-900 backdrop-blur-xl dark:bg-black/30 dark:text-zinc-100"
    >
      <div className="flex min-w-0 flex-1 flex-col leading-tight">
        <span className="truncate font-semibold">{t("AI 整理模式")}</span>
        <span data-testid="ai-organize-status" className="truncate text-xs opacity-80" title={status}>
          {status}
        </span>
      </div>
      <button type="button" className={button} onClick={onTogglePane}>
        {paneOpen ? t("收起侧栏") : t("展开侧栏")}
      </button>
      <button
        type="button"
        className={`${button} bg-[var(--primary,#087eb0)] text-[var(--primary-foreground,#fff)] hover:bg-[var(--primary,#087eb0)] hover:opacity-90`}
        disabled={!runState.canApply || runState.applying}
        onClick={onSave}
      >
        {runState.applying ? t("保存中...") : t("保存预览")}
      </button>
      <button type="button" className={button} disabled={runState.applying} onClick={onExit}>
        {t("不保存退出")}
      </button>
    </div>
  );
}
