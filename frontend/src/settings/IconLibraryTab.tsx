// The "iconManager" tab: the whole icon library as a list or grid, with
// filters, hiding, showing and removing (one by one or in bulk, with undo),
// the invalid-icon scan, the layout reset and the source-file settings. Every
// change ends with a reload and a notice to the launchpad.

import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { Eye, EyeOff, LayoutGrid, List, RotateCcw, ScanSearch, Sparkles, Trash2 } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { invoke } from "../ipc";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { readSetting, readSettings, writeSetting } from "../stores/settings";
import { errorText } from "../lib/errors";
import { openDialog } from "../lib/native";
import { resetLaunchpadLayout } from "../layout/layoutPayload";
import { loadCustomNames, type CustomNames } from "../stores/customNames";
import { Button, Checkbox, SectionCard, SegmentedControl, SettingRow, SwitchRow, TEXT_FIELD } from "../controls/controls";
import { notifyLayoutReset } from "./launchpadSync";

const QuickImportDialog = lazy(() => import("../dialogs/QuickImportDialog"));
const AddIconDialog = lazy(() => import("../dialogs/addIcon/AddIconDialog"));
const AiOrganizeDialog = lazy(() => import("../assistant/organize").then((chunk) => ({ default: chunk.AiOrganizeDialog })));
import {
  filterIconItems,
  invalidReasonText,
  itemDeletesSource,
  lastPathComponent,
  selectionDeletesSources,
  sourcesRecycledCount,
  targets,
  undoPlan,
  type InvalidIconEntry,
  type VisibilityFilter,
} from "./iconLibrary";
import type { IconManagerItem } from "../layout/types";

type Action = "hide" | "unhide" | "delete";
const COMMANDS: Record<Action, string> = { hide: "hide_icons", unhide: "unhide_icons", delete: "delete_icons" };
const ACTION_LABELS: Record<Action, string> = { hide: "隐藏", unhide: "显示", delete: "删除" };
const SEARCH_DELAY_MS = 200;
const UNDO_DURATION_MS = 8000;

function runCommand(action: Action, ids: readonly string[]): Promise<number> {
  return invoke<number>(COMMANDS[action], { targets: targets(ids) });
}

export function IconLibraryTab() {
  const { t } = useI18n();
  const toast = useToast();
  const reduceMotion = useReducedMotion();
  const [items, setItems] = useState<IconManagerItem[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [selection, setSelection] = useState<string[]>([]);
  const [filter, setFilter] = useState<VisibilityFilter>("all");
  const [searchInput, setSearchInput] = useState("");
  const [search, setSearch] = useState("");
  const [viewMode, setViewMode] = useState<"list" | "grid">("list");
  const [sourceSettings, setSourceSettings] = useState({ deleteIconSourceFile: false, deleteNewFileSource: true });
  const [createFileTargetDir, setCreateFileTargetDir] = useState("");
  const [mutating, setMutating] = useState(false);
  const [addIconOpen, setAddIconOpen] = useState(false);
  const [resetting, setResetting] = useState(false);
  const [quickImportOpen, setQuickImportOpen] = useState(false);
  const [scanning, setScanning] = useState(false);
  const [pending, setPending] = useState<{ type: Action; item: IconManagerItem } | null>(null);
  const [invalid, setInvalid] = useState<{ entries: InvalidIconEntry[]; selected: string[] } | null>(null);
  const [deletingInvalid, setDeletingInvalid] = useState(false);
  const [organize, setOrganize] = useState<{ viewMode: "paged" | "scroll"; customNames: CustomNames } | null>(null);
  const loadGeneration = useRef(0);
  const busy = mutating || resetting;
  const toastOptions = (key: string) => ({ key, title: t("图标库") });

  const reload = useCallback(async () => {
    const mine = ++loadGeneration.current;
    setLoading(true);
    try {
      const answer = await invoke<IconManagerItem[]>("get_icon_manager_items", { iconSize: 48 });
      if (mine !== loadGeneration.current) return;
      setItems(Array.isArray(answer) ? answer : []);
      setLoadError(null);
    } catch (err) {
      if (mine !== loadGeneration.current) return;
      const text = errorText(err);
      setLoadError(text);
      toast.error(t("加载图标库失败：{error}", { error: text }), toastOptions("icon-library-list"));
    } finally {
      if (mine === loadGeneration.current) setLoading(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    void reload();
    readSetting("iconManagerViewMode").then(setViewMode, (err: unknown) => console.error("Failed to load icon manager view mode:", err));
    readSettings(["deleteIconSourceFile", "deleteNewFileSource", "createFileTargetDir"]).then(
      (s) => {
        setSourceSettings({ deleteIconSourceFile: s.deleteIconSourceFile, deleteNewFileSource: s.deleteNewFileSource });
        setCreateFileTargetDir(s.createFileTargetDir);
      },
      (err: unknown) => console.error("Failed to load icon library settings:", err),
    );
  }, [reload]);

  useEffect(() => {
    const timer = setTimeout(() => setSearch(searchInput.trim().toLowerCase()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchInput]);

  const filtered = useMemo(() => filterIconItems(items, filter, search), [items, filter, search]);
  const selectedFiltered = useMemo(() => filtered.filter((item) => selection.includes(item.id)), [filtered, selection]);
  const allSelected = filtered.length > 0 && selectedFiltered.length === filtered.length;
  const someSelected = selectedFiltered.length > 0 && !allSelected;

  const openOrganize = async () => {
    let viewMode: "paged" | "scroll";
    try {
      viewMode = await readSetting("launchpadGridViewMode");
    } catch (err) {
      console.error("Failed to read launchpad grid view mode:", err);
      toast.error(t("无法读取启动台布局模式，请稍后重试。"), { key: "ai-organize-layout-mode", title: t("AI 智能整理") });
      return;
    }
    setOrganize({ viewMode, customNames: await loadCustomNames() });
  };

  const afterChange = async (placeNewIcons = false) => {
    await reload();
    try {
      await notifyLayoutReset(placeNewIcons);
    } catch (err) {
      console.error("Failed to notify launchpad of icon changes:", err);
    }
  };

  const confirmDone = (action: Action, count: number, undo: (() => Promise<void>) | null) => {
    toast.success(t("{action}完成，影响 {count} 项。", { action: t(ACTION_LABELS[action]), count }), {
      ...toastOptions("icon-library-action"),
      ...(undo === null
        ? {}
        : {
            duration: UNDO_DURATION_MS,
            action: {
              label: t("撤销"),
              onClick: () => {
                undo().then(
                  () => toast.success(t("操作已撤销。"), toastOptions("icon-library-action")),
                  () => toast.error(t("撤销失败，请刷新图标库后重试。"), toastOptions("icon-library-action")),
                );
              },
            },
          }),
    });
  };

  const restore = (previous: IconManagerItem[]) => async () => {
    const plan = undoPlan(previous);
    if (plan.hide.length > 0) await runCommand("hide", plan.hide);
    if (plan.unhide.length > 0) await runCommand("unhide", plan.unhide);
    await afterChange();
  };

  const act = async (action: Action, acted: IconManagerItem[]) => {
    setMutating(true);
    try {
      const count = await runCommand(action, acted.map((item) => item.id));
      await afterChange();
      confirmDone(action, count, action === "delete" ? null : restore(acted.map((item) => ({ ...item }))));
    } catch (err) {
      console.error(`Failed to ${action} icons:`, err);
      toast.error(t("操作失败，请稍后重试。"), toastOptions("icon-library-action"));
    } finally {
      setMutating(false);
    }
  };

  const bulk = async (action: Action) => {
    if (busy || selectedFiltered.length === 0) return;
    const acted = selectedFiltered;
    if (action === "delete") {
      const count = acted.length;
      const recycled = sourcesRecycledCount(acted, sourceSettings);
      // The plain text promises that originals stay; it is only true when no
      // selected item's source will be recycled.
      const question =
        recycled === 0
          ? t("确定将选中的 {count} 项移出图标库吗？不会删除原始程序、文件或文件夹。", { count })
          : t("确定将选中的 {count} 项移出图标库吗？其中 {recycled} 项的源文件将被移入回收站。", { count, recycled });
      if (!window.confirm(question)) return;
    }
    await act(action, acted);
  };

  const confirmPending = async () => {
    if (pending === null) return;
    await act(pending.type, [pending.item]);
    setPending(null);
  };

  const scanInvalid = async () => {
    setScanning(true);
    try {
      const entries = await invoke<InvalidIconEntry[]>("scan_invalid_icons");
      const list = Array.isArray(entries) ? entries : [];
      setInvalid({ entries: list, selected: list.map((entry) => entry.id) });
    } catch (err) {
      toast.error(t("扫描失效图标失败：{error}", { error: errorText(err) }), toastOptions("icon-library-invalid-scan"));
    } finally {
      setScanning(false);
    }
  };

  const deleteInvalid = async () => {
    if (invalid === null || invalid.selected.length === 0) return;
    const count = invalid.selected.length;
    if (!window.confirm(t("确定将选中的 {count} 个失效图标移出图标库吗？不会删除原始文件。", { count }))) return;
    setDeletingInvalid(true);
    try {
      const removed = await runCommand("delete", invalid.selected);
      toast.success(t("已移出 {count} 个失效图标。", { count: removed }), toastOptions("icon-library-invalid-delete"));
      const rescanned = await invoke<InvalidIconEntry[]>("scan_invalid_icons");
      setInvalid({ entries: Array.isArray(rescanned) ? rescanned : [], selected: [] });
      await afterChange(true);
    } catch (err) {
      toast.error(t("删除失效图标失败：{error}", { error: errorText(err) }), toastOptions("icon-library-invalid-delete"));
    } finally {
      setDeletingInvalid(false);
    }
  };

  const resetLayout = async () => {
    if (resetting) return;
    if (!window.confirm(t("确定要重置图标布局吗？这会清空当前宫格排序、文件夹和 Dock 排布。"))) return;
    setResetting(true);
    try {
      await resetLaunchpadLayout();
      await notifyLayoutReset().catch((err: unknown) => console.error("Failed to notify launchpad of layout reset:", err));
      toast.success(t("图标布局已重置。"), toastOptions("icon-library-layout"));
    } catch (err) {
      toast.error(t("重置图标布局失败：{error}", { error: errorText(err) }), toastOptions("icon-library-layout"));
    } finally {
      setResetting(false);
    }
  };

  const changeViewMode = (mode: "list" | "grid") => {
    if (mode === viewMode) return;
    setViewMode(mode);
    writeSetting("iconManagerViewMode", mode).catch((err: unknown) => console.error("Failed to save icon manager view mode:", err));
  };

  const setSourceSetting = async (key: "deleteIconSourceFile" | "deleteNewFileSource", value: boolean, toastKey: string) => {
    const before = sourceSettings;
    setSourceSettings({ ...before, [key]: value });
    try {
      await writeSetting(key, value);
    } catch (err) {
      console.error("Failed to save source file setting:", err);
      setSourceSettings(before);
      toast.error(t("设置保存失败，请稍后重试。"), toastOptions(toastKey));
    }
  };

  const chooseCreateFileDir = async () => {
    let chosen: string | string[] | null;
    try {
      chosen = await openDialog({ title: t("选择目录"), directory: true, multiple: false });
    } catch (err) {
      toast.error(t("选择文件夹失败：{error}", { error: errorText(err) }), toastOptions("icon-library-create-file-dir"));
      return;
    }
    const dir = Array.isArray(chosen) ? chosen[0] : chosen;
    if (typeof dir === "string" && dir !== "") await saveCreateFileDir(dir);
  };

  const saveCreateFileDir = async (dir: string) => {
    setCreateFileTargetDir(dir);
    try {
      await writeSetting("createFileTargetDir", dir);
    } catch (err) {
      console.error("Failed to save new file folder:", err);
      setCreateFileTargetDir("");
      toast.error(t("设置保存失败，请稍后重试。"), toastOptions("icon-library-create-file-dir"));
    }
  };

  const toggleSelected = (id: string) =>
    setSelection((current) => (current.includes(id) ? current.filter((x) => x !== id) : [...current, id]));
  const toggleAll = () => {
    const ids = filtered.map((item) => item.id);
    setSelection((current) => (allSelected ? current.filter((id) => !ids.includes(id)) : [...new Set([...current, ...ids])]));
  };

  const selectionSources = selectionDeletesSources(selectedFiltered, sourceSettings);
  const empty = items.length === 0;

  return (
    <div className="flex flex-col gap-5 pt-2" data-testid="settings-tab-iconManager">
      <div className="flex items-end justify-between gap-3">
        <div className="min-w-0 flex-1">
          <h1 className="text-xl font-semibold">{t("图标库")}</h1>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">{t("导入常用应用、快捷方式和文件；文件夹可以直接拖入启动台。")}</p>
        </div>
        <div className="flex shrink-0 gap-2">
          <Button disabled={busy} onClick={() => setQuickImportOpen(true)}>
            {t("快捷导入")}
          </Button>
          <Button tone="primary" disabled={busy} onClick={() => setAddIconOpen(true)}>
            {t("导入图标")}
          </Button>
        </div>
      </div>

      {/* Finding and viewing on one line, the actions on the next: longer labels (English)
          wrap the actions as a group instead of leaving the view switch alone on a line. */}
      <div className="flex flex-col gap-2" data-testid="icon-library-toolbar">
        <div className="flex items-center gap-2">
          <input
            aria-label={t("搜索图标名称或路径")}
            placeholder={t("搜索图标名称或路径")}
            value={searchInput}
            onChange={(e) => setSearchInput(e.target.value)}
            className={twMerge(TEXT_FIELD, "min-w-56 flex-1")}
          />
          <SegmentedControl<VisibilityFilter>
            label={t("显示状态")}
            value={filter}
            options={[
              { value: "all", label: t("全部") },
              { value: "visible", label: t("未隐藏") },
              { value: "hidden", label: t("Hidden") },
            ]}
            onChange={setFilter}
          />
          <SegmentedControl
            label={t("视图")}
            value={viewMode}
            options={[
              { value: "list", label: t("列表"), icon: <List className="size-4" aria-hidden />, iconOnly: true },
              { value: "grid", label: t("宫格"), icon: <LayoutGrid className="size-4" aria-hidden />, iconOnly: true },
            ]}
            onChange={changeViewMode}
          />
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Button disabled={busy || empty} title={t("按用途整理当前图标库。")} onClick={() => void openOrganize()}>
            <Sparkles className="size-4" aria-hidden />
            {t("AI 整理")}
          </Button>
          <Button disabled={busy || empty || scanning} onClick={() => void scanInvalid()}>
            <ScanSearch className="size-4" aria-hidden />
            {scanning ? t("正在扫描...") : t("扫描失效图标")}
          </Button>
          <Button disabled={resetting} onClick={() => void resetLayout()}>
            <RotateCcw className="size-4" aria-hidden />
            {resetting ? t("重置中...") : t("重置布局")}
          </Button>
        </div>
      </div>
      <p className="text-xs text-zinc-500 dark:text-zinc-400" data-testid="icon-library-summary">
        {t("图标库共 {total} 项，当前显示 {filtered} 项。", { total: items.length, filtered: filtered.length })}
      </p>

      {filtered.length > 0 && (
        <div className="flex flex-col gap-2">
          <div className="flex items-center gap-3 text-sm">
            <label className="inline-flex cursor-pointer items-center gap-2">
              <Checkbox checked={allSelected} mixed={someSelected} onChange={toggleAll} />
              {t("全选")}
            </label>
            <span>{t("已选择：{count}", { count: selectedFiltered.length })}</span>
          </div>
          <AnimatePresence initial={false}>
            {selectedFiltered.length > 0 && (
              <motion.div
                key="bulk"
                initial={{ height: 0, opacity: 0 }}
                animate={{ height: "auto", opacity: 1 }}
                exit={{ height: 0, opacity: 0 }}
                transition={reduceMotion ? { duration: 0 } : { duration: 0.2, ease: [0.22, 1, 0.36, 1] }}
                className="overflow-hidden"
              >
                <div className="flex flex-wrap gap-2" data-testid="bulk-actions">
                  <Button disabled={busy} onClick={() => void bulk("hide")}>
                    <EyeOff className="size-4" aria-hidden />
                    {t("隐藏所选（{count}）", { count: selectedFiltered.length })}
                  </Button>
                  <Button disabled={busy} onClick={() => void bulk("unhide")}>
                    <Eye className="size-4" aria-hidden />
                    {t("显示所选（{count}）", { count: selectedFiltered.length })}
                  </Button>
                  <Button tone="danger" disabled={busy} onClick={() => void bulk("delete")}>
                    <Trash2 className="size-4" aria-hidden />
                    {selectionSources ? t("删除所选（同时删除源文件）") : t("删除所选（{count}）", { count: selectedFiltered.length })}
                  </Button>
                </div>
              </motion.div>
            )}
          </AnimatePresence>
        </div>
      )}

      <div data-testid="icon-library-list">
        {loading && items.length === 0 ? (
          <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("图标库加载中...")}</p>
        ) : loadError !== null && items.length === 0 ? (
          <div role="alert" className="flex flex-col items-start gap-2 rounded-xl border border-red-200 p-4 dark:border-red-900/60">
            <p className="text-sm font-medium">{t("图标库加载失败，请重试。")}</p>
            <p className="text-xs text-zinc-500 dark:text-zinc-400" title={loadError}>
              {t("现有布局不会被修改。")}
            </p>
            <Button onClick={() => void reload()}>{t("重试")}</Button>
          </div>
        ) : empty ? (
          <div className="flex flex-col items-start gap-2 rounded-xl border border-dashed border-black/10 p-6 dark:border-white/15">
            <p className="text-sm font-medium">{t("图标库还是空的")}</p>
            <p className="text-xs text-zinc-500 dark:text-zinc-400">{t("导入应用、快捷方式或文件，开始创建你的启动台。")}</p>
            <Button tone="primary" disabled={busy} onClick={() => setAddIconOpen(true)}>
              {t("导入图标")}
            </Button>
          </div>
        ) : filtered.length === 0 ? (
          <div className="rounded-xl border border-dashed border-black/10 p-6 dark:border-white/15">
            <p className="text-sm font-medium">{t("没有符合当前条件的图标")}</p>
            <p className="text-xs text-zinc-500 dark:text-zinc-400">{t("尝试调整搜索词或显示状态。")}</p>
          </div>
        ) : (
          <ul className={viewMode === "grid" ? "grid grid-cols-[repeat(auto-fill,minmax(10rem,1fr))] gap-3" : "flex flex-col gap-2"}>
            {filtered.map((item) => {
              const selected = selection.includes(item.id);
              const deletesSource = itemDeletesSource(item, sourceSettings);
              const where = item.target_path || item.path;
              return (
                <li
                  key={item.id}
                  data-icon-id={item.id}
                  data-selection-key={item.id}
                  className={twMerge(
                    "flex items-center gap-3 rounded-xl border border-black/5 bg-white/80 p-2 dark:border-white/10 dark:bg-zinc-900/70",
                    viewMode === "grid" && "flex-col items-start",
                    selected && "ring-2 ring-[var(--primary,#087eb0)]",
                  )}
                >
                  <Checkbox aria-label={item.name || t("未命名")} checked={selected} onChange={() => toggleSelected(item.id)} />
                  {item.icon_base64 ? (
                    <img src={item.icon_base64.startsWith("data:") ? item.icon_base64 : `data:image/png;base64,${item.icon_base64}`} alt="" className="size-10 rounded-lg" />
                  ) : (
                    <span className="flex size-10 items-center justify-center rounded-lg bg-zinc-100 text-[10px] text-zinc-500 dark:text-zinc-400 dark:bg-zinc-800">
                      {t("无图标")}
                    </span>
                  )}
                  <div className="min-w-0 flex-1">
                    <div className="flex items-center gap-2">
                      <span className="truncate text-sm font-medium">{item.name || t("未命名")}</span>
                      <span
                        data-testid="visibility-badge"
                        className={twMerge(
                          "rounded-full px-1.5 text-[11px]",
                          item.hidden
                            ? "bg-orange-100 text-orange-700 dark:bg-orange-500/15 dark:text-orange-300"
                            : "bg-green-100 text-green-700 dark:bg-green-500/15 dark:text-green-300",
                        )}
                      >
                        {item.hidden ? t("Hidden") : t("显示中")}
                      </span>
                    </div>
                    <div className="truncate text-xs text-zinc-500 dark:text-zinc-400">{viewMode === "grid" ? (where ? lastPathComponent(where) : "-") : where}</div>
                  </div>
                  <div className="flex gap-1">
                    <Button disabled={busy} onClick={() => setPending({ type: item.hidden ? "unhide" : "hide", item })}>
                      {item.hidden ? t("显示") : t("隐藏")}
                    </Button>
                    <Button tone="danger" disabled={busy} onClick={() => setPending({ type: "delete", item })}>
                      {deletesSource ? t("删除（同时删除源文件）") : t("删除")}
                    </Button>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </div>

      <SectionCard title={t("删除图标时的源文件处理")}>
        <SwitchRow
          title={t("删除图标时同时删除源文件")}
          description={t("对所有图标生效：删除图标（包括“新建”创建的和拖入导入的）都会将其指向的源文件移入回收站。")}
          checked={sourceSettings.deleteIconSourceFile}
          onChange={(v) => void setSourceSetting("deleteIconSourceFile", v, "icon-library-delete-source")}
        />
        <SwitchRow
          title={t("仅“新建”创建的图标：删除时同时删除源文件")}
          description={
            sourceSettings.deleteIconSourceFile
              ? t("已由上方选项包含：所有图标的源文件都会被移入回收站。")
              : sourceSettings.deleteNewFileSource
                ? t("已开启：删除“新建”创建的图标时，其源文件会被移入回收站；拖入导入的图标不受影响。")
                : t("已关闭：删除“新建”创建的图标时仅从图标库移除，源文件保留在原位置。")
          }
          checked={sourceSettings.deleteIconSourceFile || sourceSettings.deleteNewFileSource}
          disabled={sourceSettings.deleteIconSourceFile}
          onChange={(v) => void setSourceSetting("deleteNewFileSource", v, "icon-library-delete-new-source")}
        />
        <SettingRow label={t("新建文件保存路径")} description={t("右键“新建”创建的文件将保存到该目录；未设置时保存到桌面。")}>
          <span className="max-w-64 truncate text-sm" data-testid="create-file-dir">
            {createFileTargetDir || t("桌面（默认）")}
          </span>
          <Button onClick={() => void chooseCreateFileDir()}>{t("选择目录")}</Button>
          {createFileTargetDir !== "" && <Button onClick={() => void saveCreateFileDir("")}>{t("恢复默认")}</Button>}
        </SettingRow>
      </SectionCard>

      {quickImportOpen && (
        <Suspense fallback={null}>
          <QuickImportDialog open={quickImportOpen} onOpenChange={setQuickImportOpen} onImported={() => void afterChange(true)} />
        </Suspense>
      )}
      {addIconOpen && (
        <Suspense fallback={null}>
          <AddIconDialog open={addIconOpen} onOpenChange={setAddIconOpen} onCreated={() => void afterChange(true)} />
        </Suspense>
      )}

      {organize !== null && (
        <Suspense fallback={null}>
          <AiOrganizeDialog
            open
            layoutViewMode={organize.viewMode}
            icons={items.filter((item) => !item.hidden)}
            customNames={organize.customNames}
            onClose={() => setOrganize(null)}
            onPreviewed={() => void afterChange()}
            onApplied={() => void afterChange()}
          />
        </Suspense>
      )}

      {pending !== null && (
        <ConfirmLayer
          title={pending.type === "hide" ? t("确认隐藏图标") : pending.type === "unhide" ? t("确认显示图标") : t("确认删除")}
          message={
            pending.type === "hide"
              ? t("将隐藏图标“{name}”。隐藏后不会在启动台显示。", { name: pending.item.name })
              : pending.type === "unhide"
                ? t("图标“{name}”将重新显示在启动台。", { name: pending.item.name })
                : itemDeletesSource(pending.item, sourceSettings)
                  ? t("将“{name}”移出图标库，并将其源文件移入回收站。", { name: pending.item.name })
                  : t("将“{name}”移出图标库，不会删除原始程序、文件或文件夹。", { name: pending.item.name })
          }
          confirmLabel={mutating ? t("处理中...") : pending.type === "hide" ? t("确认隐藏") : pending.type === "unhide" ? t("确认显示") : t("删除")}
          danger={pending.type === "delete"}
          busy={mutating}
          onCancel={() => setPending(null)}
          onConfirm={() => void confirmPending()}
        />
      )}

      {invalid !== null && (
        <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-6">
          <div role="dialog" aria-modal="true" aria-label={t("失效图标扫描")} className="flex max-h-[80vh] w-full max-w-2xl flex-col gap-3 rounded-2xl bg-white p-5 dark:bg-zinc-900">
            <h2 className="text-base font-semibold">{t("失效图标扫描")}</h2>
            <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("仅检查入口和目标是否存在；请确认网络盘或移动设备已连接。")}</p>
            {invalid.entries.length === 0 ? (
              <div>
                <p className="text-sm font-medium">{t("未发现失效图标")}</p>
                <p className="text-xs text-zinc-500 dark:text-zinc-400">{t("当前图标库中的入口和目标均可访问。")}</p>
              </div>
            ) : (
              <>
                <div className="flex items-center gap-3 text-sm">
                  <label className="inline-flex cursor-pointer items-center gap-2">
                    <Checkbox
                      checked={invalid.selected.length === invalid.entries.length}
                      mixed={invalid.selected.length > 0}
                      onChange={() =>
                        setInvalid({
                          ...invalid,
                          selected: invalid.selected.length === invalid.entries.length ? [] : invalid.entries.map((e) => e.id),
                        })
                      }
                    />
                    {t("全选")}
                  </label>
                  <span>{t("发现 {total} 项，已选择 {selected} 项。", { total: invalid.entries.length, selected: invalid.selected.length })}</span>
                </div>
                <ul className="flex flex-col gap-1 overflow-y-auto">
                  {invalid.entries.map((entry) => (
                    <li key={entry.id} className="flex items-center gap-2 text-sm">
                      <Checkbox
                        aria-label={entry.name || t("未命名")}
                        checked={invalid.selected.includes(entry.id)}
                        onChange={() =>
                          setInvalid({
                            ...invalid,
                            selected: invalid.selected.includes(entry.id)
                              ? invalid.selected.filter((id) => id !== entry.id)
                              : [...invalid.selected, entry.id],
                          })
                        }
                      />
                      <span className="font-medium">{entry.name || t("未命名")}</span>
                      <span className="text-xs text-orange-600">{t(invalidReasonText(entry.reason))}</span>
                      <span className="truncate text-xs text-zinc-500 dark:text-zinc-400">{entry.target_path || entry.path}</span>
                    </li>
                  ))}
                </ul>
              </>
            )}
            <div className="flex justify-end gap-2">
              {invalid.entries.length > 0 && (
                <Button tone="danger" disabled={deletingInvalid || invalid.selected.length === 0} onClick={() => void deleteInvalid()}>
                  {deletingInvalid ? t("正在删除...") : t("删除所选（{count}）", { count: invalid.selected.length })}
                </Button>
              )}
              <Button disabled={deletingInvalid} onClick={() => setInvalid(null)}>
                {t("关闭")}
              </Button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}

function ConfirmLayer(props: {
  title: string;
  message: string;
  confirmLabel: string;
  danger: boolean;
  busy: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const { t } = useI18n();
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-6">
      <div role="alertdialog" aria-modal="true" aria-label={props.title} className="flex w-full max-w-md flex-col gap-3 rounded-2xl bg-white p-5 dark:bg-zinc-900">
        <h2 className="text-base font-semibold">{props.title}</h2>
        <p className="text-sm text-zinc-600 dark:text-zinc-300">{props.message}</p>
        <div className="flex justify-end gap-2">
          <Button disabled={props.busy} onClick={props.onCancel}>
            {t("取消")}
          </Button>
          <Button tone={props.danger ? "danger" : "primary"} disabled={props.busy} onClick={props.onConfirm}>
            {props.confirmLabel}
          </Button>
        </div>
      </div>
    </div>
  );
}
