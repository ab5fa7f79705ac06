// The launchpad's search: the search bar with its filter button and menu, and
// the search panel (loaded the first time it opens, then kept). The page puts
// `bar` into its search shell and `panel` on the surface, and reads the
// keyword and the panel's visibility for its background and Escape rules.

import { Check, ChevronDown } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { invoke } from "../../ipc";
import { useI18n } from "../../i18n";
import { useToast } from "../../toast/ToastProvider";
import { handleSearchKeyboard, type SearchKeyEvent, type SearchSource } from "../../search/searchKeyboard";
import { searchFilterOptions } from "../../search/searchSettings";
import { useIconSearchResults } from "../../search/useIconSearchResults";
import { useLaunchpadSearch } from "../../search/useLaunchpadSearch";
import { useSearchPreview } from "../../search/useSearchPreview";
import { iconStore } from "../iconStore";
import type { IconListItem } from "../../layout/types";
import { placeFloatingMenu, type FloatingMenuPlacement } from "./floatingMenu";

const SearchPanel = lazy(() => import("../../search/SearchPanel"));

const SEARCH_TEXTS: Record<SearchSource, { placeholder: string; label: string }> = {
  all: { placeholder: "搜索应用、快捷入口、文件和文件夹...", label: "搜索全部内容" },
  everything: { placeholder: "搜索文件和文件夹...", label: "搜索文件" },
  icons: { placeholder: "搜索快捷入口...", label: "搜索快捷入口" },
};

const FILTER_MENU_WIDTH = 192;

function isEditable(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.tagName === "SELECT" || target.isContentEditable);
}

export function useLaunchpadSearchArea(options: {
  icons: readonly IconListItem[];
  searchInputRef: React.RefObject<HTMLInputElement | null>;
  /** False in selection and assistant mode: the panel is not shown then. */
  panelAllowed: boolean;
  requestCloseLaunchpad: () => void;
}) {
  const { t } = useI18n();
  const toast = useToast();
  const [source, setSource] = useState<SearchSource>("all");
  const [panelOpen, setPanelOpen] = useState(false);
  const [panelMounted, setPanelMounted] = useState(false);
  const [previewVisible, setPreviewVisible] = useState(true);
  const [filterMenuOpen, setFilterMenuOpen] = useState(false);
  const [selectedIconIndex, setSelectedIconIndex] = useState(-1);
  const [iconColumns, setIconColumns] = useState(6);
  const search = useLaunchpadSearch({ enabled: source !== "icons" });
  const panelVisible = panelOpen && options.panelAllowed;

  const openPanel = useCallback(() => {
    setPanelOpen(true);
    setPanelMounted(true);
  }, []);
  const closePanel = useCallback(() => {
    setPanelOpen(false);
    setFilterMenuOpen(false);
  }, []);

  // The settings may have changed in the settings window since the last time.
  // The engine is started (or its state asked for) the first time file search can be used, not at page load.
  const { reloadSettings, ensureRuntime } = search;
  const runtimeAsked = useRef(false);
  useEffect(() => {
    if (!panelVisible) return;
    void reloadSettings().then(() => {
      if (runtimeAsked.current || source === "icons") return;
      runtimeAsked.current = true;
      void ensureRuntime();
    });
  }, [panelVisible, reloadSettings, ensureRuntime, source]);

  const icons = useIconSearchResults(
    options.icons as IconListItem[],
    search.keyword,
    source,
    search.bestMatchCandidates,
    panelVisible,
    search.settings.bestMatchFolders,
  );
  const iconResults = icons.results;

  // A new keyword or source starts without an icon selection; the icons source selects its first hit.
  useEffect(() => {
    setSelectedIconIndex(source === "icons" && search.settings.autoSelectFirst && iconResults.length > 0 ? 0 : -1);
  }, [search.keyword, source, iconResults.length, search.settings.autoSelectFirst]);

  const selectedItem = source === "icons" || search.selectedIndex < 0 ? null : (search.getItemAt(search.selectedIndex) ?? null);
  const preview = useSearchPreview(selectedItem?.path ?? null, panelVisible && previewVisible && source !== "icons");

  const { clear, setSelectedIndex } = search;
  const launchFailed = useCallback(
    (message: string, err: unknown) => {
      console.error(message, err);
      toast.error(t("无法打开所选项目，请检查目标是否仍然可用。"), { title: t("启动失败"), key: "launch-item" });
    },
    [t, toast],
  );

  const activateIcon = useCallback(
    async (index: number) => {
      const hit = iconResults[index];
      if (hit === undefined) return;
      try {
        await iconStore.launchApp(hit.path);
        if (hit.kind === "icon") icons.recordLaunch(hit.key);
        clear();
      } catch (err) {
        launchFailed("Failed to launch selected desktop icon:", err);
      }
    },
    [iconResults, icons, clear, launchFailed],
  );

  const activateFile = useCallback(
    async (index: number) => {
      const item = search.getItemAt(index);
      if (item === undefined) return;
      search.recordCurrentSearch();
      try {
        await invoke<null>("toggle_window");
        try {
          await invoke<null>("launch_app", { path: item.path });
        } catch (err) {
          await invoke<null>("activate_main_window").catch(() => {});
          throw err;
        }
        // The engine's run count is a nicety; a failure to count must not look like a failed launch.
        await invoke<null>("record_search_result_run", { path: item.path }).catch((err: unknown) =>
          console.warn("Failed to record search result run:", err),
        );
        clear();
      } catch (err) {
        launchFailed("Failed to launch selected search item:", err);
      }
    },
    [search, clear, launchFailed],
  );

  const selectIcon = useCallback(
    (index: number) => {
      setSelectedIconIndex(index);
      if (index >= 0) setSelectedIndex(-1);
    },
    [setSelectedIndex],
  );
  const selectFile = useCallback(
    (index: number) => {
      setSelectedIndex(index);
      if (index >= 0) setSelectedIconIndex(-1);
    },
    [setSelectedIndex],
  );

  const clearSearch = useCallback(() => {
    clear();
    setSelectedIconIndex(-1);
  }, [clear]);

  const onKey = (event: SearchKeyEvent) =>
    handleSearchKeyboard(event, {
      source,
      iconCount: iconResults.length,
      selectedIconIndex,
      iconColumns,
      fileCount: search.loadedCount,
      selectedFileIndex: search.selectedIndex,
      openOnEnter: search.settings.openOnEnter,
      panelVisible,
      keyword: search.keyword,
      selectIcon,
      selectFile,
      moveFile: (delta) => {
        search.moveSelection(delta);
        setSelectedIconIndex(-1);
      },
      activateIcon: (index) => void activateIcon(index),
      activateFile: (index) => void activateFile(index),
      submit: () => {
        search.submitSearch();
        openPanel();
      },
      clearSearch,
      closePanel,
      hideLaunchpad: options.requestCloseLaunchpad,
    });
  const onKeyRef = useRef(onKey);
  onKeyRef.current = onKey;

  // While the panel shows, keys pressed outside any input and the filter menu navigate it too.
  useEffect(() => {
    if (!panelVisible) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isEditable(event.target)) return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest('[data-search-floating-menu="true"]')) return;
      onKeyRef.current(event);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [panelVisible]);

  const changeSource = useCallback(
    (next: SearchSource) => {
      setSource(next);
      setFilterMenuOpen(false);
      options.searchInputRef.current?.focus({ preventScroll: true });
    },
    [options.searchInputRef],
  );

  // ---- the filter menu ----
  const filterButtonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<FloatingMenuPlacement | null>(null);
  const place = useCallback(() => {
    const trigger = filterButtonRef.current?.getBoundingClientRect();
    if (!trigger) return;
    const contentHeight = menuRef.current?.scrollHeight ?? 320;
    setPlacement(placeFloatingMenu(trigger, { width: window.innerWidth, height: window.innerHeight }, FILTER_MENU_WIDTH, contentHeight, "end"));
  }, []);
  useLayoutEffect(() => {
    if (!filterMenuOpen) return;
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (filterButtonRef.current?.contains(target) || menuRef.current?.contains(target)) return;
      setFilterMenuOpen(false);
    };
    window.addEventListener("pointerdown", onPointerDown, true);
    // Escape closes the open menu first, before it steps back through the search.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      setFilterMenuOpen(false);
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("pointerdown", onPointerDown, true);
    };
  }, [filterMenuOpen, place]);

  const filterOption = searchFilterOptions.find((option) => option.value === search.filter) ?? searchFilterOptions[0]!;
  const filterLabel = source === "all" ? `${t("文件")} · ${t(filterOption.label)}` : t(filterOption.label);
  const texts = SEARCH_TEXTS[source];

  const bar = (
    <div className="relative">
      <input
        ref={options.searchInputRef}
        data-testid="launchpad-search"
        type="search"
        value={search.keyword}
        placeholder={t(texts.placeholder)}
        aria-label={t(texts.label)}
        autoComplete="off"
        spellCheck={false}
        onFocus={openPanel}
        onChange={(e) => {
          search.setKeyword(e.target.value);
          setSelectedIconIndex(-1);
          openPanel();
        }}
        onKeyDown={(e) => {
          onKey({
            key: e.key,
            altKey: e.altKey,
            ctrlKey: e.ctrlKey,
            metaKey: e.metaKey,
            isComposing: e.nativeEvent.isComposing,
            preventDefault: () => e.preventDefault(),
          });
        }}
        className={`h-10 w-full rounded-full border border-white/30 bg-white/25 pl-4 text-sm text-zinc-900 outline-none backdrop-blur-xl placeholder:text-zinc-700/80 focus:ring-2 focus:ring-[var(--ring,#087eb0)] dark:bg-black/25 dark:text-zinc-100 dark:placeholder:text-zinc-300/80 ${
          source === "icons" ? "pr-4" : "pr-36"
        }`}
      />
      {source !== "icons" && (
        <button
          ref={filterButtonRef}
          type="button"
          data-testid="search-filter-button"
          aria-haspopup="menu"
          aria-expanded={filterMenuOpen}
          onClick={() => setFilterMenuOpen((open) => !open)}
          className="absolute right-1.5 top-1/2 flex h-7 max-w-[8.5rem] -translate-y-1/2 items-center gap-1 rounded-full bg-white/50 px-2.5 text-xs text-zinc-800 hover:bg-white/80 dark:bg-white/10 dark:text-zinc-100 dark:hover:bg-white/20"
        >
          <span className="truncate">{filterLabel}</span>
          <ChevronDown size={12} aria-hidden="true" />
        </button>
      )}
      {filterMenuOpen &&
        createPortal(
          <div
            ref={menuRef}
            role="menu"
            data-search-floating-menu="true"
            data-testid="search-filter-menu"
            style={{
              position: "fixed",
              zIndex: 90,
              left: placement?.left ?? -9999,
              top: placement?.top ?? undefined,
              bottom: placement?.bottom ?? undefined,
              width: placement?.width ?? FILTER_MENU_WIDTH,
              maxHeight: placement?.maxHeight,
              ["--search-floating-menu-viewport-max-height" as string]: placement ? `calc(${placement.maxHeight}px - 1rem)` : undefined,
            }}
            className="overflow-hidden rounded-xl border border-zinc-200/80 bg-white/95 p-1 text-sm text-zinc-900 shadow-xl backdrop-blur-xl dark:border-white/10 dark:bg-zinc-900/95 dark:text-zinc-100"
          >
            <div className="max-h-[var(--search-floating-menu-viewport-max-height)] overflow-y-auto">
              {searchFilterOptions.map((option) => (
                <button
                  key={option.value}
                  type="button"
                  role="menuitemradio"
                  aria-checked={option.value === search.filter}
                  onClick={() => {
                    search.setFilter(option.value);
                    setFilterMenuOpen(false);
                  }}
                  className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left hover:bg-zinc-100 dark:hover:bg-white/10"
                >
                  <span className="w-4">{option.value === search.filter && <Check size={14} aria-hidden="true" />}</span>
                  {t(option.label)}
                </button>
              ))}
            </div>
          </div>,
          document.body,
        )}
    </div>
  );

  const fileSelectedIndex = source === "icons" ? -1 : search.selectedIndex;
  const panel = panelMounted ? (
    <Suspense fallback={null}>
      <SearchPanel
        source={source}
        keyword={search.keyword}
        onSourceChange={changeSource}
        visible={panelVisible}
        loading={search.loading}
        searchPending={search.searchPending}
        loadingMore={search.loadingMore}
        error={search.error}
        onRetry={() => void search.retry()}
        runtimeState={search.runtimeState}
        totalResults={search.totalResults}
        loadedCount={search.loadedCount}
        pageSize={search.settings.maxResultsPerPage}
        hasCommittedQuery={search.hasCommittedQuery}
        getItemAt={search.getItemAt}
        pagesVersion={search.pagesVersion}
        selectedItem={selectedItem}
        selectedIndex={fileSelectedIndex}
        iconResults={iconResults}
        selectedIconIndex={selectedIconIndex}
        onSelectIcon={selectIcon}
        onActivateIcon={(index) => void activateIcon(index)}
        onShortcutColumnCountChange={setIconColumns}
        matchPath={search.matchPath}
        onMatchPathChange={search.setMatchPath}
        matchCase={search.matchCase}
        onMatchCaseChange={search.setMatchCase}
        regex={search.regex}
        onRegexChange={search.setRegex}
        wholeWord={search.wholeWord}
        onWholeWordChange={search.setWholeWord}
        sort={search.sort}
        onSortChange={search.setSort}
        history={search.history}
        onHistorySelect={search.applyHistoryEntry}
        onHistoryRemove={search.removeHistoryEntry}
        onHistoryClear={search.clearHistory}
        preview={preview.preview}
        previewLoading={preview.loading}
        previewError={preview.error}
        previewVisible={previewVisible}
        onPreviewToggle={() => setPreviewVisible((on) => !on)}
        onVisibleRangeChange={search.setVisibleRange}
        onSelect={selectFile}
        allowDoubleClickOpen={search.settings.openOnDoubleClick}
        onActivate={(index) => void activateFile(index)}
      />
    </Suspense>
  ) : null;

  return { bar, panel, keyword: search.keyword, panelVisible, closePanel, source, reloadSearchSettings: reloadSettings };
}
