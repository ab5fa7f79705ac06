// The "search" tab: how the search panel behaves, the engine connection, the
// best-match folder list with its file types, and shortcut ranking. Values come
// from the search settings client; each control saves one setting through it
// and shows the value the client answers as stored.

import { useCallback, useEffect, useRef, useState } from "react";
import { FolderOpen, Plus, RotateCcw, Trash2 } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { invoke, openDialog } from "../ipc";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { useShortcutUsage } from "../stores/useShortcutUsage";
import {
  DEBOUNCE_BOUNDS,
  FILE_TYPE_GROUPS,
  MAX_BEST_MATCH_FOLDERS,
  MAX_FOLDER_DEPTH,
  NEW_FOLDER_DEPTH,
  PAGE_SIZE_BOUNDS,
  SEARCH_SETTING_FIELDS,
  catalogConfigOf,
  createSearchSettingsClient,
  defaultSearchSettings,
  folderKey,
  hasFolder,
  hasWildcard,
  isGroupSelected,
  mergePresetFolders,
  searchFilterOptions,
  searchSortOptions,
  toggleGroup,
  type BestMatchConfig,
  type LauncherCatalog,
  type SearchSettingField,
  type SearchSettings,
  type SearchSettingsClient,
} from "../search/searchSettings";
import { describeSearchError, type SearchRuntimeState } from "../search/searchTypes";
import { errorText } from "../lib/errors";
import { Button, FOCUS_RING, NumberInput, SectionCard, SettingRow, Switch, SwitchRow, TEXT_FIELD } from "../controls/controls";
import { SelectList } from "./SelectList";

const SAVED_MS = 1800;
const FAILED_MS = 8000;
const SETTINGS_TOAST = { key: "search-settings", title: "搜索设置" } as const;
const FOLDERS_TOAST = { key: "best-match-folders", title: "最佳匹配目录" } as const;

const defaultClient = createSearchSettingsClient(invoke);

interface ScanAnswer {
  tag: string;
  catalog: LauncherCatalog;
}

export function SearchTab({
  onManageIcons,
  client = defaultClient,
}: {
  onManageIcons: () => void;
  client?: SearchSettingsClient;
}) {
  const { t } = useI18n();
  const toast = useToast();
  const [settings, setSettings] = useState<SearchSettings | null>(null);
  const [resetting, setResetting] = useState(false);
  const settingsRef = useRef<SearchSettings>(defaultSearchSettings());

  const commit = useCallback(<F extends SearchSettingField>(field: F, value: SearchSettings[F]) => {
    settingsRef.current = { ...settingsRef.current, [field]: value };
    setSettings(settingsRef.current);
  }, []);

  const load = useCallback(async () => {
    setSettings(null);
    try {
      settingsRef.current = await client.load();
    } catch (err) {
      console.error("Failed to load search settings:", err);
      settingsRef.current = defaultSearchSettings();
      toast.error(t("加载搜索设置失败，请重试。"), {
        ...SETTINGS_TOAST,
        title: t(SETTINGS_TOAST.title),
        duration: FAILED_MS,
        action: { label: t("重试"), onClick: () => void load() },
      });
    }
    setSettings(settingsRef.current);
  }, [client, t, toast]);

  useEffect(() => {
    void load();
    // Loading once on mount; a retry comes from the toast.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const save = useCallback(
    async <F extends SearchSettingField>(field: F, value: SearchSettings[F]): Promise<void> => {
      try {
        const stored = await client.save(field, value);
        commit(field, stored);
        toast.success(t("搜索设置已保存。"), { ...SETTINGS_TOAST, title: t(SETTINGS_TOAST.title), duration: SAVED_MS });
      } catch (err) {
        console.error("Failed to save search setting:", err);
        toast.error(t("保存搜索设置失败，请重试。"), {
          ...SETTINGS_TOAST,
          title: t(SETTINGS_TOAST.title),
          duration: FAILED_MS,
          action: { label: t("重试"), onClick: () => void save(field, value) },
        });
      }
    },
    [client, commit, t, toast],
  );

  const resetToDefaults = useCallback(async () => {
    if (resetting) return;
    setResetting(true);
    const defaults = defaultSearchSettings();
    try {
      // The folder list and its types are the user's own work; a reset keeps them.
      for (const field of SEARCH_SETTING_FIELDS) {
        if (field === "bestMatchFolders") continue;
        commit(field, await client.save(field, defaults[field]));
      }
      toast.success(t("默认设置已恢复。"), { ...SETTINGS_TOAST, title: t(SETTINGS_TOAST.title), duration: SAVED_MS });
    } catch (err) {
      console.error("Failed to restore default search settings:", err);
      toast.error(t("恢复默认设置失败，请重试。"), {
        ...SETTINGS_TOAST,
        title: t(SETTINGS_TOAST.title),
        duration: FAILED_MS,
        action: { label: t("重试"), onClick: () => void resetToDefaults() },
      });
    } finally {
      setResetting(false);
    }
  }, [client, commit, resetting, t, toast]);

  if (settings === null) {
    return (
      <div data-testid="settings-tab-search" className="pt-2 text-sm text-zinc-500">
        {t("正在加载搜索设置...")}
      </div>
    );
  }

  const toggle = (field: SearchSettingField, title: string, description: string) => (
    <SwitchRow
      title={t(title)}
      description={t(description)}
      checked={settings[field] as boolean}
      onChange={(next) => void save(field, next as never)}
    />
  );

  return (
    <div data-testid="settings-tab-search" className="flex flex-col gap-5 pt-2">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-xl font-semibold">{t("搜索设置")}</h1>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">{t("搜索设置会持久保存，并在后续搜索中生效。")}</p>
        </div>
        <Button onClick={() => void resetToDefaults()} disabled={resetting}>
          <RotateCcw className="size-4" aria-hidden />
          {resetting ? t("恢复中...") : t("恢复默认")}
        </Button>
      </header>
      {/* Two columns only where a folder row still has room for a whole path beside its controls. */}
      <div className="grid gap-5 min-[1440px]:grid-cols-2">
        <div className="flex flex-col gap-5">
          <SectionCard title={t("基础交互")}>
            {toggle("liveOnType", "实时搜索", "输入时立即搜索。关闭后仅在按下 Enter 时触发搜索。")}
            {toggle("autoSelectFirst", "自动选中首个结果", "返回新结果页时，自动聚焦到第一个结果。")}
            {toggle("openOnEnter", "回车打开结果", "允许按 Enter 打开当前选中的结果。")}
            {toggle("openOnDoubleClick", "双击打开结果", "允许通过鼠标双击打开结果项。")}
            <SettingRow label={t("防抖时间")} description={t("允许范围：50 - 500 毫秒。")}>
              <NumberInput
                label={t("防抖时间")}
                value={settings.debounceMs}
                min={DEBOUNCE_BOUNDS.min}
                max={DEBOUNCE_BOUNDS.max}
                step={10}
                onChange={(next) => void save("debounceMs", next)}
              />
            </SettingRow>
          </SectionCard>
          <SectionCard title={t("搜索策略")}>
            <SettingRow label={t("默认筛选器")}>
              <SelectList
                label={t("默认筛选器")}
                className="w-44"
                value={settings.defaultFilter}
                options={searchFilterOptions.map((option) => ({ value: option.value, label: t(option.label) }))}
                onChange={(next) => void save("defaultFilter", next)}
              />
            </SettingRow>
            <SettingRow label={t("默认排序")}>
              <SelectList
                label={t("默认排序")}
                className="w-44"
                value={settings.sortBy}
                options={searchSortOptions.map((option) => ({ value: option.value, label: t(option.label) }))}
                onChange={(next) => void save("sortBy", next)}
              />
            </SettingRow>
            <SettingRow label={t("每页最大结果数")} description={t("允许范围：10 - 200。")}>
              <NumberInput
                label={t("每页最大结果数")}
                value={settings.maxResultsPerPage}
                min={PAGE_SIZE_BOUNDS.min}
                max={PAGE_SIZE_BOUNDS.max}
                step={10}
                onChange={(next) => void save("maxResultsPerPage", next)}
              />
            </SettingRow>
            {toggle("rememberLastFilter", "记住上次筛选器", "保存最近一次使用的筛选器，并在下次启动时恢复。")}
          </SectionCard>
          <ShortcutRankingCard />
        </div>
        <div className="flex flex-col gap-5">
          <BestMatchCard
            client={client}
            config={settings.bestMatchFolders}
            onSave={(next) => save("bestMatchFolders", next)}
            onManageIcons={onManageIcons}
          />
          <SectionCard title={t("匹配与筛选")}>
            {toggle("matchPath", "匹配路径", "让关键字匹配包含完整路径片段。")}
            {toggle("matchCase", "区分大小写", "使用区分大小写的匹配方式。")}
            {toggle("regex", "正则表达式", "将关键字按正则表达式语法处理。")}
            {toggle("matchWholeWord", "全字匹配", "只匹配完整单词。")}
          </SectionCard>
          <SectionCard title={t("运行时")}>
            {toggle("autoStartRuntime", "自动连接运行时", "自动检测并连接已安装的 Everything 运行时。")}
            <RuntimeStateRow client={client} connect={settings.autoStartRuntime} />
            <SettingRow
              label={t("仅支持已安装的 Everything")}
              description={
                <>
                  <span className="block">{t("Pinnacove 的文件搜索目前仅支持已安装的 Everything 应用。")}</span>
                  <span className="block">{t("如果搜索不可用，请重新安装 Pinnacove，并勾选 Everything 安装选项。")}</span>
                </>
              }
            >
              {null}
            </SettingRow>
          </SectionCard>
        </div>
      </div>
    </div>
  );
}

function ShortcutRankingCard() {
  const { t } = useI18n();
  const toast = useToast();
  const usage = useShortcutUsage();
  const [saving, setSaving] = useState(false);
  const [clearing, setClearing] = useState(false);
  const count = Object.keys(usage.state.entries).length;
  const toastOptions = (key: string) => ({ key, title: t("快捷入口排序") });

  useEffect(() => {
    if (usage.loadError === null) return;
    toast.error(t("加载快捷入口使用数据失败，请重试。"), {
      ...toastOptions("shortcut-usage-load"),
      duration: FAILED_MS,
      action: { label: t("重试"), onClick: () => void usage.reload() },
    });
    // Shown once per load failure.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [usage.loadError]);

  const setEnabled = async (enabled: boolean) => {
    setSaving(true);
    try {
      await usage.setEnabled(enabled);
      toast.success(t("快捷入口排序偏好已保存。"), { ...toastOptions("shortcut-usage-setting"), duration: SAVED_MS });
    } catch (err) {
      console.error("Failed to save shortcut ranking preference:", err);
      toast.error(t("保存快捷入口排序偏好失败，请重试。"), toastOptions("shortcut-usage-setting"));
    } finally {
      setSaving(false);
    }
  };
  const clear = async () => {
    setClearing(true);
    try {
      await usage.clear();
      toast.success(t("快捷入口使用数据已清空。"), { ...toastOptions("shortcut-usage-clear"), duration: SAVED_MS });
    } catch (err) {
      console.error("Failed to clear shortcut usage data:", err);
      toast.error(t("清空快捷入口使用数据失败，请重试。"), toastOptions("shortcut-usage-clear"));
    } finally {
      setClearing(false);
    }
  };

  return (
    <SectionCard title={t("快捷入口排序")}>
      <SwitchRow
        title={t("使用启动记录优化排序")}
        description={t("记录从搜索结果打开快捷入口的次数和最近启动时间；数据仅保存在本机。")}
        checked={usage.state.enabled}
        disabled={usage.loading || saving}
        onChange={(next) => void setEnabled(next)}
      />
      <SettingRow
        label={t("快捷入口使用数据")}
        description={
          <>
            <span className="block">{t("关闭后会停止记录并忽略已有数据，重新开启后可以继续使用。")}</span>
            <span className="block">{t("已记录 {count} 个快捷入口。", { count })}</span>
          </>
        }
      >
        <Button onClick={() => void clear()} disabled={usage.loading || clearing || count === 0}>
          {clearing ? t("清空中...") : t("清空使用数据")}
        </Button>
      </SettingRow>
    </SectionCard>
  );
}

const RUNTIME_STATE_TEXTS: Record<SearchRuntimeState, string> = {
  installed_ready: "已找到 Everything，文件搜索可用。",
  initializing: "正在连接 Everything...",
  not_installed: "未找到已安装的 Everything，文件搜索不可用。",
  unavailable: "Everything 暂不可用，文件搜索无法使用。",
  unknown: "尚未连接 Everything，搜索时会自动检测。",
};

/**
 * Whether the search engine is found, read each time the tab is shown. With automatic
 * connection on, the engine is connected first (as the search panel would), so that the
 * answer says found or not rather than "not asked yet".
 */
function RuntimeStateRow({ client, connect }: { client: SearchSettingsClient; connect: boolean }) {
  const { t } = useI18n();
  const [state, setState] = useState<SearchRuntimeState | "loading" | "error">("loading");
  useEffect(() => {
    let alive = true;
    setState("loading");
    client.runtimeStatus(connect).then(
      (status) => {
        if (alive) setState(status.state in RUNTIME_STATE_TEXTS ? status.state : "unknown");
      },
      (err: unknown) => {
        console.error("Failed to read search runtime status:", err);
        // A refused start names the engine's state in a coded error (not installed, say).
        const described = describeSearchError(errorText(err)).state;
        if (alive) setState(described ?? "error");
      },
    );
    return () => {
      alive = false;
    };
  }, [client, connect]);
  const text =
    state === "loading" ? t("正在检测 Everything...") : state === "error" ? t("无法检测 Everything 的状态。") : t(RUNTIME_STATE_TEXTS[state]);
  return (
    <SettingRow label={t("Everything 状态")} description={<span data-testid="search-runtime-state">{text}</span>}>
      {null}
    </SettingRow>
  );
}

/** The scan state of one folder row, from the scan answer for the shown configuration. */
export function folderScanText(
  path: string,
  catalog: LauncherCatalog | null,
  t: (text: string, params?: Record<string, number>) => string,
): string {
  const root = catalog?.roots.find((item) => item.key === folderKey(path));
  if (root === undefined) return t("尚未扫描");
  if (!root.exists) return t("未找到");
  if (root.duplicate) return t("与清单里其它目录重复");
  if (!root.enabled) return t("已停用");
  return t("{count} 项", { count: root.entryCount });
}

function BestMatchCard({
  client,
  config,
  onSave,
  onManageIcons,
}: {
  client: SearchSettingsClient;
  config: BestMatchConfig;
  onSave: (next: BestMatchConfig) => Promise<void>;
  onManageIcons: () => void;
}) {
  const { t } = useI18n();
  const toast = useToast();
  const [rescan, setRescan] = useState(0);
  const [scan, setScan] = useState<ScanAnswer | null>(null);
  const [iconCount, setIconCount] = useState<number | "loading" | "error">("loading");
  const [restoring, setRestoring] = useState(false);
  const configText = JSON.stringify(catalogConfigOf(config));
  // Each answer carries the rescan counter and configuration it was asked for;
  // only an answer for the configuration shown now ends the scanning state.
  const tag = `${rescan}|${configText}`;
  const scanned = scan !== null && scan.tag === tag ? scan.catalog : null;
  const folderToast = { ...FOLDERS_TOAST, title: t(FOLDERS_TOAST.title) };

  useEffect(() => {
    const asked = tag;
    client.scanCatalog(config).then(
      (catalog) => setScan({ tag: asked, catalog }),
      (err: unknown) => {
        console.error("Failed to scan best match folders:", err);
        toast.error(t("扫描最佳匹配目录失败，请重试。"), folderToast);
        setScan({ tag: asked, catalog: { roots: [], entries: [], truncated: false } });
      },
    );
    // The tag names everything the scan depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tag]);

  useEffect(() => {
    setIconCount("loading");
    client.iconCount().then(setIconCount, (err: unknown) => {
      console.error("Failed to load icon library count:", err);
      setIconCount("error");
    });
  }, [client, rescan]);

  const full = config.folders.length >= MAX_BEST_MATCH_FOLDERS;
  const change = (next: Partial<BestMatchConfig>) => void onSave({ ...config, ...next });
  const changeFolder = (index: number, patch: Partial<BestMatchConfig["folders"][number]>) =>
    change({ folders: config.folders.map((folder, i) => (i === index ? { ...folder, ...patch } : folder)) });

  const pickFolder = async (index: number | null) => {
    let chosen: string | null;
    try {
      chosen = await openDialog({ directory: true, multiple: false, title: t("选择目录") });
    } catch (err) {
      console.error("Failed to select folder:", err);
      toast.error(t("选择目录失败，请重试。"), folderToast);
      return;
    }
    if (chosen === null || chosen === undefined) return;
    if (hasFolder(config, chosen)) {
      toast.info(t("该目录已在清单里。"), folderToast);
      return;
    }
    if (index === null) change({ folders: [...config.folders, { path: chosen, maxDepth: NEW_FOLDER_DEPTH, enabled: true }] });
    else changeFolder(index, { path: chosen });
  };

  const restorePresets = async () => {
    setRestoring(true);
    try {
      const presets = await client.defaultFolders();
      if (presets.length === 0) {
        toast.info(t("没有找到可恢复的预设目录。"), folderToast);
        return;
      }
      await onSave(mergePresetFolders(config, presets));
    } catch (err) {
      console.error("Failed to restore preset folders:", err);
      toast.error(t("扫描最佳匹配目录失败，请重试。"), folderToast);
    } finally {
      setRestoring(false);
    }
  };

  const selected = config.extensions;
  return (
    <SectionCard title={t("最佳匹配目录")}>
      <div className="flex flex-col gap-3 py-3">
        <div>
          <div className="text-sm font-medium">{t("目录清单")}</div>
          <div className="mt-0.5 text-xs text-zinc-500 dark:text-zinc-400" data-testid="best-match-description">
            {/* The presets are spoken of only while the list holds folders. */}
            {config.folders.length > 0
              ? t(
                  "「最佳匹配」会整体读取这些目录，因此 vscode 这类词首缩写也能命中 Visual Studio Code；它们里的内容在下方结果列表里也会靠前。开始菜单、桌面、快速启动只是预设，可以改路径、改层数、停用或删除。",
                )
              : t("「最佳匹配」会整体读取这些目录，因此 vscode 这类词首缩写也能命中 Visual Studio Code；它们里的内容在下方结果列表里也会靠前。")}
          </div>
        </div>
        <div className="rounded-lg border border-black/5 p-3 dark:border-white/10" data-testid="best-match-icon-library">
          <div className="flex items-center justify-between gap-2">
            <span className="text-sm font-medium">{t("图标库")}</span>
            <Button onClick={onManageIcons}>{t("管理图标库")}</Button>
          </div>
          <div className="mt-1 text-xs text-zinc-500">
            {iconCount === "loading"
              ? t("正在读取图标库...")
              : iconCount === "error"
                ? t("读取图标库失败")
                : t("图标库共 {count} 项。", { count: iconCount })}
          </div>
          <div className="mt-1 text-xs text-zinc-500">{t("图标库中的入口会始终参与最佳匹配，不受目录或文件类型筛选影响。")}</div>
        </div>
        {config.folders.length === 0 ? (
          <div className="text-sm text-zinc-500" data-testid="best-match-empty">
            <span className="block">
              {config.includeRegisteredApps
                ? t("清单是空的，最佳匹配现在只会用启动台里的图标和注册应用。")
                : t("清单是空的，最佳匹配现在只会用启动台里的图标。")}
            </span>
            <span className="block">{t("点「恢复预设目录」可以加回开始菜单、桌面和快速启动。")}</span>
          </div>
        ) : (
          config.folders.map((folder, index) => (
            <FolderRow
              key={`${index}:${folder.path}`}
              path={folder.path}
              maxDepth={folder.maxDepth}
              enabled={folder.enabled}
              scanText={folderScanText(folder.path, scanned, t)}
              onCommitPath={(path) => changeFolder(index, { path })}
              onBrowse={() => void pickFolder(index)}
              onDepth={(maxDepth) => changeFolder(index, { maxDepth })}
              onEnabled={(enabled) => changeFolder(index, { enabled })}
              onRemove={() => change({ folders: config.folders.filter((_, i) => i !== index) })}
            />
          ))
        )}
        <div className="flex flex-wrap gap-2">
          <Button onClick={() => void pickFolder(null)} disabled={full}>
            <Plus className="size-4" aria-hidden />
            {full ? t("已达目录数量上限") : t("添加目录")}
          </Button>
          <Button onClick={() => void restorePresets()} disabled={restoring || full}>
            {t("恢复预设目录")}
          </Button>
        </div>
      </div>
      <SwitchRow
        title={t("注册应用")}
        description={t(
          "收录注册表 App Paths 里的应用与商店应用（UWP/MSIX）。它们不生成快捷方式，目录清单扫不到；关掉后最佳匹配只看上方清单和图标库。",
        )}
        checked={config.includeRegisteredApps}
        onChange={(includeRegisteredApps) => change({ includeRegisteredApps })}
      />
      <div className="flex flex-col gap-2 py-3">
        <div className="text-sm font-medium">{t("收录的文件类型")}</div>
        <div className="text-xs text-zinc-500 dark:text-zinc-400">
          {t("只有勾上的类型才会进最佳匹配。默认是「点了会打开东西」的那些；勾上「全部」就会收录所有文件类型。")}
        </div>
        <div className="flex flex-wrap gap-2">
          {FILE_TYPE_GROUPS.map((group) => {
            const on = isGroupSelected(selected, group);
            return (
              <button
                key={group.key}
                type="button"
                aria-pressed={on}
                data-file-type-group={group.key}
                title={group.extensions.join(" ")}
                onClick={() => change({ extensions: toggleGroup(selected, group) })}
                className={twMerge(
                  "rounded-full border px-3 py-1 text-xs",
                  FOCUS_RING,
                  on
                    ? "border-[var(--primary,#087eb0)] bg-[var(--primary,#087eb0)] text-[var(--primary-foreground,#fff)]"
                    : "border-black/10 dark:border-white/10",
                )}
              >
                {t(group.label)}
              </button>
            );
          })}
        </div>
        <div className="text-xs text-zinc-500" data-testid="best-match-extensions">
          {hasWildcard(selected)
            ? t("已收录全部文件类型。")
            : selected.length === 0
              ? t("没有勾选任何文件类型，只会收录文件夹。")
              : selected.map((extension) => `.${extension}`).join("  ")}
        </div>
      </div>
      <SwitchRow
        title={t("同时收录文件夹")}
        description={t("开始菜单里的「Visual Studio Code」这类文件夹本身就是可以打开的入口，关掉后只收文件。")}
        checked={config.includeFolders}
        onChange={(includeFolders) => change({ includeFolders })}
      />
      <SettingRow
        label={t("收录情况")}
        description={
          <span data-testid="best-match-coverage">
            {scanned === null
              ? t("正在扫描目录...")
              : t("共收录 {count} 项。", { count: scanned.entries.length }) +
                (scanned.truncated ? ` ${t("已达条目上限，部分内容未被收录，建议减少层数或移除过大的目录。")}` : "")}
          </span>
        }
      >
        <Button onClick={() => setRescan((n) => n + 1)} disabled={scanned === null}>
          {scanned === null ? t("扫描中...") : t("重新扫描")}
        </Button>
      </SettingRow>
    </SectionCard>
  );
}

function FolderRow(props: {
  path: string;
  maxDepth: number;
  enabled: boolean;
  scanText: string;
  onCommitPath: (path: string) => void;
  onBrowse: () => void;
  onDepth: (depth: number) => void;
  onEnabled: (enabled: boolean) => void;
  onRemove: () => void;
}) {
  const { t } = useI18n();
  const [draft, setDraft] = useState(props.path);
  useEffect(() => setDraft(props.path), [props.path]);
  const commitDraft = () => {
    const trimmed = draft.trim();
    if (trimmed === "" || trimmed === props.path) {
      setDraft(props.path);
      return;
    }
    props.onCommitPath(trimmed);
  };
  const depths = [...Array.from({ length: MAX_FOLDER_DEPTH }, (_, i) => i + 1), 0];
  return (
    <div className="rounded-lg border border-black/5 p-3 dark:border-white/10" data-best-match-folder={props.path}>
      <div className="flex flex-wrap items-center gap-2">
        <input
          aria-label={t("目录路径")}
          title={draft}
          className={twMerge(TEXT_FIELD, "min-w-0 flex-1 font-mono")}
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          onBlur={commitDraft}
          onKeyDown={(e) => {
            if (e.key === "Enter") commitDraft();
            if (e.key === "Escape") setDraft(props.path);
          }}
        />
        <Button title={t("选择目录")} onClick={props.onBrowse}>
          <FolderOpen className="size-4" aria-hidden />
          <span className="sr-only">{t("选择目录")}</span>
        </Button>
        <SelectList
          label={t("扫描层数")}
          className="w-28"
          value={String(props.maxDepth)}
          options={depths.map((depth) => ({
            value: String(depth),
            label: depth === 0 ? t("不限层数") : t("{depth} 层", { depth }),
          }))}
          onChange={(next) => props.onDepth(Number(next))}
        />
        <Switch checked={props.enabled} onChange={props.onEnabled} label={props.path} />
        <Button title={t("移除目录")} onClick={props.onRemove}>
          <Trash2 className="size-4" aria-hidden />
          <span className="sr-only">{t("移除目录")}</span>
        </Button>
      </div>
      <div className="mt-1 text-xs text-zinc-500" data-folder-scan-state="">
        {props.scanText}
      </div>
    </div>
  );
}
