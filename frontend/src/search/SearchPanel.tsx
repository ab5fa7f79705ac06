// The search panel under the launchpad's search bar: the source switch, the
// match options and sort, recent searches, the icon and best-match grid, the
// file list (drawn row by row as it scrolls, pages fetched on the way) and the
// preview pane with its width handle. Loaded on first use.

import { AlertCircle, Clock, Eye, EyeOff, File, Folder, Loader2, RotateCw, X } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useI18n } from "../i18n";
import type { IconSearchHit } from "./iconSearch";
import { ResultIconCache } from "./resultIcons";
import type { SearchSource } from "./searchKeyboard";
import type { SearchHistoryEntry } from "./searchHistory";
import { SORT_GROUPS, sortLabel, sortValues } from "./searchPanelLabels";
import { searchFilterOptions, type SearchSortValue } from "./searchSettings";
import { runtimeStateText, type SearchPreview, type SearchResultItem, type SearchRuntimeState } from "./searchTypes";

export interface SearchPanelProps {
  source: SearchSource;
  keyword: string;
  onSourceChange: (source: SearchSource) => void;
  visible: boolean;
  loading: boolean;
  searchPending: boolean;
  loadingMore: boolean;
  error: string | null;
  onRetry: () => void;
  runtimeState: SearchRuntimeState;
  totalResults: number;
  loadedCount: number;
  pageSize: number;
  hasCommittedQuery: boolean;
  getItemAt: (index: number) => SearchResultItem | undefined;
  selectedItem: SearchResultItem | null;
  selectedIndex: number;
  iconResults: IconSearchHit[];
  selectedIconIndex: number;
  onSelectIcon: (index: number) => void;
  onActivateIcon: (index: number) => void;
  onShortcutColumnCountChange: (columns: number) => void;
  matchPath: boolean;
  onMatchPathChange: (on: boolean) => void;
  matchCase: boolean;
  onMatchCaseChange: (on: boolean) => void;
  regex: boolean;
  onRegexChange: (on: boolean) => void;
  wholeWord: boolean;
  onWholeWordChange: (on: boolean) => void;
  sort: SearchSortValue;
  onSortChange: (sort: SearchSortValue) => void;
  history: SearchHistoryEntry[];
  onHistorySelect: (entry: SearchHistoryEntry) => void;
  onHistoryRemove: (index: number) => void;
  onHistoryClear: () => void;
  preview: SearchPreview | null;
  previewLoading: boolean;
  previewError: string | null;
  previewVisible: boolean;
  onPreviewToggle: () => void;
  onVisibleRangeChange: (start: number, end: number) => void;
  onSelect: (index: number) => void;
  allowDoubleClickOpen: boolean;
  onActivate: (index: number) => void;
  /** Changes whenever a page of results lands. */
  pagesVersion?: number;
}

export const RESULT_ROW_HEIGHT = 44;
const ICON_TILE_WIDTH = 96;
const PREVIEW_WIDTH = { min: 220, max: 520, initial: 300 };

const SOURCES: ReadonlyArray<{ value: SearchSource; label: string }> = [
  { value: "all", label: "全部" },
  { value: "icons", label: "图标" },
  { value: "everything", label: "系统文件" },
];

const chip = (on: boolean) =>
  `rounded-full border px-2.5 py-0.5 text-xs transition-colors ${
    on
      ? "border-[var(--primary,#087eb0)] bg-[var(--primary,#087eb0)] text-white"
      : "border-zinc-300/70 bg-white/60 text-zinc-700 hover:bg-white dark:border-white/15 dark:bg-white/5 dark:text-zinc-200 dark:hover:bg-white/10"
  }`;

export default function SearchPanel(props: SearchPanelProps) {
  const { t } = useI18n();
  const [previewWidth, setPreviewWidth] = useState(PREVIEW_WIDTH.initial);
  const showFiles = props.source !== "icons";
  const showIcons = props.source !== "everything";
  const hasKeyword = props.keyword.trim() !== "";

  if (!props.visible) return null;

  return (
    <section
      data-search-panel=""
      data-testid="search-panel"
      data-search-source={props.source}
      aria-label={t("搜索")}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      className="launchpad-search-panel absolute left-1/2 top-full z-30 mt-3 flex h-[min(34rem,calc(100vh-7rem))] w-[min(60rem,calc(100vw-3rem))] -translate-x-1/2 flex-col overflow-hidden rounded-2xl border border-white/40 bg-white/80 text-zinc-900 shadow-2xl backdrop-blur-2xl dark:border-white/10 dark:bg-zinc-900/85 dark:text-zinc-100"
    >
      <header className="flex flex-wrap items-center gap-2 border-b border-zinc-200/70 px-3 py-2 dark:border-white/10">
        <div role="tablist" aria-label={t("搜索选项")} className="flex gap-1">
          {SOURCES.map((source) => (
            <button
              key={source.value}
              type="button"
              role="tab"
              aria-selected={props.source === source.value}
              data-testid={`search-source-${source.value}`}
              onClick={() => props.onSourceChange(source.value)}
              className={chip(props.source === source.value)}
            >
              {t(source.label)}
            </button>
          ))}
        </div>
        {showFiles && (
          <div className="flex flex-wrap items-center gap-1" aria-label={t("匹配选项")} role="group">
            <OptionChip label={t("区分大小写")} on={props.matchCase} onChange={props.onMatchCaseChange} />
            <OptionChip label={t("全字匹配")} on={props.wholeWord} onChange={props.onWholeWordChange} />
            <OptionChip label={t("匹配路径")} on={props.matchPath} onChange={props.onMatchPathChange} />
            <OptionChip label={t("正则")} title={t("正则表达式")} on={props.regex} onChange={props.onRegexChange} />
            <select
              aria-label={t("搜索排序")}
              data-testid="search-sort"
              value={props.sort}
              onChange={(e) => props.onSortChange(e.target.value as SearchSortValue)}
              className="max-w-[11rem] rounded-full border border-zinc-300/70 bg-white/70 px-2 py-0.5 text-xs dark:border-white/15 dark:bg-zinc-800"
            >
              <option value="relevance">{t(sortLabel("relevance"))}</option>
              {SORT_GROUPS.map((group) => (
                <optgroup key={group.label} label={t(group.label)}>
                  {group.fields.flatMap(sortValues).map((value) => (
                    <option key={value} value={value}>
                      {t(sortLabel(value))}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
          </div>
        )}
        <span className="flex-1" />
        {showFiles && props.hasCommittedQuery && props.error === null && (
          <span data-testid="search-total" className="text-xs text-zinc-500 dark:text-zinc-400">
            {t("{count} 项", { count: props.totalResults.toLocaleString() })}
          </span>
        )}
        {showFiles && (
          <button
            type="button"
            onClick={props.onPreviewToggle}
            aria-pressed={props.previewVisible}
            className="flex items-center gap-1 rounded-full px-2 py-0.5 text-xs text-zinc-600 hover:bg-zinc-200/60 dark:text-zinc-300 dark:hover:bg-white/10"
          >
            {props.previewVisible ? <EyeOff size={14} aria-hidden="true" /> : <Eye size={14} aria-hidden="true" />}
            {props.previewVisible ? t("隐藏预览") : t("显示预览")}
          </button>
        )}
      </header>

      <div className="flex min-h-0 flex-1">
        <div className="flex min-h-0 min-w-0 flex-1 flex-col">
          {!hasKeyword ? (
            props.source === "icons" ? (
              <Notice>{t("输入关键词以搜索图标库。")}</Notice>
            ) : (
              <HistoryList {...props} />
            )
          ) : (
            <>
              {showIcons && (
                <IconHits
                  hits={props.iconResults}
                  selectedIndex={props.selectedIconIndex}
                  onSelect={props.onSelectIcon}
                  onActivate={props.onActivateIcon}
                  onColumnsChange={props.onShortcutColumnCountChange}
                  fill={props.source === "icons"}
                  showEmpty={props.source === "icons"}
                  title={props.source === "all" ? t("最佳匹配") : null}
                />
              )}
              {showFiles && <FileResults {...props} />}
            </>
          )}
        </div>
        {showFiles && props.previewVisible && (
          <PreviewPane {...props} width={previewWidth} onWidthChange={setPreviewWidth} />
        )}
      </div>
    </section>
  );
}

function OptionChip(props: { label: string; title?: string; on: boolean; onChange: (on: boolean) => void }) {
  return (
    <button type="button" aria-pressed={props.on} title={props.title ?? props.label} onClick={() => props.onChange(!props.on)} className={chip(props.on)}>
      {props.label}
    </button>
  );
}

function Notice(props: { children: React.ReactNode; testId?: string; role?: string }) {
  return (
    <div role={props.role} data-testid={props.testId} className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center text-sm text-zinc-500 dark:text-zinc-400">
      {props.children}
    </div>
  );
}

function HistoryList(props: SearchPanelProps) {
  const { t } = useI18n();
  if (props.history.length === 0) return <Notice testId="search-history-empty">{t("开始输入即可搜索，最近搜索会显示在这里。")}</Notice>;
  return (
    <div data-testid="search-history" className="min-h-0 flex-1 overflow-y-auto p-3">
      <div className="mb-2 flex items-start gap-2">
        <div className="flex-1">
          <h2 className="text-sm font-medium">{t("最近搜索")}</h2>
          <p className="text-xs text-zinc-500 dark:text-zinc-400">{t("可恢复之前搜索的关键词、筛选器、匹配选项和排序方式。")}</p>
        </div>
        <button type="button" onClick={props.onHistoryClear} className="rounded-full px-2 py-0.5 text-xs text-zinc-600 hover:bg-zinc-200/60 dark:text-zinc-300 dark:hover:bg-white/10">
          {t("清空")}
        </button>
      </div>
      <ul className="flex flex-col gap-0.5">
        {props.history.map((entry, index) => {
          const filter = searchFilterOptions.find((option) => option.value === entry.filter);
          const flags = [
            entry.matchCase && t("区分大小写"),
            entry.wholeWord && t("全字匹配"),
            entry.matchPath && t("匹配路径"),
            entry.regex && t("正则"),
            entry.sort !== "relevance" && t(sortLabel(entry.sort)),
          ].filter(Boolean);
          return (
            <li key={`${entry.keyword}-${index}`} className="group flex items-center gap-2 rounded-lg px-2 py-1.5 hover:bg-zinc-200/60 dark:hover:bg-white/10">
              <Clock size={14} aria-hidden="true" className="shrink-0 opacity-60" />
              <button type="button" data-testid="search-history-entry" onClick={() => props.onHistorySelect(entry)} className="flex min-w-0 flex-1 items-baseline gap-2 text-left">
                <span className="truncate text-sm">{entry.keyword}</span>
                <span className="truncate text-xs text-zinc-500 dark:text-zinc-400">
                  {[entry.filter !== "all" && filter ? t(filter.label) : null, ...flags].filter(Boolean).join(" · ")}
                </span>
              </button>
              <button type="button" aria-label={t("删除")} title={t("删除")} onClick={() => props.onHistoryRemove(index)} className="rounded p-0.5 opacity-60 hover:opacity-100">
                <X size={14} aria-hidden="true" />
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function HitPicture({ hit }: { hit: IconSearchHit }) {
  const src = hit.kind === "icon" ? hit.icon.icon_base64 : null;
  if (src) return <img src={src} alt="" draggable={false} className="h-10 w-10 rounded-[var(--launchpad-icon-corner-radius,22%)] object-contain" />;
  const isFolder = hit.kind === "catalog" && hit.entry.isFolder;
  return (
    <span className="flex h-10 w-10 items-center justify-center rounded-xl bg-zinc-200/80 dark:bg-white/10">
      {isFolder ? <Folder size={20} aria-hidden="true" /> : <File size={20} aria-hidden="true" />}
    </span>
  );
}

function IconHits(props: {
  hits: IconSearchHit[];
  selectedIndex: number;
  onSelect: (index: number) => void;
  onActivate: (index: number) => void;
  onColumnsChange: (columns: number) => void;
  fill: boolean;
  showEmpty: boolean;
  title: string | null;
}) {
  const { t } = useI18n();
  const gridRef = useRef<HTMLDivElement>(null);
  const { onColumnsChange } = props;
  useLayoutEffect(() => {
    const grid = gridRef.current;
    if (grid === null) return;
    const report = () => onColumnsChange(Math.max(1, Math.floor(grid.clientWidth / ICON_TILE_WIDTH)));
    report();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(report);
    observer.observe(grid);
    return () => observer.disconnect();
  }, [onColumnsChange, props.hits.length]);

  if (props.hits.length === 0) {
    return props.showEmpty ? <Notice testId="search-icons-empty">{t("没有匹配的图标。")}</Notice> : null;
  }
  return (
    <div className={`${props.fill ? "min-h-0 flex-1 overflow-y-auto" : "max-h-[9.5rem] shrink-0 overflow-y-auto"} border-b border-zinc-200/70 px-3 py-2 dark:border-white/10`}>
      {props.title !== null && <h2 className="mb-1 text-xs font-medium text-zinc-500 dark:text-zinc-400">{props.title}</h2>}
      <div ref={gridRef} role="listbox" aria-label={props.title ?? t("图标")} data-testid="search-icon-results" className="grid" style={{ gridTemplateColumns: `repeat(auto-fill, minmax(${ICON_TILE_WIDTH}px, 1fr))` }}>
        {props.hits.map((hit, index) => (
          <button
            key={hit.key}
            type="button"
            role="option"
            aria-selected={index === props.selectedIndex}
            data-testid="search-icon-hit"
            data-hit-kind={hit.kind}
            title={hit.path}
            onMouseEnter={() => props.onSelect(index)}
            onClick={() => props.onActivate(index)}
            className={`flex flex-col items-center gap-1 rounded-xl px-1 py-1.5 text-xs ${
              index === props.selectedIndex ? "bg-[var(--primary,#087eb0)]/20 ring-1 ring-[var(--primary,#087eb0)]" : "hover:bg-zinc-200/60 dark:hover:bg-white/10"
            }`}
          >
            <HitPicture hit={hit} />
            <span className="line-clamp-2 w-full break-all text-center">{hit.name}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

/** The engine's highlighted text marks matches between "*" pairs. */
function Highlighted({ text, fallback }: { text: string; fallback: string }) {
  if (text === "") return <>{fallback}</>;
  const parts = text.split("*");
  return (
    <>
      {parts.map((part, index) =>
        index % 2 === 1 ? (
          <mark key={index} className="rounded-sm bg-amber-200/80 px-0 text-inherit dark:bg-amber-400/30">
            {part}
          </mark>
        ) : (
          <span key={index}>{part}</span>
        ),
      )}
    </>
  );
}

function FileResults(props: SearchPanelProps) {
  const { t } = useI18n();
  const listRef = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [height, setHeight] = useState(320);
  const [icons] = useState(() => new ResultIconCache());
  const [iconVersion, setIconVersion] = useState(0);

  useLayoutEffect(() => {
    const list = listRef.current;
    if (list === null) return;
    const measure = () => setHeight(list.clientHeight || 320);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(list);
    return () => observer.disconnect();
  }, [props.hasCommittedQuery, props.error]);

  const first = Math.max(0, Math.floor(scrollTop / RESULT_ROW_HEIGHT) - 4);
  const last = Math.min(props.totalResults, Math.ceil((scrollTop + height) / RESULT_ROW_HEIGHT) + 4);
  const { onVisibleRangeChange } = props;
  useEffect(() => {
    if (props.hasCommittedQuery) onVisibleRangeChange(first, last);
  }, [first, last, props.hasCommittedQuery, props.loadedCount, onVisibleRangeChange]);

  // Back to the top for a new keyword's results.
  useEffect(() => {
    listRef.current?.scrollTo({ top: 0 });
    setScrollTop(0);
  }, [props.keyword, props.hasCommittedQuery]);

  // One icon batch per page that has landed.
  useEffect(() => {
    const pages = Math.ceil(props.loadedCount / Math.max(1, props.pageSize));
    let active = true;
    for (let page = 0; page < pages; page += 1) {
      const items: SearchResultItem[] = [];
      for (let i = page * props.pageSize; i < Math.min(props.loadedCount, (page + 1) * props.pageSize); i += 1) {
        const item = props.getItemAt(i);
        if (item !== undefined) items.push(item);
      }
      void icons.loadPage(items).then((arrived) => active && arrived && setIconVersion((v) => v + 1));
    }
    return () => {
      active = false;
    };
  }, [props.loadedCount, props.pagesVersion, props.pageSize, props.getItemAt, icons]);

  // Marks the frame that first shows a keyword's first page (read by the typing benchmark).
  const firstRowPath = props.hasCommittedQuery ? props.getItemAt(0)?.path : undefined;
  const { keyword } = props;
  useEffect(() => {
    if (firstRowPath === undefined) return;
    const frame = requestAnimationFrame(() => performance.mark("search:first-page-painted", { detail: { keyword, firstPath: firstRowPath } }));
    return () => cancelAnimationFrame(frame);
    // Only a new first page counts, not every keystroke over the same results.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [firstRowPath, props.pagesVersion]);

  // Keep the selected row in view.
  useEffect(() => {
    const list = listRef.current;
    if (list === null || props.selectedIndex < 0) return;
    const top = props.selectedIndex * RESULT_ROW_HEIGHT;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + RESULT_ROW_HEIGHT > list.scrollTop + list.clientHeight) list.scrollTop = top + RESULT_ROW_HEIGHT - list.clientHeight;
  }, [props.selectedIndex]);

  const stateText = runtimeStateText(props.runtimeState);
  const blocked = props.runtimeState === "not_installed" || props.runtimeState === "unavailable";
  if (props.error !== null || (blocked && !props.hasCommittedQuery)) {
    return (
      <Notice role="alert" testId="search-error">
        <AlertCircle size={20} aria-hidden="true" className="text-red-500" />
        <span data-runtime-state={props.runtimeState}>{t(props.error ?? stateText ?? "")}</span>
        <RetryButton onRetry={props.onRetry} />
      </Notice>
    );
  }
  if (!props.hasCommittedQuery) {
    return (
      <Notice testId="search-loading">
        <Loader2 size={18} aria-hidden="true" className="animate-spin" />
        {t(stateText ?? "搜索中...")}
      </Notice>
    );
  }
  if (props.totalResults === 0 && !props.loading) {
    return props.searchPending ? (
      <Notice testId="search-loading">
        <Loader2 size={18} aria-hidden="true" className="animate-spin" />
        {t("搜索中...")}
      </Notice>
    ) : (
      <Notice testId="search-no-results">{t("没有结果")}</Notice>
    );
  }

  const rows = [];
  for (let index = first; index < last; index += 1) {
    const item = props.getItemAt(index);
    const selected = index === props.selectedIndex;
    const picture = item ? icons.get(item.path) : undefined;
    rows.push(
      <div
        key={index}
        role="option"
        aria-selected={selected}
        data-testid="search-result"
        data-index={index}
        data-path={item?.path}
        title={item?.path}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => item && props.onSelect(index)}
        onDoubleClick={() => item && props.allowDoubleClickOpen && props.onActivate(index)}
        style={{ top: index * RESULT_ROW_HEIGHT, height: RESULT_ROW_HEIGHT }}
        className={`absolute inset-x-0 flex cursor-default items-center gap-2.5 px-3 ${
          selected ? "bg-[var(--primary,#087eb0)]/20" : "hover:bg-zinc-200/50 dark:hover:bg-white/5"
        }`}
      >
        {picture ? (
          <img src={picture} alt="" className="h-6 w-6 shrink-0" draggable={false} />
        ) : item?.isFolder ? (
          <Folder size={22} aria-hidden="true" className="shrink-0 text-amber-500" />
        ) : (
          <File size={22} aria-hidden="true" className="shrink-0 text-zinc-400" />
        )}
        {item ? (
          <div className="min-w-0 flex-1 leading-tight">
            <div className="truncate text-sm">
              <Highlighted text={item.highlightedName} fallback={item.name} />
            </div>
            <div className="truncate text-xs text-zinc-500 dark:text-zinc-400">
              <Highlighted text={props.matchPath ? item.highlightedPath : ""} fallback={item.parent} />
            </div>
          </div>
        ) : (
          <div className="h-3 flex-1 animate-pulse rounded bg-zinc-200/80 dark:bg-white/10" />
        )}
      </div>,
    );
  }

  return (
    <div className="relative flex min-h-0 flex-1 flex-col" data-iconversion={iconVersion}>
      <div
        ref={listRef}
        role="listbox"
        aria-label={t("系统文件")}
        data-testid="search-results"
        data-keyword={props.keyword}
        onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
        className="relative min-h-0 flex-1 overflow-y-auto"
      >
        <div style={{ height: props.totalResults * RESULT_ROW_HEIGHT }} className="relative">
          {rows}
        </div>
      </div>
      {(props.loadingMore || props.loading) && (
        <div data-testid="search-loading-more" className="pointer-events-none absolute bottom-2 left-1/2 flex -translate-x-1/2 items-center gap-1.5 rounded-full bg-white/90 px-3 py-1 text-xs shadow dark:bg-zinc-800/90">
          <Loader2 size={12} aria-hidden="true" className="animate-spin" />
          {props.loading ? t("搜索中...") : t("正在加载更多...")}
        </div>
      )}
    </div>
  );
}

function RetryButton({ onRetry }: { onRetry: () => void }) {
  const { t } = useI18n();
  return (
    <button type="button" data-testid="search-retry" onClick={onRetry} className="mt-1 flex items-center gap-1 rounded-full bg-[var(--primary,#087eb0)] px-3 py-1 text-xs text-white">
      <RotateCw size={12} aria-hidden="true" />
      {t("重试")}
    </button>
  );
}

function formatSize(bytes: number): string {
  const units = ["B", "KB", "MB", "GB"];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${unit === 0 ? value : value.toFixed(1)} ${units[unit]}`;
}

function PreviewPane(props: SearchPanelProps & { width: number; onWidthChange: (width: number) => void }) {
  const { t, locale } = useI18n();
  const drag = useRef<{ x: number; width: number } | null>(null);
  const { onWidthChange } = props;
  const clampWidth = useMemo(() => (w: number) => Math.min(PREVIEW_WIDTH.max, Math.max(PREVIEW_WIDTH.min, Math.round(w))), []);

  const preview = props.preview;
  let body: React.ReactNode;
  if (props.selectedItem === null) body = <Notice>{t("选择一个结果后，可在这里查看预览。")}</Notice>;
  else if (props.previewLoading) body = <Notice>{t("正在加载预览...")}</Notice>;
  else if (props.previewError !== null || preview === null)
    body = <Notice role="alert">{props.previewError ?? t("暂无内联预览")}</Notice>;
  else {
    body = (
      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3 text-xs">
        <div className="break-all text-sm font-medium">{preview.name}</div>
        <div className="break-all text-zinc-500 dark:text-zinc-400">{preview.path}</div>
        <div>{t("大小：{value}", { value: preview.size === null ? (preview.isDirectory ? t("未知") : t("未知大小")) : formatSize(preview.size) })}</div>
        <div>{t("修改时间：{value}", { value: preview.modifiedAt === null ? t("未知") : new Date(preview.modifiedAt).toLocaleString(locale) })}</div>
        <div>{t("类型：{value}", { value: preview.isDirectory ? t("文件夹") : preview.mimeType ?? (preview.extension || t("未知")) })}</div>
        {preview.kind === "image" && preview.imageDataUrl !== null && (
          <img src={preview.imageDataUrl} alt={preview.name} className="max-h-64 w-full rounded-lg object-contain" />
        )}
        {preview.kind === "text" && (
          <div className="flex flex-col gap-1">
            <div className="font-medium">{t("文本预览")}</div>
            {preview.textSnippet ? (
              <pre className="max-h-72 overflow-auto whitespace-pre-wrap break-all rounded-lg bg-zinc-100 p-2 font-mono text-[11px] dark:bg-black/30">{preview.textSnippet}</pre>
            ) : (
              <span className="text-zinc-500">{t("没有可用的文本预览。")}</span>
            )}
            {preview.textTruncated && <span className="text-zinc-500">{t("为保证加载速度，预览内容已截断。")}</span>}
          </div>
        )}
        {preview.isDirectory && <div className="text-zinc-500">{t("文件夹预览")}</div>}
        {preview.kind === "info" && !preview.isDirectory && <div className="text-zinc-500">{t("暂无内联预览")}</div>}
      </div>
    );
  }

  return (
    <aside data-testid="search-preview" style={{ width: props.width }} className="relative flex shrink-0 flex-col border-l border-zinc-200/70 dark:border-white/10">
      <div
        role="separator"
        aria-orientation="vertical"
        aria-label={t("调整预览宽度")}
        aria-valuenow={props.width}
        aria-valuemin={PREVIEW_WIDTH.min}
        aria-valuemax={PREVIEW_WIDTH.max}
        tabIndex={0}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          drag.current = { x: e.clientX, width: props.width };
        }}
        onPointerMove={(e) => {
          if (drag.current !== null) onWidthChange(clampWidth(drag.current.width + drag.current.x - e.clientX));
        }}
        onPointerUp={() => (drag.current = null)}
        onPointerCancel={() => (drag.current = null)}
        onKeyDown={(e) => {
          if (e.key === "ArrowLeft") onWidthChange(clampWidth(props.width + 16));
          else if (e.key === "ArrowRight") onWidthChange(clampWidth(props.width - 16));
        }}
        className="absolute inset-y-0 -left-1 z-10 w-2 cursor-col-resize hover:bg-[var(--primary,#087eb0)]/30"
      />
      {body}
    </aside>
  );
}
