// The category knowledge base editor, opened from the AI tab: the rows the assistant uses,
// listed by category and searchable. Built-in rows take another category or are deleted
// (and restored); rows are added to a category; categories are created, renamed and deleted;
// everything goes back to the built-in table at once. Every change is written as it is made.

import { useMemo, useRef, useState, type FormEvent } from "react";
import { Check, FolderPlus, Pencil, Plus, RotateCcw, Search, Trash2, Undo2, X } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { useModalFocus } from "../controls/useModalFocus";
import { useI18n } from "../i18n";
import { Button, FOCUS_RING, TEXT_FIELD } from "../controls/controls";
import {
  NO_OVERRIDES,
  deleteCategory,
  deleteRow,
  knowledgeBaseView,
  restoreBuiltin,
  renameCategory,
  setCategory,
  trimWhiteSpace,
  type CategoryEntry,
  type CategoryOverrides,
  type CategoryRow,
} from "./iconCategories";
import { LOAD_FAILED_TEXT, useIconCategories, type Notice } from "./useIconCategories";

const DESCRIPTION =
  "整理图标时 AI 会参考这些「应用 → 分类」对应关系。内置条目可直接修改分类或删除（可恢复），与内置表同名的自定义条目优先生效；与提示词相互独立、即改即存。";
const NAME_IS_KEY = "名称是匹配键，不可修改；可修改其分类，或删除后新建条目。";
/** The sidebar's place for deleted built-in rows; no category can have this name. */
const DELETED = Symbol("deleted");

const ICON_BUTTON = twMerge(
  "inline-flex size-7 shrink-0 items-center justify-center rounded-md text-zinc-500 hover:bg-black/5 hover:text-zinc-900 disabled:cursor-not-allowed disabled:opacity-40 dark:text-zinc-400 dark:hover:bg-white/10 dark:hover:text-zinc-100",
  FOCUS_RING,
);

const BADGE: Record<CategoryRow["kind"] | "deleted", { text: string; className: string }> = {
  builtin: { text: "内置", className: "bg-zinc-100 text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300" },
  modified: { text: "已修改", className: "bg-amber-100 text-amber-800 dark:bg-amber-500/15 dark:text-amber-200" },
  custom: { text: "自定义", className: "bg-sky-100 text-sky-800 dark:bg-sky-500/15 dark:text-sky-200" },
  deleted: { text: "已删除", className: "bg-red-100 text-red-700 dark:bg-red-500/15 dark:text-red-200" },
};

function Badge({ kind }: { kind: keyof typeof BADGE }) {
  const { t } = useI18n();
  return (
    <span data-category-badge={kind} className={twMerge("shrink-0 rounded px-1.5 py-0.5 text-[11px] font-medium", BADGE[kind].className)}>
      {t(BADGE[kind].text)}
    </span>
  );
}

function matches(row: CategoryEntry, query: string): boolean {
  const needle = query.toLocaleLowerCase();
  return row.name.toLocaleLowerCase().includes(needle) || row.category.toLocaleLowerCase().includes(needle);
}

export function IconCategoryEditor({ onClose }: { onClose: () => void }) {
  const { t } = useI18n();
  const { state, change, notify, retry } = useIconCategories();
  const container = useRef<HTMLDivElement>(null);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState<string | typeof DELETED | null>(null);
  const [created, setCreated] = useState<string[]>([]);
  const [creating, setCreating] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<string | null>(null);
  const [confirmReset, setConfirmReset] = useState(false);
  const [newName, setNewName] = useState("");
  useModalFocus(container, { onEscape: onClose });

  const ready = state.status === "ready" ? state : null;
  const builtin = ready?.builtin ?? [];
  const overrides = ready?.overrides ?? NO_OVERRIDES;
  const view = useMemo(() => knowledgeBaseView(builtin, overrides, created), [builtin, overrides, created]);
  const categoryNames = view.groups.map((group) => group.name);
  const current =
    selected === DELETED
      ? DELETED
      : selected !== null && categoryNames.includes(selected)
        ? selected
        : (categoryNames[0] ?? (view.deleted.length > 0 ? DELETED : null));
  const group = typeof current === "string" ? view.groups.find((g) => g.name === current) : undefined;
  const trimmedQuery = trimWhiteSpace(query);
  const results = trimmedQuery === "" ? null : view.groups.flatMap((g) => g.rows.filter((row) => matches(row, trimmedQuery)));

  const apply = (next: CategoryOverrides, notice?: Notice) => {
    setConfirmReset(false);
    setConfirmDelete(null);
    return change(next, notice);
  };

  const createCategory = (event: FormEvent) => {
    event.preventDefault();
    const name = trimWhiteSpace(creating ?? "");
    if (name === "") return;
    if (categoryNames.includes(name)) {
      notify("error", { text: "分类「{name}」已存在", params: { name } });
      return;
    }
    setCreated((list) => [...list, name]);
    setCreating(null);
    setSelected(name);
    setQuery("");
    notify("success", { text: "已创建分类「{name}」，添加条目后生效", params: { name } });
  };

  const finishRename = (from: string, text: string) => {
    setRenaming(null);
    const to = trimWhiteSpace(text);
    if (to === "" || to === from) return;
    if (categoryNames.includes(to)) {
      notify("error", { text: "分类「{name}」已存在", params: { name: to } });
      return;
    }
    const notice = { text: "分类已重命名为「{name}」", params: { name: to } };
    const next = renameCategory(builtin, overrides, from, to);
    // A category still without rows lives only in the editor: nothing to write or undo.
    if (next === overrides) notify("success", notice);
    else if (!apply(next, notice)) return;
    setCreated((list) => list.map((name) => (name === from ? to : name)));
    setSelected(to);
  };

  const removeCategory = (name: string) => {
    if (confirmDelete !== name) {
      setConfirmDelete(name);
      return;
    }
    setCreated((list) => list.filter((item) => item !== name));
    setConfirmDelete(null);
    const notice = { text: "已删除分类「{name}」（内置条目可恢复）", params: { name } };
    const next = deleteCategory(builtin, overrides, name);
    if (next === overrides) notify("success", notice);
    else apply(next, notice);
  };

  const addRow = () => {
    const name = trimWhiteSpace(newName);
    if (name === "" || group === undefined) return;
    if (apply(setCategory(builtin, overrides, name, group.name))) setNewName("");
  };

  const removeRow = (row: CategoryRow) => {
    const fromTable = row.builtinCategory !== undefined;
    apply(deleteRow(builtin, overrides, row.name), {
      text: fromTable ? "已删除内置条目「{name}」（可恢复）" : "已删除「{name}」",
      params: { name: row.name },
    });
  };

  const resetAll = () => {
    if (!confirmReset) {
      setConfirmReset(true);
      return;
    }
    apply({ entries: [], deletedBuiltinNames: [] }, { text: "已恢复默认知识库" });
  };

  const rowView = (row: CategoryRow) => (
    <li key={row.name} data-category-row={row.name} className="flex items-center gap-2 py-1.5">
      <span className="min-w-0 flex-1 truncate text-sm" title={t(NAME_IS_KEY)}>
        {row.name}
      </span>
      <Badge kind={row.kind} />
      <select
        aria-label={`${t("分类")}: ${row.name}`}
        className={twMerge(TEXT_FIELD, "w-36 shrink-0 py-1")}
        value={row.category}
        onChange={(e) => apply(setCategory(builtin, overrides, row.name, e.target.value))}
      >
        {categoryNames.map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
      {row.kind === "modified" ? (
        <button
          type="button"
          className={ICON_BUTTON}
          title={t("恢复内置分类")}
          aria-label={`${t("恢复内置分类")}: ${row.name}`}
          onClick={() => apply(restoreBuiltin(overrides, row.name), { text: "已恢复内置分类" })}
        >
          <Undo2 className="size-4" aria-hidden />
        </button>
      ) : (
        <span className="size-7 shrink-0" aria-hidden />
      )}
      <button
        type="button"
        className={ICON_BUTTON}
        title={t("删除")}
        aria-label={`${t("删除")}: ${row.name}`}
        onClick={() => removeRow(row)}
      >
        <Trash2 className="size-4" aria-hidden />
      </button>
    </li>
  );

  const deletedView = (row: CategoryEntry) => (
    <li key={row.name} data-category-row={row.name} className="flex items-center gap-2 py-1.5">
      <span className="min-w-0 flex-1 truncate text-sm text-zinc-500 line-through dark:text-zinc-400">{row.name}</span>
      <span className="shrink-0 text-xs text-zinc-500 dark:text-zinc-400">{row.category}</span>
      <Badge kind="deleted" />
      <Button
        className="px-2 py-1"
        onClick={() => apply(restoreBuiltin(overrides, row.name), { text: "已恢复内置条目「{name}」", params: { name: row.name } })}
      >
        <RotateCcw className="size-3.5" aria-hidden />
        {t("恢复")}
      </Button>
    </li>
  );

  const body = () => {
    if (state.status === "loading") return <p className="p-4 text-sm text-zinc-500">{t("加载中...")}</p>;
    if (state.status === "failed") {
      return (
        <div className="flex flex-col items-start gap-3 p-4 text-sm">
          <p role="alert" className="break-words text-red-600 dark:text-red-400">
            {t(LOAD_FAILED_TEXT, { error: state.error })}
          </p>
          <Button onClick={retry}>{t("重试")}</Button>
        </div>
      );
    }
    if (results !== null) {
      return (
        <div className="min-h-0 flex-1 overflow-y-auto px-4 py-2">
          <div className="flex items-center justify-between py-1 text-sm font-medium">
            {t("搜索结果：{count} 条", { count: results.length })}
          </div>
          <ul className="divide-y divide-black/5 dark:divide-white/10">{results.map(rowView)}</ul>
        </div>
      );
    }
    return (
      <div className="flex min-h-0 flex-1">
        <nav className="flex w-48 shrink-0 flex-col gap-0.5 overflow-y-auto border-r border-black/5 p-2 dark:border-white/10">
          {view.groups.map((g) => (
            <button
              key={g.name}
              type="button"
              data-category={g.name}
              aria-current={current === g.name ? "true" : undefined}
              onClick={() => setSelected(g.name)}
              className={twMerge(
                "flex items-center justify-between gap-2 rounded-lg px-2.5 py-1.5 text-left text-sm",
                FOCUS_RING,
                current === g.name ? "bg-[var(--primary,#087eb0)]/10 font-medium text-[var(--primary,#087eb0)]" : "hover:bg-black/5 dark:hover:bg-white/5",
              )}
            >
              <span className="min-w-0 truncate">{g.name}</span>
              <span className="shrink-0 text-xs text-zinc-500 dark:text-zinc-400">{t("{count} 条", { count: g.rows.length })}</span>
            </button>
          ))}
          {creating !== null ? (
            <form onSubmit={createCategory}>
              <input
                autoFocus
                aria-label={t("新建分类")}
                placeholder={t("新建分类，回车创建")}
                className={twMerge(TEXT_FIELD, "w-full px-2 py-1")}
                value={creating}
                onChange={(e) => setCreating(e.target.value)}
                onBlur={() => setCreating(null)}
              />
            </form>
          ) : (
            <button
              type="button"
              onClick={() => setCreating("")}
              className={twMerge("flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 text-sm text-zinc-500 hover:bg-black/5 dark:text-zinc-400 dark:hover:bg-white/5", FOCUS_RING)}
            >
              <FolderPlus className="size-4" aria-hidden />
              {t("新建分类")}
            </button>
          )}
          {view.deleted.length > 0 && (
            <button
              type="button"
              data-category-deleted
              aria-current={current === DELETED ? "true" : undefined}
              onClick={() => setSelected(DELETED)}
              className={twMerge(
                "mt-2 flex items-center justify-between gap-2 rounded-lg px-2.5 py-1.5 text-left text-sm",
                FOCUS_RING,
                current === DELETED ? "bg-red-500/10 font-medium text-red-700 dark:text-red-300" : "hover:bg-black/5 dark:hover:bg-white/5",
              )}
            >
              <span>{t("已删除")}</span>
              <span className="text-xs text-zinc-500 dark:text-zinc-400">{t("{count} 条", { count: view.deleted.length })}</span>
            </button>
          )}
        </nav>
        <section className="flex min-w-0 flex-1 flex-col">
          {current === DELETED ? (
            <div className="min-h-0 flex-1 overflow-y-auto px-4 py-2">
              <ul className="divide-y divide-black/5 dark:divide-white/10">{view.deleted.map(deletedView)}</ul>
            </div>
          ) : group !== undefined ? (
            <>
              <div className="flex items-center gap-2 border-b border-black/5 px-4 py-2 dark:border-white/10">
                {renaming === group.name ? (
                  <input
                    autoFocus
                    aria-label={t("重命名分类")}
                    defaultValue={group.name}
                    className={twMerge(TEXT_FIELD, "min-w-0 flex-1 py-1")}
                    onBlur={(e) => finishRename(group.name, e.target.value)}
                    onKeyDown={(e) => {
                      // Leaving the field finishes the rename, so Enter only leaves it.
                      if (e.key === "Enter") e.currentTarget.blur();
                    }}
                  />
                ) : (
                  <h3 className="min-w-0 flex-1 truncate text-sm font-semibold">{group.name}</h3>
                )}
                <span className="shrink-0 text-xs text-zinc-500 dark:text-zinc-400">{t("{count} 条", { count: group.rows.length })}</span>
                <button type="button" className={ICON_BUTTON} title={t("重命名分类")} aria-label={t("重命名分类")} onClick={() => setRenaming(group.name)}>
                  <Pencil className="size-4" aria-hidden />
                </button>
                <button
                  type="button"
                  className={twMerge(ICON_BUTTON, confirmDelete === group.name && "w-auto gap-1 px-2 text-red-600 dark:text-red-400")}
                  title={t(confirmDelete === group.name ? "再次点击确认删除" : "删除分类")}
                  aria-label={t(confirmDelete === group.name ? "再次点击确认删除" : "删除分类")}
                  onClick={() => removeCategory(group.name)}
                >
                  <Trash2 className="size-4" aria-hidden />
                  {confirmDelete === group.name && <span className="text-xs">{t("再次点击确认删除")}</span>}
                </button>
              </div>
              <form
                onSubmit={(e) => {
                  e.preventDefault();
                  addRow();
                }}
                className="flex items-center gap-2 px-4 pt-3">
                <input
                  aria-label={t("应用或网站名称")}
                  placeholder={t("应用或网站名称")}
                  className={twMerge(TEXT_FIELD, "min-w-0 flex-1 py-1")}
                  value={newName}
                  onChange={(e) => setNewName(e.target.value)}
                />
                <Button className="py-1" disabled={trimWhiteSpace(newName) === ""} onClick={addRow}>
                  <Plus className="size-4" aria-hidden />
                  {t("添加分类条目")}
                </Button>
              </form>
              <div className="min-h-0 flex-1 overflow-y-auto px-4 py-2">
                {group.rows.length === 0 ? (
                  <p className="py-6 text-center text-sm text-zinc-500 dark:text-zinc-400">{t("此分类暂无条目")}</p>
                ) : (
                  <ul className="divide-y divide-black/5 dark:divide-white/10">{group.rows.map(rowView)}</ul>
                )}
              </div>
            </>
          ) : null}
        </section>
      </div>
    );
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={container}
        role="dialog"
        aria-modal="true"
        aria-label={t("图标分类知识库")}
        data-testid="icon-category-editor"
        className="flex h-[85vh] max-h-[44rem] w-full max-w-4xl flex-col overflow-hidden rounded-2xl bg-white text-zinc-900 shadow-xl dark:bg-zinc-900 dark:text-zinc-100"
      >
        <div className="flex items-start gap-3 px-5 pt-5">
          <div className="min-w-0 flex-1">
            <h2 className="text-base font-semibold">{t("图标分类知识库")}</h2>
            <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">{t(DESCRIPTION)}</p>
          </div>
          <button type="button" className={ICON_BUTTON} aria-label={t("关闭")} onClick={onClose}>
            <X className="size-4" aria-hidden />
          </button>
        </div>
        <div className="flex flex-wrap items-center gap-2 px-5 py-3">
          <div className="relative min-w-[12rem] flex-1">
            <Search className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-zinc-400" aria-hidden />
            <input
              type="text"
              aria-label={t("搜索应用或分类...")}
              placeholder={t("搜索应用或分类...")}
              className={twMerge(TEXT_FIELD, "w-full pl-8")}
              value={query}
              disabled={ready === null}
              onChange={(e) => setQuery(e.target.value)}
            />
          </div>
          {query !== "" && <Button onClick={() => setQuery("")}>{t("清除")}</Button>}
          <Button tone={confirmReset ? "danger" : "default"} disabled={ready === null} onClick={resetAll}>
            {confirmReset ? <Check className="size-4" aria-hidden /> : <RotateCcw className="size-4" aria-hidden />}
            {confirmReset ? t("确认清空？") : t("恢复默认")}
          </Button>
        </div>
        {ready !== null && (
          <p data-testid="icon-category-summary" className="px-5 pb-2 text-xs text-zinc-500 dark:text-zinc-400">
            {t("共 {count} 个分类 · {total} 条生效 · {deleted} 条已删除", {
              count: view.groups.length,
              total: view.total,
              deleted: view.deleted.length,
            })}
          </p>
        )}
        <div className="flex min-h-0 flex-1 flex-col border-t border-black/5 dark:border-white/10">{body()}</div>
      </div>
    </div>
  );
}

export default IconCategoryEditor;
