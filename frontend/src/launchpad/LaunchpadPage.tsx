// The launchpad window's page: wallpaper, the search bar, the icon grid,
// the window buttons, the selection toolbar and the background menu. The
// grid itself, the icon store and the window's life live in their own
// modules; this component puts them together and applies the page's
// background and keyboard rules.

import * as ContextMenu from "@radix-ui/react-context-menu";
import { Check, Loader2, Minus, Pin, PinOff, Sparkles, X } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type Ref } from "react";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { iconStore, useIconStore } from "./iconStore";
import { applyIconVariables } from "./launchpadSettings";
import { DropImportOverlay } from "./import/DropImportOverlay";
import { useLaunchpadImportController, type NewFileKind } from "./import/useLaunchpadImportController";
import { deletesSource, DEFAULT_DELETE_SOURCE_SETTINGS, type DeleteSourceSettings } from "./menu/IconContextMenu";
import { readSettings } from "../stores/settings";
import { useLaunchpadBackgroundInteractions } from "./useLaunchpadBackgroundInteractions";
import { useLaunchpadWindowBehavior } from "./useLaunchpadWindowBehavior";
import { MENU_ITEM_CLASS, MENU_PANEL_CLASS } from "./menu/menuClasses";
import { AiOrganizeToolbar } from "./AiOrganizeToolbar";
import { useAiOrganizeMode, type AiRunState } from "./useAiOrganizeMode";
import { AI_PANE_WIDTH, assistantToolbarPlace, contentColumnWidth } from "./aiOrganizeWindow";
import { useElementWidth } from "./useElementWidth";
import type { AiOrganizePanelHandle } from "../assistant/AiOrganizePanel";
import { useLaunchpadSearchArea } from "./search/useLaunchpadSearchArea";
import { dropPagedLayoutAhead, readPagedLayoutAhead } from "./grid/layoutAhead";

// The grid views' chunks: the page fetches the shown view's chunk while the icon list is on its
// way, instead of once the list has arrived. A view whose chunk is in is drawn at once: a lazy
// component suspends on its first draw even then, and its fallback holds the first page back
// for the throttled retry.
type IconGridView = typeof import("./grid/IconGrid").default;
type ScrollableIconGridView = typeof import("./scroll/ScrollableIconGrid").default;
let loadedIconGrid: IconGridView | null = null;
let loadedScrollableIconGrid: ScrollableIconGridView | null = null;
const loadIconGrid = () => import("./grid/IconGrid").then((chunk) => ((loadedIconGrid = chunk.default), chunk));
const loadScrollableIconGrid = () =>
  import("./scroll/ScrollableIconGrid").then((chunk) => ((loadedScrollableIconGrid = chunk.default), chunk));
const LazyIconGrid = lazy(loadIconGrid);
const LazyScrollableIconGrid = lazy(loadScrollableIconGrid);

// The choice is made once per mount, so that a view drawn lazily is never remounted as the
// loaded component.
function IconGrid(props: React.ComponentProps<IconGridView>) {
  const [View] = useState(() => loadedIconGrid ?? LazyIconGrid);
  return <View {...props} />;
}

function ScrollableIconGrid(props: React.ComponentProps<ScrollableIconGridView>) {
  const [View] = useState(() => loadedScrollableIconGrid ?? LazyScrollableIconGrid);
  return <View {...props} />;
}
const QuickImportDialog = lazy(() => import("../dialogs/QuickImportDialog"));
const AddIconDialog = lazy(() => import("../dialogs/addIcon/AddIconDialog"));
const AiOrganizePanel = lazy(() => import("../assistant/organize").then((chunk) => ({ default: chunk.AiOrganizePanel })));

export type { SearchSource } from "../search/searchKeyboard";

/** The delete question of the selection toolbar: it names the recycled sources when any will be. */
export function selectionDeleteQuestion(
  t: (text: string, params?: Record<string, string | number>) => string,
  count: number,
  recycled: number,
): string {
  return recycled === 0
    ? t("确定要删除已选中的 {count} 个图标吗？此操作无法撤销。", { count })
    : t("确定要删除已选中的 {count} 个图标吗？其中 {recycled} 个图标的源文件将被移入回收站。", { count, recycled });
}

function isEditable(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLElement &&
    (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.isContentEditable)
  );
}

export function LaunchpadPage() {
  const { t } = useI18n();
  const toast = useToast();
  const state = useIconStore((s) => ({
    icons: s.icons,
    loading: s.loading,
    error: s.error,
    iconSize: s.iconSize,
    windowMode: s.windowMode,
    titleLineCount: s.titleLineCount,
    dockEnabled: s.dockEnabled,
    launchpadGridViewMode: s.launchpadGridViewMode,
    iconContextMenuMode: s.iconContextMenuMode,
    selectionMode: s.selectionMode,
    selectedIconKeys: s.selectedIconKeys,
    iconCornerRadius: s.iconCornerRadius,
    iconOpacity: s.iconOpacity,
  }));
  const [layoutResetToken, setLayoutResetToken] = useState(0);
  const [quickImportOpen, setQuickImportOpen] = useState(false);
  const [scrollSidebarCompact, setScrollSidebarCompact] = useState(false);
  const [focusTarget, setFocusTarget] = useState<string | undefined>(undefined);
  const searchInputRef = useRef<HTMLInputElement>(null);
  const surfaceRef = useRef<HTMLElement>(null);

  const importController = useLaunchpadImportController();
  const addIconDisabled = importController.isImportingDrop || importController.addIconDialogOpen;
  // The views' add tiles call this; a scroll group's id becomes the new icons' group.
  const { handleAddIcons } = importController;
  const onAddIcon = useCallback((groupId?: string | null) => handleAddIcons(groupId ?? null), [handleAddIcons]);

  useEffect(() => applyIconVariables(state.iconCornerRadius, state.iconOpacity), [state.iconCornerRadius, state.iconOpacity]);

  // The search area is built after the window behaviour, whose re-sync reloads its settings.
  const reloadSearchSettings = useRef<() => Promise<void>>(async () => {});
  const windowBehavior = useLaunchpadWindowBehavior({
    searchInputRef,
    surfaceRef,
    setLayoutResetToken,
    onNewIconsImported: (keys) => importController.requestImportPlacement(keys),
    onSettingsError: () =>
      toast.error(t("无法打开设置窗口，请重试。"), { title: t("设置"), key: "settings-window" }),
    // The search settings may have changed in the settings window; an open panel uses them at once.
    onResynced: () => reloadSearchSettings.current(),
  });

  const searchArea = useLaunchpadSearchArea({
    icons: state.icons,
    searchInputRef,
    panelAllowed: !state.selectionMode,
    requestCloseLaunchpad: windowBehavior.requestCloseLaunchpad,
  });
  const keyword = searchArea.keyword;
  reloadSearchSettings.current = searchArea.reloadSearchSettings;
  const searchPanelOpen = searchArea.panelVisible;

  // The shown view's chunk, and for the paged view its stored layout, are fetched while the
  // first icon list is on its way. The layout read ahead serves only the first view shown.
  const firstView = useRef(true);
  useEffect(() => {
    const paged = state.launchpadGridViewMode !== "scroll";
    if (firstView.current && paged) readPagedLayoutAhead(layoutResetToken);
    else dropPagedLayoutAhead();
    firstView.current = false;
    // A chunk that fails here fails again where the view is drawn, which shows the failure.
    (paged ? loadIconGrid() : loadScrollableIconGrid()).catch(() => {});
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.launchpadGridViewMode]);

  // The focus target is shown on the surface for the other windows' tests and styles.
  useEffect(() => {
    let active = true;
    readSettings(["launchpadOpenFocusTarget"] as const).then(
      (v) => active && setFocusTarget(v.launchpadOpenFocusTarget),
      () => {},
    );
    return () => {
      active = false;
    };
  }, [state.icons, layoutResetToken, windowBehavior.windowPersistentEnabled]);

  const aiPanelRef = useRef<AiOrganizePanelHandle>(null);
  const windowButtonsRef = useRef<HTMLDivElement>(null);
  const windowButtonsWidth = useElementWidth(windowButtonsRef);
  const ai = useAiOrganizeMode({
    surfaceRef,
    onStart: () => {
      iconStore.clearSelection();
      searchArea.closePanel();
    },
    onResizeFailed: () =>
      toast.error(t("无法展开 AI 整理面板，请重试。"), { title: t("AI 智能整理"), key: "ai-organize-window-resize" }),
  });
  const onAiLayoutWritten = useCallback(() => {
    setLayoutResetToken((n) => n + 1);
    void iconStore.fetchIcons();
  }, []);
  const saveAiPreview = () => {
    ai.setPaneOpen(true);
    void aiPanelRef.current?.applyPreview();
  };

  const background = useLaunchpadBackgroundInteractions({
    selectionMode: state.selectionMode,
    selectedIconKeys: state.selectedIconKeys,
    setSelectedIconKeys: iconStore.setSelectedIconKeys,
    clearSelection: iconStore.clearSelection,
    enterSelectionMode: () => iconStore.enterSelectionMode(),
    isAiOrganizeMode: ai.mode,
    hasSearchKeyword: keyword !== "",
    isSearchPanelOpen: searchPanelOpen,
    closeSearchPanel: searchArea.closePanel,
    windowMode: state.windowMode,
    windowPersistentEnabled: windowBehavior.windowPersistentEnabled,
    isBackgroundCloseSuppressed: windowBehavior.isBackgroundCloseSuppressed,
    requestCloseLaunchpad: windowBehavior.requestCloseLaunchpad,
  });

  // Escape hides the launchpad when nobody else handled it.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || isEditable(event.target)) return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest('[data-search-placeholder], [data-search-floating-menu="true"], [data-dock-menu="true"]')) return;
      if (document.querySelector('[data-folder-modal="true"]') !== null) return;
      if (document.querySelector("[data-radix-menu-content]") !== null) return;
      if (searchPanelOpen || keyword !== "") return;
      windowBehavior.requestCloseLaunchpad();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [searchPanelOpen, keyword, windowBehavior]);

  const [sources, setSources] = useState<DeleteSourceSettings>(DEFAULT_DELETE_SOURCE_SETTINGS);
  useEffect(() => {
    if (!state.selectionMode) return;
    readSettings(["deleteIconSourceFile", "deleteNewFileSource"] as const).then(setSources, (err: unknown) =>
      console.error("Failed to load delete source settings:", err),
    );
  }, [state.selectionMode]);

  const selectedIcons = useMemo(
    () => state.icons.filter((icon) => state.selectedIconKeys.includes(icon.id)),
    [state.icons, state.selectedIconKeys],
  );
  const deleteSelected = () => {
    if (selectedIcons.length === 0) return;
    const recycled = selectedIcons.filter((icon) => deletesSource(icon, sources)).length;
    if (window.confirm(selectionDeleteQuestion(t, selectedIcons.length, recycled))) void iconStore.deleteSelectedIcons();
  };

  const showSearchBar = !state.selectionMode;

  return (
    <>
    <ContextMenu.Root modal={false}>
      <ContextMenu.Trigger asChild>
        <main
          ref={surfaceRef}
          tabIndex={-1}
          data-testid="launchpad"
          data-app-context-menu-trigger="true"
          data-window-expanded={state.windowMode === "fullscreen" ? "" : undefined}
          data-edit-mode={state.selectionMode ? "true" : "false"}
          data-icon-size={state.iconSize}
          data-title-lines={state.titleLineCount}
          data-window-mode={state.windowMode}
          data-dock-enabled={String(state.dockEnabled)}
          data-grid-view={state.launchpadGridViewMode}
          data-focus-target={focusTarget}
          data-window-persistent={String(windowBehavior.windowPersistentEnabled)}
          onPointerDownCapture={background.handleSurfacePointerDownCapture}
          onPointerDown={background.handleBackgroundPointerDown}
          onPointerUp={background.handleBackgroundPointerUp}
          onPointerLeave={background.handleBackgroundPointerLeave}
          onPointerCancel={background.handleBackgroundPointerCancel}
          onClick={background.handleBackgroundClick}
          style={ai.mainWidth !== null ? { width: contentColumnWidth(ai.mainWidth) } : undefined}
          className={`launchpad-surface relative h-full overflow-clip outline-none${ai.paneOpen || ai.ready ? " launchpad-ai-organize-open" : ""}`}
        >
          {/* The layers are drawn by the style sheet: see index.css. */}
          <div aria-hidden="true" data-testid="launchpad-backdrop" className="launchpad-backdrop">
            <div className="launchpad-fill launchpad-background-fill" />
            <div data-testid="launchpad-wallpaper-bleed" className="launchpad-wallpaper-bleed launchpad-background-bleed" />
            <div className="launchpad-wallpaper launchpad-background-layer" />
            <div data-testid="launchpad-scrim" className="launchpad-scrim" />
          </div>
          <h1 data-testid="launchpad-title" className="sr-only">
            {t("启动台")}
          </h1>

          {windowBehavior.windowPersistentEnabled && (
            <div aria-hidden="true" className="absolute inset-x-0 top-0 z-10 h-14" onPointerDown={windowBehavior.handleWindowTopDragStart} />
          )}

          <div
            ref={windowButtonsRef}
            data-no-window-drag="true"
            className="absolute right-5 top-5 z-20 flex items-center gap-1.5"
            onPointerDown={(e) => e.stopPropagation()}
            onDoubleClick={(e) => e.stopPropagation()}
            onClick={(e) => e.stopPropagation()}
          >
            <WindowButton
              label={ai.mode && ai.paneOpen ? t("收起 AI 整理") : t("打开 AI 整理")}
              active={ai.mode}
              onClick={ai.toggleFromButton}
            >
              <Sparkles size={16} />
            </WindowButton>
            {windowBehavior.windowPersistentEnabled && (
              <>
                <WindowButton
                  label={windowBehavior.mainWindowAlwaysOnTopEnabled ? t("取消置顶") : t("置顶窗口")}
                  onClick={windowBehavior.handleToggleAlwaysOnTop}
                >
                  {windowBehavior.mainWindowAlwaysOnTopEnabled ? <PinOff size={16} /> : <Pin size={16} />}
                </WindowButton>
                <WindowButton label={t("最小化")} onClick={windowBehavior.handleMinimizeWindow}>
                  <Minus size={16} />
                </WindowButton>
                <WindowButton label={t("关闭窗口")} onClick={windowBehavior.requestCloseLaunchpad}>
                  <X size={16} />
                </WindowButton>
              </>
            )}
          </div>

          <div
            data-search-placeholder=""
            className={
              ai.mode
                ? "launchpad-search-shell absolute top-6 z-20"
                : "launchpad-search-shell absolute left-1/2 top-6 z-20 w-[min(42rem,calc(100%-12rem))] -translate-x-1/2"
            }
            style={ai.mode ? assistantToolbarPlace(windowButtonsWidth) : undefined}
          >
            {ai.mode ? (
              <AiOrganizeToolbar
                runState={ai.runState}
                paneOpen={ai.paneOpen}
                onTogglePane={() => ai.setPaneOpen((open) => !open)}
                onSave={saveAiPreview}
                onExit={ai.leave}
              />
            ) : showSearchBar ? (
              searchArea.bar
            ) : (
              <div
                data-selection-toolbar=""
                className="flex h-10 items-center gap-2 rounded-full border border-white/30 bg-white/30 px-4 text-sm text-zinc-900 backdrop-blur-xl dark:bg-black/30 dark:text-zinc-100"
              >
                <span className="flex-1">{t("已选择：{count}", { count: state.selectedIconKeys.length })}</span>
                <ToolbarButton onClick={() => selectedIcons.length > 0 && void iconStore.hideSelectedIcons()}>{t("隐藏")}</ToolbarButton>
                <ToolbarButton onClick={deleteSelected} danger>
                  {t("删除")}
                </ToolbarButton>
                <ToolbarButton onClick={iconStore.clearSelection}>{t("取消")}</ToolbarButton>
              </div>
            )}
            {searchArea.panel}
          </div>

          {background.marquee !== null && (
            <div
              data-selection-marquee=""
              className="pointer-events-none fixed z-30 rounded border border-[var(--primary,#087eb0)] bg-[color-mix(in_srgb,var(--primary,#087eb0)_18%,transparent)]"
              style={{
                left: Math.min(background.marquee.start.x, background.marquee.current.x),
                top: Math.min(background.marquee.start.y, background.marquee.current.y),
                width: Math.abs(background.marquee.current.x - background.marquee.start.x),
                height: Math.abs(background.marquee.current.y - background.marquee.start.y),
              }}
            />
          )}

          <ContentArea
            loading={state.loading}
            error={state.error}
            empty={state.icons.length === 0}
            gridView={state.launchpadGridViewMode}
            onQuickImport={() => setQuickImportOpen(true)}
            quickImportDisabled={quickImportOpen || importController.isImportingDrop}
            onAddIcon={onAddIcon}
            addIconDisabled={addIconDisabled}
          >
            <Suspense fallback={<Centered>{t("加载中...")}</Centered>}>
              {state.launchpadGridViewMode === "scroll" ? (
                <ScrollableIconGrid
                  icons={state.icons}
                  layoutResetToken={layoutResetToken}
                  importPlacementRequest={importController.importPlacementRequest}
                  onAddIcon={addIconDisabled ? undefined : (groupId) => onAddIcon(groupId)}
                  sidebarCompact={scrollSidebarCompact}
                  onToggleSidebarCompact={() => setScrollSidebarCompact((on) => !on)}
                />
              ) : (
                <IconGrid
                  icons={state.icons}
                  layoutResetToken={layoutResetToken}
                  importPlacementRequest={importController.importPlacementRequest}
                  transientFit={ai.narrowed}
                />
              )}
            </Suspense>
          </ContentArea>
        </main>
      </ContextMenu.Trigger>
      <BackgroundMenu
        openSettings={windowBehavior.openSettings}
        onCreateNewFile={(kind) => void importController.handleCreateNewFile(kind)}
        onAddIcon={() => onAddIcon(null)}
        addIconDisabled={addIconDisabled}
        onStartAiOrganize={ai.start}
      />
      <DropImportOverlay
        isExternalDragActive={importController.isExternalDragActive}
        isImportingDrop={importController.isImportingDrop}
        pendingDropDrafts={importController.pendingDropDrafts}
        editingDropIndex={importController.editingDropIndex}
        onToggle={importController.toggleDroppedDraft}
        onEdit={importController.handleEditDroppedDraft}
        onDismiss={importController.dismissPendingDrop}
        onConfirm={() => void importController.handleConfirmDroppedImport()}
      />
      {importController.addIconDialogOpen && (
        <Suspense fallback={null}>
          <AddIconDialog
            open={importController.addIconDialogOpen}
            onOpenChange={importController.handleAddIconDialogOpenChange}
            initialDraft={importController.addIconInitialDraft}
            onCreated={() => void importController.handleIconCreated()}
            onSubmitDraft={
              importController.editingIcon !== null
                ? importController.handleSaveIconEdit
                : importController.editingDropIndex !== null
                  ? importController.handleSaveDroppedDraft
                  : undefined
            }
          />
        </Suspense>
      )}
    </ContextMenu.Root>
    {(ai.mode || ai.ready) && (
      // Mounted for the whole mode, so a collapsed pane keeps its preview; shown once the window is wide enough.
      <div
        hidden={!(ai.paneOpen && ai.ready)}
        className="launchpad-ai-organize-pane fixed inset-y-0 right-0 z-30 max-w-full shadow-2xl"
        style={{ width: AI_PANE_WIDTH }}
      >
        {ai.mode && (
          <AiPane
            panelRef={aiPanelRef}
            visible={ai.paneOpen && ai.ready}
            viewMode={state.launchpadGridViewMode}
            onRunStateChange={ai.setRunState}
            onCollapse={() => ai.setPaneOpen(false)}
            onClose={ai.leave}
            onLayoutWritten={onAiLayoutWritten}
          />
        )}
      </div>
    )}
    {/* Outside the background's handlers: a click in the dialog must not hide the launchpad. */}
    {quickImportOpen && (
      <Suspense fallback={null}>
        <QuickImportDialog open={quickImportOpen} onOpenChange={setQuickImportOpen} onImported={() => void iconStore.fetchIcons()} />
      </Suspense>
    )}
    </>
  );
}

/** The assistant's pane; it follows the icon list and the custom names only while the mode is on. */
function AiPane(props: {
  panelRef: Ref<AiOrganizePanelHandle>;
  visible: boolean;
  viewMode: "paged" | "scroll";
  onRunStateChange: (state: AiRunState) => void;
  onCollapse: () => void;
  onClose: () => void;
  onLayoutWritten: () => void;
}) {
  const { icons, customNames } = useIconStore((s) => ({ icons: s.icons, customNames: s.customNames }));
  return (
    <Suspense fallback={null}>
      <AiOrganizePanel
        ref={props.panelRef}
        visible={props.visible}
        layoutViewMode={props.viewMode}
        icons={icons}
        customNames={customNames}
        onRunStateChange={props.onRunStateChange}
        onCollapse={props.onCollapse}
        onClose={props.onClose}
        onPreviewed={props.onLayoutWritten}
        onApplied={props.onLayoutWritten}
      />
    </Suspense>
  );
}

function ContentArea(props: {
  loading: boolean;
  error: string | null;
  empty: boolean;
  gridView: string;
  onQuickImport: () => void;
  /** While a quick import or a dropped import runs, a second one cannot start. */
  quickImportDisabled: boolean;
  /** With a scroll group's id from the scroll view's add tile; without one from here. */
  onAddIcon: (groupId?: string | null) => void;
  addIconDisabled: boolean;
  children: React.ReactNode;
}) {
  const { t } = useI18n();
  if (props.loading) {
    return (
      <Centered>
        <Loader2 className="animate-spin" size={22} aria-hidden="true" /> {t("加载中...")}
      </Centered>
    );
  }
  if (props.error !== null && props.empty) {
    return (
      <Centered>
        <div role="alert" data-testid="icons-error" className="flex flex-col items-center gap-2 rounded-2xl bg-black/25 px-6 py-5 text-white backdrop-blur-xl">
          <p className="font-medium">{t("图标库加载失败，请重试。")}</p>
          <p className="text-sm opacity-80" title={props.error}>
            {t("现有布局不会被修改。")}
          </p>
          <button type="button" onClick={() => void iconStore.fetchIcons()} className="mt-1 rounded-full bg-white/85 px-4 py-1 text-sm text-zinc-900">
            {t("重试")}
          </button>
        </div>
      </Centered>
    );
  }
  if (props.empty) {
    return (
      <Centered>
        {/* A dimmed, blurred card under the texts: the default wallpaper is light clouds, on
            which white lines alone are hard to read. */}
        <div
          data-testid="launchpad-empty"
          className="flex max-w-md flex-col items-center gap-3 rounded-3xl border-2 border-dashed border-white/60 bg-black/40 px-8 py-8 text-center text-white shadow-lg backdrop-blur-md [text-shadow:0_1px_2px_rgb(0_0_0/0.45)]"
        >
          <p className="text-sm text-white/90">{t("把图标拖到这里导入")}</p>
          <p className="text-lg font-semibold">{t("启动台还是空的")}</p>
          <p className="text-sm text-white/95">
            {t("从桌面或资源管理器把应用、快捷方式或文件拖进窗口即可导入，也可以手动添加。")}
          </p>
          <p className="text-sm text-white/95">{t("还可以一键扫描已安装的应用，批量导入常用软件。")}</p>
          <div className="flex gap-2">
            <button
              type="button"
              data-testid="launchpad-empty-quick-import"
              disabled={props.quickImportDisabled}
              onClick={props.onQuickImport}
              className="rounded-full bg-white/85 px-4 py-1.5 text-sm text-zinc-900 disabled:opacity-60"
            >
              {t("快捷导入")}
            </button>
            <button
              type="button"
              data-testid="launchpad-empty-add-icon"
              disabled={props.addIconDisabled}
              onClick={() => props.onAddIcon(null)}
              className="rounded-full bg-white/85 px-4 py-1.5 text-sm text-zinc-900 disabled:opacity-60"
            >
              {t("添加图标")}
            </button>
          </div>
        </div>
      </Centered>
    );
  }
  return <>{props.children}</>;
}

function Centered({ children }: { children: React.ReactNode }) {
  return (
    <div className="launchpad-wallpaper-text absolute inset-0 flex items-center justify-center gap-2 text-sm" style={{ top: 112 }}>
      {children}
    </div>
  );
}

function WindowButton(props: { label: string; onClick: () => void; active?: boolean; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-label={props.label}
      title={props.label}
      aria-pressed={props.active}
      data-no-window-drag="true"
      onClick={props.onClick}
      className={`flex h-8 w-8 items-center justify-center rounded-full border border-white/25 text-white backdrop-blur-xl hover:bg-white/35 ${
        props.active ? "bg-[var(--primary,#087eb0)]" : "bg-white/20"
      }`}
    >
      {props.children}
    </button>
  );
}

function ToolbarButton(props: { onClick: () => void; danger?: boolean; children: React.ReactNode }) {
  return (
    <button
      type="button"
      onClick={props.onClick}
      className={`rounded-full px-3 py-1 text-sm hover:bg-black/10 ${props.danger ? "text-red-600 dark:text-red-400" : ""}`}
    >
      {props.children}
    </button>
  );
}

const menuItem = MENU_ITEM_CLASS;
const menuPanel = MENU_PANEL_CLASS;

function RadioSub<V extends string>(props: { label: string; value: V; choices: Array<[V, string]>; onChange: (value: V) => void }) {
  return (
    <ContextMenu.Sub>
      <ContextMenu.SubTrigger className={menuItem}>{props.label}</ContextMenu.SubTrigger>
      <ContextMenu.Portal>
        <ContextMenu.SubContent className={menuPanel}>
          <ContextMenu.RadioGroup value={props.value} onValueChange={(v) => props.onChange(v as V)}>
            {props.choices.map(([value, text]) => (
              <ContextMenu.RadioItem key={value} value={value} className={menuItem}>
                <span className="w-4">
                  <ContextMenu.ItemIndicator>
                    <Check size={14} />
                  </ContextMenu.ItemIndicator>
                </span>
                {text}
              </ContextMenu.RadioItem>
            ))}
          </ContextMenu.RadioGroup>
        </ContextMenu.SubContent>
      </ContextMenu.Portal>
    </ContextMenu.Sub>
  );
}

const NEW_FILE_KINDS: ReadonlyArray<[NewFileKind, string]> = [
  ["folder", "文件夹"],
  ["text", "文本文档（txt）"],
  ["word", "Microsoft Word 文档"],
  ["excel", "Microsoft Excel 工作表"],
  ["powerpoint", "Microsoft PowerPoint 演示文稿"],
];

function BackgroundMenu({
  openSettings,
  onCreateNewFile,
  onAddIcon,
  addIconDisabled,
  onStartAiOrganize,
}: {
  openSettings: () => Promise<void>;
  onCreateNewFile: (kind: NewFileKind) => void;
  onAddIcon: () => void;
  addIconDisabled: boolean;
  onStartAiOrganize: () => void;
}) {
  const { t } = useI18n();
  const s = useIconStore((st) => ({
    iconSize: st.iconSize,
    windowMode: st.windowMode,
    titleLineCount: st.titleLineCount,
    launchpadGridViewMode: st.launchpadGridViewMode,
    iconContextMenuMode: st.iconContextMenuMode,
  }));
  return (
    <ContextMenu.Portal>
      <ContextMenu.Content className={menuPanel} data-background-menu="true">
        <RadioSub
          label={t("图标大小")}
          value={s.iconSize}
          choices={[
            ["large", t("大图标")],
            ["medium", t("中图标")],
            ["small", t("小图标")],
          ]}
          onChange={iconStore.setIconSize}
        />
        <RadioSub
          label={t("窗口大小")}
          value={s.windowMode}
          choices={[
            ["fullscreen", t("全屏")],
            ["large", t("大窗口")],
            ["medium", t("中窗口")],
          ]}
          onChange={iconStore.setWindowMode}
        />
        <RadioSub
          label={t("标题行数")}
          value={s.titleLineCount}
          choices={[
            ["one", t("单行标题")],
            ["two", t("双行标题")],
          ]}
          onChange={iconStore.setTitleLineCount}
        />
        <RadioSub
          label={t("网格模式")}
          value={s.launchpadGridViewMode}
          choices={[
            ["paged", t("分页网格")],
            ["scroll", t("侧栏滚动")],
          ]}
          onChange={iconStore.setLaunchpadGridViewMode}
        />
        <ContextMenu.Sub>
          <ContextMenu.SubTrigger className={menuItem}>{t("新建")}</ContextMenu.SubTrigger>
          <ContextMenu.Portal>
            <ContextMenu.SubContent className={menuPanel}>
              {NEW_FILE_KINDS.map(([kind, label]) => (
                <ContextMenu.Item key={kind} className={menuItem} onSelect={() => onCreateNewFile(kind)}>
                  {t(label)}
                </ContextMenu.Item>
              ))}
            </ContextMenu.SubContent>
          </ContextMenu.Portal>
        </ContextMenu.Sub>
        <ContextMenu.Separator className="my-1 h-px bg-black/10 dark:bg-white/10" />
        <ContextMenu.Item className={menuItem} disabled={addIconDisabled} onSelect={onAddIcon}>
          {t("添加快捷入口")}
        </ContextMenu.Item>
        <ContextMenu.Item className={menuItem} onSelect={() => iconStore.enterSelectionMode()}>
          {t("批量选择图标")}
        </ContextMenu.Item>
        <ContextMenu.Item className={menuItem} onSelect={onStartAiOrganize}>
          {t("AI 智能整理")}
        </ContextMenu.Item>
        <ContextMenu.Separator className="my-1 h-px bg-black/10 dark:bg-white/10" />
        <ContextMenu.CheckboxItem
          className={menuItem}
          checked={s.iconContextMenuMode === "system"}
          onCheckedChange={(on) => iconStore.setIconContextMenuMode(on ? "system" : "custom")}
        >
          <span className="w-4">
            <ContextMenu.ItemIndicator>
              <Check size={14} />
            </ContextMenu.ItemIndicator>
          </span>
          {t("图标使用 Windows 原生菜单")}
        </ContextMenu.CheckboxItem>
        <ContextMenu.Separator className="my-1 h-px bg-black/10 dark:bg-white/10" />
        <ContextMenu.Item className={menuItem} onSelect={() => void openSettings()}>
          {t("设置")}
        </ContextMenu.Item>
      </ContextMenu.Content>
    </ContextMenu.Portal>
  );
}
