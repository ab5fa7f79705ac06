// The icon library tab's organising dialog: one run over the visible library,
// its steps, the proposed groups to edit, and "应用整理". The preview layout
// is written as soon as the answer arrives; closing without applying writes
// the layout from before the run back.

import { useMemo, useRef } from "react";
import { Sparkles, Square } from "lucide-react";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { useModalFocus } from "../controls/useModalFocus";
import type { IconListItem, IconManagerItem } from "../layout/types";
import { Button } from "../controls/controls";
import { GroupPreview } from "./GroupPreview";
import { RunSteps } from "./RunSteps";
import { effectiveGroups, type LayoutViewMode } from "./organizeLayout";
import { STOPPED_TEXT, useOrganizeRun } from "./organizeRun";

export interface AiOrganizeDialogProps {
  open: boolean;
  layoutViewMode: LayoutViewMode;
  icons: readonly IconManagerItem[];
  customNames: Record<string, string>;
  onClose: () => void;
  onPreviewed?: () => void;
  onApplied?: () => void;
}

const TOAST = { key: "ai-organize", title: "AI 智能整理" } as const;

export function AiOrganizeDialog(props: AiOrganizeDialogProps) {
  if (!props.open) return null;
  return <OpenDialog {...props} />;
}

function OpenDialog(props: AiOrganizeDialogProps) {
  const { t } = useI18n();
  const toast = useToast();
  const container = useRef<HTMLDivElement>(null);
  const icons = props.icons as readonly IconListItem[];
  const run = useOrganizeRun({
    viewMode: props.layoutViewMode,
    icons,
    customNames: props.customNames,
    onPreviewed: props.onPreviewed,
    onApplied: props.onApplied,
    notify: (tone, message, params) => toast[tone](t(message, params), { key: TOAST.key, title: t(TOAST.title) }),
  });
  const running = run.phase === "running";
  const applying = run.phase === "applying";

  const close = () => {
    if (applying) return;
    // Unmounting writes back the layout from before the run when a preview is on screen.
    props.onClose();
  };
  useModalFocus(container, { onEscape: close });

  const names = useMemo(() => new Map(icons.map((icon) => [icon.id, props.customNames[icon.path] ?? icon.name])), [icons, props.customNames]);
  const folderCount =
    run.result === null ? 0 : effectiveGroups(run.result.groups, new Set(icons.map((icon) => icon.id))).length;

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div
        ref={container}
        role="dialog"
        aria-modal="true"
        aria-label={t("AI 智能整理")}
        data-testid="ai-organize-dialog"
        className="flex max-h-[85vh] w-full max-w-2xl flex-col gap-4 rounded-2xl bg-white p-5 text-zinc-900 dark:bg-zinc-900 dark:text-zinc-100"
      >
        <div>
          <h2 className="flex items-center gap-2 text-base font-semibold">
            <Sparkles className="size-4 text-[var(--primary,#087eb0)]" aria-hidden />
            {t("AI 智能整理")}
          </h2>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">
            {t("调用已配置的 AI 模型，按用途把图标归类到文件夹。会先弹出预览，确认后再写入主窗口布局。")}
          </p>
        </div>
        <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto">
          {running && <div className="text-sm font-medium">{t("AI 正在分析图标...")}</div>}
          <RunSteps steps={run.steps} streamText={run.streamText} />
          {run.stopped && <p className="text-sm text-zinc-500">{t(STOPPED_TEXT)}</p>}
          {run.error !== null && !running && (
            <p data-testid="ai-run-error" className="break-words text-sm text-red-600 dark:text-red-400">
              {run.error}
            </p>
          )}
          {run.result !== null && run.hasPreview && (
            <>
              <GroupPreview groups={run.result.groups} names={names} editable={run.phase === "preview"} onEdit={run.editGroups} />
              <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("将新建 {count} 个分组文件夹。", { count: folderCount })}</p>
            </>
          )}
        </div>
        <div className="flex justify-end gap-2">
          <Button disabled={applying} onClick={close}>
            {t("取消")}
          </Button>
          {running ? (
            <Button tone="danger" onClick={run.stop}>
              <Square className="size-3.5" />
              {t("停止生成")}
            </Button>
          ) : run.hasPreview ? (
            <Button
              tone="primary"
              disabled={!run.canApply || applying}
              onClick={() =>
                void run.apply().then((applied) => {
                  if (applied) props.onClose();
                })
              }
            >
              {applying ? t("应用中...") : t("应用整理")}
            </Button>
          ) : (
            <Button tone="primary" onClick={() => void run.start()}>
              <Sparkles className="size-3.5" />
              {t("开始 AI 整理")}
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}

export default AiOrganizeDialog;
