// The quick-import dialog: scans the installed applications, lists them by source with the
// new ones checked, and imports the checked ones into the icon library.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { invoke } from "../ipc";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { Button, Checkbox } from "../controls/controls";
import {
  candidateKey,
  defaultSelection,
  groupBySource,
  mergedCount,
  toImportEntry,
  visibleCandidates,
  type ImportCandidate,
} from "./quickImport";

export interface QuickImportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onImported: () => void;
}

type Phase = "scanning" | "failed" | "ready";

interface ImportStats {
  imported_count: number;
  duplicate_count: number;
  invalid_count: number;
}

export function QuickImportDialog({ open, onOpenChange, onImported }: QuickImportDialogProps) {
  const { t } = useI18n();
  const toast = useToast();
  const [phase, setPhase] = useState<Phase>("scanning");
  const [candidates, setCandidates] = useState<ImportCandidate[]>([]);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [showSystemTools, setShowSystemTools] = useState(false);
  const [importing, setImporting] = useState(false);
  const [importFailed, setImportFailed] = useState(false);
  const scanGeneration = useRef(0);

  const scan = useCallback(async () => {
    const generation = ++scanGeneration.current;
    setPhase("scanning");
    setImportFailed(false);
    try {
      const found = await invoke<ImportCandidate[]>("scan_installed_apps");
      if (generation !== scanGeneration.current) return;
      setCandidates(found);
      setSelected(defaultSelection(found));
      setPhase("ready");
    } catch (err) {
      if (generation !== scanGeneration.current) return;
      console.error("Failed to scan installed apps:", err);
      setPhase("failed");
    }
  }, []);

  useEffect(() => {
    if (!open) return;
    setShowSystemTools(false);
    void scan();
    return () => {
      scanGeneration.current++;
    };
  }, [open, scan]);

  const close = useCallback(() => {
    if (!importing) onOpenChange(false);
  }, [importing, onOpenChange]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, close]);

  const visible = useMemo(() => visibleCandidates(candidates, showSystemTools), [candidates, showSystemTools]);
  const groups = useMemo(() => groupBySource(visible), [visible]);
  const hiddenTools = candidates.length - visibleCandidates(candidates, false).length;
  const chosen = visible.filter((c) => selected.has(candidateKey(c)));
  const possible = visible.filter((c) => c.status === "possible_duplicate").length;
  const imported = visible.filter((c) => c.status === "exact_duplicate").length;

  const toggle = (key: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  const toggleGroup = (items: ImportCandidate[]) =>
    setSelected((current) => {
      const next = new Set(current);
      const all = items.every((c) => next.has(candidateKey(c)));
      for (const c of items) {
        if (all) next.delete(candidateKey(c));
        else next.add(candidateKey(c));
      }
      return next;
    });

  const runImport = async () => {
    if (chosen.length === 0) return;
    setImporting(true);
    setImportFailed(false);
    try {
      const stats = await invoke<ImportStats>("import_app_entries", { entries: chosen.map(toImportEntry) });
      toast.success(t("已导入 {count}", { count: stats.imported_count }));
      onImported();
      onOpenChange(false);
    } catch (err) {
      console.error("Failed to import app entries:", err);
      setImportFailed(true);
    } finally {
      setImporting(false);
    }
  };

  if (!open) return null;
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t("快捷导入应用")}
        data-testid="quick-import-dialog"
        className="flex max-h-[85vh] w-full max-w-2xl flex-col gap-3 rounded-2xl bg-white p-5 text-zinc-900 dark:bg-zinc-900 dark:text-zinc-100"
      >
        <div>
          <h2 className="text-base font-semibold">{t("快捷导入应用")}</h2>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">{t("扫描桌面、开始菜单等位置的已安装应用，勾选后批量导入图标库。")}</p>
        </div>

        {phase === "scanning" && (
          <div role="status" className="py-8 text-center text-sm">
            <p>{t("正在扫描已安装的应用...")}</p>
            <p className="mt-1 text-zinc-500">{t("扫描范围：桌面、开始菜单、快速启动和注册表。")}</p>
          </div>
        )}

        {phase === "failed" && (
          <div role="alert" className="flex flex-col items-center gap-3 py-8 text-sm">
            <p>{t("扫描失败，请重试。")}</p>
            <Button onClick={() => void scan()}>{t("重新扫描")}</Button>
          </div>
        )}

        {phase === "ready" && candidates.length === 0 && (
          <div className="flex flex-col items-center gap-2 py-8 text-center text-sm">
            <p className="font-medium">{t("未发现可导入的应用")}</p>
            <p className="text-zinc-500">{t("没有找到可用的应用快捷方式，可以手动添加图标。")}</p>
            <Button onClick={() => void scan()}>{t("重新扫描")}</Button>
          </div>
        )}

        {phase === "ready" && candidates.length > 0 && (
          <>
            <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
              <span data-testid="quick-import-summary">{t("共发现 {total} 个应用，已选择 {selected} 个。", { total: visible.length, selected: chosen.length })}</span>
              <label className="flex items-center gap-2">
                <Checkbox checked={showSystemTools} onChange={() => setShowSystemTools((v) => !v)} aria-label={t("显示系统工具")} />
                {t("显示系统工具")}
              </label>
            </div>
            {!showSystemTools && hiddenTools > 0 && (
              <p className="text-xs text-zinc-500">
                {visible.length === 0 ? t("扫描到的应用都是系统自带工具，已默认隐藏；勾选「显示系统工具」可查看。") : t("已隐藏 {count} 个系统工具。", { count: hiddenTools })}
              </p>
            )}
            {(possible > 0 || imported > 0) && (
              <p className="text-xs text-zinc-500">
                {t("橙色圆点为已在图标库中的应用，默认不勾选；如需重新导入请手动勾选。")}{" "}
                {possible > 0 && t("可能重复 {count}", { count: possible })} {imported > 0 && t("已导入 {count}", { count: imported })}
              </p>
            )}
            <div className="min-h-0 flex-1 overflow-y-auto rounded-xl border border-zinc-200 dark:border-zinc-700">
              {groups.map((group) => {
                const allChecked = group.items.every((c) => selected.has(candidateKey(c)));
                const someChecked = group.items.some((c) => selected.has(candidateKey(c)));
                const sourceName = t(group.source);
                return (
                  <section key={group.source} className="border-b border-zinc-200 last:border-b-0 dark:border-zinc-700">
                    <label className="flex items-center gap-2 bg-zinc-50 px-3 py-2 text-sm font-medium dark:bg-zinc-800">
                      <Checkbox checked={allChecked} mixed={!allChecked && someChecked} onChange={() => toggleGroup(group.items)} aria-label={t("全选 {source}", { source: sourceName })} />
                      {t("全选 {source}", { source: sourceName })}
                    </label>
                    <ul>
                      {group.items.map((candidate) => {
                        const key = candidateKey(candidate);
                        const merged = mergedCount(candidate);
                        const mergedSources = Object.keys(candidate.mergedSources ?? {}).map((s) => t(s));
                        const detail = Object.entries(candidate.mergedSources ?? {}).map(([s, n]) => `${t(s)} × ${n}`).join("、");
                        return (
                          <li key={key} className="flex items-center gap-2 px-3 py-1.5 text-sm" title={candidate.sourcePath}>
                            <Checkbox checked={selected.has(key)} onChange={() => toggle(key)} aria-label={candidate.displayName} />
                            {candidate.status !== "new" && <span aria-hidden className="h-2 w-2 shrink-0 rounded-full bg-orange-400" />}
                            <span className="min-w-0 flex-1 truncate">{candidate.displayName}</span>
                            {candidate.status === "possible_duplicate" && <span className="text-xs text-orange-500">{t("可能重复")}</span>}
                            {candidate.status === "exact_duplicate" && <span className="text-xs text-orange-500">{t("已导入")}</span>}
                            {merged > 0 && (
                              <span className="text-xs text-zinc-500" title={t("其他来源同款：{detail}", { detail })}>
                                {t("另有 {count} 个与{sources}重复", { count: merged, sources: mergedSources.join("、") })}
                              </span>
                            )}
                          </li>
                        );
                      })}
                    </ul>
                  </section>
                );
              })}
            </div>
          </>
        )}

        {importFailed && <p role="alert" className="text-sm text-red-600">{t("导入失败，请检查应用是否仍可访问后重试。")}</p>}

        <div className="flex justify-end gap-2">
          <Button onClick={close} disabled={importing}>{t("取消")}</Button>
          <Button tone="primary" onClick={() => void runImport()} disabled={importing || phase !== "ready" || chosen.length === 0}>
            {importing ? t("正在导入...") : t("快捷导入")}
          </Button>
        </div>
      </div>
    </div>
  );
}

export default QuickImportDialog;
