// The overlay above the launchpad while files are dragged over it, and the
// form that confirms several dropped items before they become icons.

import { Check, File, Loader2, Pencil, Upload, X } from "lucide-react";
import { useRef } from "react";
import { useI18n } from "../../i18n";
import { useModalFocus } from "../../controls/useModalFocus";
import type { DroppedDraft } from "./dropItems";

export interface DropImportOverlayProps {
  isExternalDragActive: boolean;
  isImportingDrop: boolean;
  pendingDropDrafts: DroppedDraft[];
  editingDropIndex: number | null;
  onToggle: (index: number) => void;
  onEdit: (index: number) => void;
  onDismiss: () => void;
  onConfirm: () => void;
}

export function DropImportOverlay(props: DropImportOverlayProps) {
  const showForm = props.pendingDropDrafts.length > 0 && props.editingDropIndex === null;
  if (!props.isExternalDragActive && !showForm) return null;
  return (
    <div
      className="fixed inset-0 z-[150] flex items-center justify-center bg-black/40 p-6 backdrop-blur-sm"
      data-testid="drop-import-overlay"
      onPointerDown={(event) => event.stopPropagation()}
      onClick={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.stopPropagation()}
    >
      {showForm && !props.isExternalDragActive ? <ConfirmForm {...props} /> : <DragStatus />}
    </div>
  );
}

function DragStatus() {
  const { t } = useI18n();
  return (
    <div role="status" className="flex max-w-md flex-col items-center gap-2 rounded-3xl border-2 border-dashed border-white/70 bg-black/30 px-10 py-8 text-center text-white">
      <Upload className="size-8" aria-hidden />
      <p className="text-lg font-semibold">{t("拖到这里准备导入")}</p>
      <p className="text-sm opacity-85">{t("松开后将打开导入表单，确认前不会添加到图标库。")}</p>
    </div>
  );
}

function ConfirmForm(props: DropImportOverlayProps) {
  const { t } = useI18n();
  const boxRef = useRef<HTMLDivElement>(null);
  const running = props.isImportingDrop;
  const selectedCount = props.pendingDropDrafts.filter((draft) => draft.selected).length;
  useModalFocus(boxRef, { onEscape: () => !running && props.onDismiss() });
  return (
    <div
      ref={boxRef}
      role="dialog"
      aria-modal="true"
      aria-labelledby="drop-import-title"
      data-testid="drop-import-form"
      className="flex max-h-[calc(100vh-3rem)] w-full max-w-2xl flex-col overflow-hidden rounded-2xl border border-black/10 bg-white text-zinc-900 shadow-2xl dark:border-white/10 dark:bg-zinc-900 dark:text-zinc-100"
    >
      <header className="flex items-start gap-3 border-b border-black/5 px-5 py-4 dark:border-white/10">
        <div className="min-w-0 flex-1">
          <h2 id="drop-import-title" className="text-base font-semibold">
            {t("确认导入图标")}
          </h2>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">{t("选择需要导入的图标；可单独编辑名称、启动选项和图标。")}</p>
        </div>
        <button type="button" aria-label={t("关闭")} title={t("关闭")} disabled={running} onClick={props.onDismiss} className="rounded-lg p-1.5 opacity-70 hover:bg-black/5 hover:opacity-100 disabled:opacity-40 dark:hover:bg-white/10">
          <X className="size-4" aria-hidden />
        </button>
      </header>
      <ul className="grid min-h-0 flex-1 grid-cols-[repeat(auto-fill,5rem)] justify-center gap-3 overflow-y-auto px-5 py-4" data-testid="drop-import-items">
        {props.pendingDropDrafts.map((draft, index) => (
          <li key={draft.key} className="relative flex w-20 flex-col items-center" data-drop-key={draft.key} data-selected={draft.selected}>
            <button
              type="button"
              disabled={running}
              aria-pressed={draft.selected}
              aria-label={draft.selected ? t("取消选择 {name}", { name: draft.displayName }) : t("选择 {name}", { name: draft.displayName })}
              onClick={() => props.onToggle(index)}
              className="flex w-full flex-col items-center gap-1 rounded-xl p-1 text-xs hover:bg-black/5 disabled:opacity-60 dark:hover:bg-white/10"
            >
              <span className={`relative flex size-12 items-center justify-center rounded-xl ${draft.selected ? "ring-2 ring-[var(--primary,#087eb0)]" : "opacity-60"}`}>
                {draft.previewLoading ? (
                  <Loader2 className="size-5 animate-spin" aria-hidden />
                ) : draft.preview !== "" ? (
                  <img src={draft.preview} alt="" className="size-12 object-contain" draggable={false} />
                ) : (
                  <File className="size-7 opacity-60" aria-hidden />
                )}
                {draft.selected && (
                  <span className="absolute -top-1 -right-1 flex size-4 items-center justify-center rounded-full bg-[var(--primary,#087eb0)] text-white">
                    <Check className="size-3" aria-hidden />
                  </span>
                )}
              </span>
              <span className="line-clamp-2 w-full text-center break-all">{draft.displayName}</span>
            </button>
            <button
              type="button"
              disabled={running}
              aria-label={t("编辑 {name}", { name: draft.displayName })}
              title={t("编辑")}
              onClick={() => props.onEdit(index)}
              className="absolute top-0 left-0 flex size-5 items-center justify-center rounded-full bg-white text-zinc-700 shadow disabled:opacity-50 dark:bg-zinc-700 dark:text-zinc-100"
            >
              <Pencil className="size-3" aria-hidden />
            </button>
          </li>
        ))}
      </ul>
      <footer className="flex justify-end gap-2 border-t border-black/5 px-5 py-3 dark:border-white/10">
        <button type="button" disabled={running} onClick={props.onDismiss} className="h-9 rounded-lg border border-black/10 px-3 text-sm hover:bg-black/5 disabled:opacity-50 dark:border-white/15 dark:hover:bg-white/10">
          {t("取消")}
        </button>
        <button
          type="button"
          data-testid="drop-import-confirm"
          disabled={running || selectedCount === 0}
          onClick={props.onConfirm}
          className="inline-flex h-9 items-center gap-1.5 rounded-lg bg-[var(--primary,#087eb0)] px-4 text-sm font-medium text-white hover:brightness-110 disabled:opacity-50"
        >
          {running && <Loader2 className="size-4 animate-spin" aria-hidden />}
          {running ? t("正在导入...") : t("确认导入（{count}）", { count: selectedCount })}
        </button>
      </footer>
    </div>
  );
}
