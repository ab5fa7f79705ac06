// The search settings client: the record the search panel and the settings
// window share, kept field by field in the layout store under "search.<field>"
// as JSON text, with its defaults and normalisation; the filter and sort
// lists; and the best-match rules (file type groups, folder keys, presets).

import type { SearchRuntimeStatus } from "./searchTypes";

export type SearchSortValue =
  | "relevance"
  | "name_asc"
  | "name_desc"
  | "path_asc"
  | "path_desc"
  | "size_asc"
  | "size_desc"
  | "extension_asc"
  | "extension_desc"
  | "type_name_asc"
  | "type_name_desc"
  | "date_created_asc"
  | "date_created_desc"
  | "date_modified_asc"
  | "date_modified_desc"
  | "attributes_asc"
  | "attributes_desc"
  | "file_list_filename_asc"
  | "file_list_filename_desc"
  | "run_count_asc"
  | "run_count_desc"
  | "date_recently_changed_asc"
  | "date_recently_changed_desc"
  | "date_accessed_asc"
  | "date_accessed_desc"
  | "date_run_asc"
  | "date_run_desc";

export type SearchFilterValue =
  | "all"
  | "files"
  | "folders"
  | "audio"
  | "compressed"
  | "documents"
  | "executables"
  | "pictures"
  | "videos";

export interface SearchFilterOption {
  value: SearchFilterValue;
  label: string;
  /** Put before the keyword when the filter is on. */
  prefix: string;
}

export const searchFilterOptions: readonly SearchFilterOption[] = [
  { value: "all", label: "全部", prefix: "" },
  { value: "files", label: "文件", prefix: "file:" },
  { value: "folders", label: "文件夹", prefix: "folder:" },
  { value: "audio", label: "音频", prefix: "audio:" },
  { value: "compressed", label: "压缩包", prefix: "zip:" },
  { value: "documents", label: "文档", prefix: "doc:" },
  { value: "executables", label: "程序", prefix: "exe:" },
  { value: "pictures", label: "图片", prefix: "pic:" },
  { value: "videos", label: "视频", prefix: "video:" },
];

export interface SearchSortOption {
  value: SearchSortValue;
  label: string;
}

export const searchSortOptions: readonly SearchSortOption[] = [
  { value: "relevance", label: "相关度" },
  { value: "name_asc", label: "名称（升序）" },
  { value: "name_desc", label: "名称（降序）" },
  { value: "path_asc", label: "路径（升序）" },
  { value: "path_desc", label: "路径（降序）" },
  { value: "size_asc", label: "大小（升序）" },
  { value: "size_desc", label: "大小（降序）" },
  { value: "extension_asc", label: "扩展名（升序）" },
  { value: "extension_desc", label: "扩展名（降序）" },
  { value: "type_name_asc", label: "类型（升序）" },
  { value: "type_name_desc", label: "类型（降序）" },
  { value: "date_created_asc", label: "创建时间（升序）" },
  { value: "date_created_desc", label: "创建时间（降序）" },
  { value: "date_modified_asc", label: "修改时间（升序）" },
  { value: "date_modified_desc", label: "修改时间（降序）" },
  { value: "attributes_asc", label: "属性（升序）" },
  { value: "attributes_desc", label: "属性（降序）" },
  { value: "file_list_filename_asc", label: "文件列表名（升序）" },
  { value: "file_list_filename_desc", label: "文件列表名（降序）" },
  { value: "run_count_asc", label: "运行次数（升序）" },
  { value: "run_count_desc", label: "运行次数（降序）" },
  { value: "date_recently_changed_asc", label: "最近更改（升序）" },
  { value: "date_recently_changed_desc", label: "最近更改（降序）" },
  { value: "date_accessed_asc", label: "访问时间（升序）" },
  { value: "date_accessed_desc", label: "访问时间（降序）" },
  { value: "date_run_asc", label: "运行时间（升序）" },
  { value: "date_run_desc", label: "运行时间（降序）" },
];

// ---- best-match rules ----

export interface CatalogFolderConfig {
  path: string;
  /** Levels below the folder; 0 for unlimited. */
  maxDepth: number;
  enabled: boolean;
}

export interface BestMatchConfig {
  folders: CatalogFolderConfig[];
  extensions: string[];
  includeFolders: boolean;
  includeRegisteredApps: boolean;
  presetsApplied: boolean;
}

export type FileTypeGroupKey = "launcher" | "script" | "document" | "sheet" | "image" | "media" | "archive" | "code" | "any";

export interface FileTypeGroup {
  key: FileTypeGroupKey;
  label: string;
  extensions: readonly string[];
}

export const WILDCARD_EXTENSION = "*";
export const MAX_BEST_MATCH_FOLDERS = 16;
export const NEW_FOLDER_DEPTH = 2;
export const MAX_FOLDER_DEPTH = 8;

export const FILE_TYPE_GROUPS: readonly FileTypeGroup[] = [
  { key: "launcher", label: "程序与快捷方式", extensions: ["exe", "lnk", "url", "appref-ms", "msc", "cpl"] },
  { key: "script", label: "脚本与命令", extensions: ["bat", "cmd", "ps1", "vbs", "ahk", "py"] },
  { key: "document", label: "文档", extensions: ["pdf", "doc", "docx", "rtf", "txt", "md", "odt"] },
  { key: "sheet", label: "表格与演示", extensions: ["xls", "xlsx", "csv", "ods", "ppt", "pptx", "odp"] },
  { key: "image", label: "图片", extensions: ["png", "jpg", "jpeg", "gif", "bmp", "webp", "svg", "ico"] },
  { key: "media", label: "音视频", extensions: ["mp3", "flac", "wav", "m4a", "mp4", "mkv", "avi", "mov"] },
  { key: "archive", label: "压缩包与镜像", extensions: ["zip", "rar", "7z", "tar", "gz", "iso", "img"] },
  { key: "code", label: "代码与配置", extensions: ["json", "yaml", "yml", "toml", "ini", "xml", "sln", "code-workspace"] },
  { key: "any", label: "全部", extensions: [WILDCARD_EXTENSION] },
];

/** The identity of a folder: trimmed, "\" as "/", no trailing "/", lower-cased. */
export function folderKey(path: string): string {
  return path.trim().replaceAll("\\", "/").replace(/\/+$/, "").toLowerCase();
}

export function hasFolder(config: BestMatchConfig, path: string): boolean {
  const key = folderKey(path);
  return config.folders.some((folder) => folderKey(folder.path) === key);
}

export function isGroupSelected(extensions: readonly string[], group: FileTypeGroup): boolean {
  return group.extensions.some((extension) => extensions.includes(extension));
}

export function hasWildcard(extensions: readonly string[]): boolean {
  return extensions.includes(WILDCARD_EXTENSION);
}

/**
 * Adds or removes all of a group's extensions. The list stays in group order,
 * with extensions that belong to no group kept after them.
 */
export function toggleGroup(extensions: readonly string[], group: FileTypeGroup): string[] {
  const selected = isGroupSelected(extensions, group);
  const wanted = new Set(extensions);
  for (const extension of group.extensions) {
    if (selected) wanted.delete(extension);
    else wanted.add(extension);
  }
  const ordered: string[] = [];
  for (const each of FILE_TYPE_GROUPS) {
    for (const extension of each.extensions) {
      if (wanted.delete(extension)) ordered.push(extension);
    }
  }
  for (const extension of extensions) if (wanted.has(extension)) ordered.push(extension);
  return ordered;
}

/** 0 stays (unlimited); anything else is rounded into 1..8. */
export function clampFolderDepth(depth: number): number {
  if (!Number.isFinite(depth)) return NEW_FOLDER_DEPTH;
  const rounded = Math.round(depth);
  if (rounded === 0) return 0;
  return Math.min(MAX_FOLDER_DEPTH, Math.max(1, rounded));
}

export interface PresetFolder {
  path: string;
  maxDepth: number;
}

/** Appends the presets not yet listed, up to 16 folders, and marks the configuration. */
export function mergePresetFolders(config: BestMatchConfig, presets: readonly PresetFolder[]): BestMatchConfig {
  const folders = [...config.folders];
  const keys = new Set(folders.map((folder) => folderKey(folder.path)));
  for (const preset of presets) {
    if (folders.length >= MAX_BEST_MATCH_FOLDERS) break;
    const key = folderKey(preset.path);
    if (key === "" || keys.has(key)) continue;
    keys.add(key);
    folders.push({ path: preset.path.trim(), maxDepth: clampFolderDepth(preset.maxDepth), enabled: true });
  }
  return { ...config, folders, presetsApplied: true };
}

/** The `config` argument of `get_launcher_catalog`. */
export function catalogConfigOf(config: BestMatchConfig) {
  return {
    folders: config.folders.map((folder) => ({ path: folder.path, maxDepth: folder.maxDepth, enabled: folder.enabled })),
    extensions: config.extensions,
    includeFolders: config.includeFolders,
    includeRegisteredApps: config.includeRegisteredApps,
  };
}

// ---- the settings record ----

export interface SearchSettings {
  liveOnType: boolean;
  debounceMs: number;
  autoSelectFirst: boolean;
  openOnEnter: boolean;
  openOnDoubleClick: boolean;
  defaultFilter: SearchFilterValue;
  maxResultsPerPage: number;
  matchPath: boolean;
  matchCase: boolean;
  regex: boolean;
  matchWholeWord: boolean;
  sortBy: SearchSortValue;
  rememberLastFilter: boolean;
  autoStartRuntime: boolean;
  bestMatchFolders: BestMatchConfig;
}

export type SearchSettingField = keyof SearchSettings;

export const DEBOUNCE_BOUNDS = { min: 50, max: 500 } as const;
export const PAGE_SIZE_BOUNDS = { min: 10, max: 200 } as const;

export function defaultBestMatchConfig(): BestMatchConfig {
  return {
    folders: [],
    extensions: FILE_TYPE_GROUPS.slice(0, 4).flatMap((group) => [...group.extensions]),
    includeFolders: true,
    includeRegisteredApps: true,
    presetsApplied: false,
  };
}

export function defaultSearchSettings(): SearchSettings {
  return {
    liveOnType: true,
    debounceMs: 50,
    autoSelectFirst: true,
    openOnEnter: true,
    openOnDoubleClick: true,
    defaultFilter: "all",
    maxResultsPerPage: 200,
    matchPath: false,
    matchCase: false,
    regex: false,
    matchWholeWord: false,
    sortBy: "relevance",
    rememberLastFilter: true,
    autoStartRuntime: true,
    bestMatchFolders: defaultBestMatchConfig(),
  };
}

export const SEARCH_SETTING_FIELDS: readonly SearchSettingField[] = Object.keys(defaultSearchSettings()) as SearchSettingField[];

export function searchSettingKey(field: SearchSettingField): string {
  return `search.${field}`;
}

function boolOr(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function numberIn(value: unknown, bounds: { min: number; max: number }, fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return Math.min(bounds.max, Math.max(bounds.min, Math.round(value)));
}

function cleanExtension(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const cleaned = value.trim().replace(/^\.+/, "").toLowerCase();
  return cleaned === "" ? null : cleaned;
}

export function normalizeBestMatchConfig(value: unknown): BestMatchConfig {
  const defaults = defaultBestMatchConfig();
  if (typeof value !== "object" || value === null || Array.isArray(value)) return defaults;
  const raw = value as Record<string, unknown>;
  const folders: CatalogFolderConfig[] = [];
  if (Array.isArray(raw.folders)) {
    for (const item of raw.folders) {
      if (folders.length >= MAX_BEST_MATCH_FOLDERS) break;
      if (typeof item !== "object" || item === null) continue;
      const folder = item as Record<string, unknown>;
      if (typeof folder.path !== "string" || folder.path.trim() === "") continue;
      folders.push({
        path: folder.path.trim(),
        maxDepth: typeof folder.maxDepth === "number" ? clampFolderDepth(folder.maxDepth) : NEW_FOLDER_DEPTH,
        enabled: boolOr(folder.enabled, true),
      });
    }
  }
  let extensions = defaults.extensions;
  if (Array.isArray(raw.extensions)) {
    const seen = new Set<string>();
    extensions = [];
    for (const item of raw.extensions) {
      const cleaned = cleanExtension(item);
      if (cleaned === null || seen.has(cleaned)) continue;
      seen.add(cleaned);
      extensions.push(cleaned);
    }
  }
  return {
    folders,
    extensions,
    includeFolders: boolOr(raw.includeFolders, defaults.includeFolders),
    includeRegisteredApps: boolOr(raw.includeRegisteredApps, defaults.includeRegisteredApps),
    presetsApplied: boolOr(raw.presetsApplied, defaults.presetsApplied),
  };
}

/** The value as it is stored: unknown or malformed values become the field's default. */
export function normalizeSearchSetting<F extends SearchSettingField>(field: F, value: unknown): SearchSettings[F] {
  const defaults = defaultSearchSettings();
  const fallback = defaults[field];
  switch (field) {
    case "debounceMs":
      return numberIn(value, DEBOUNCE_BOUNDS, defaults.debounceMs) as SearchSettings[F];
    case "maxResultsPerPage":
      return numberIn(value, PAGE_SIZE_BOUNDS, defaults.maxResultsPerPage) as SearchSettings[F];
    case "defaultFilter":
      return (searchFilterOptions.some((option) => option.value === value) ? value : fallback) as SearchSettings[F];
    case "sortBy":
      return (searchSortOptions.some((option) => option.value === value) ? value : fallback) as SearchSettings[F];
    case "bestMatchFolders":
      return normalizeBestMatchConfig(value) as SearchSettings[F];
    default:
      return boolOr(value, fallback as boolean) as SearchSettings[F];
  }
}

export type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

function parseStored(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function createSearchSettingsClient(invoke: Invoke) {
  return {
    /** The whole record; a value that is missing or unreadable takes its default. */
    async load(): Promise<SearchSettings> {
      const texts = await Promise.all(
        SEARCH_SETTING_FIELDS.map((field) => invoke<string | null>("get_layout_payload", { key: searchSettingKey(field) })),
      );
      const settings = defaultSearchSettings() as unknown as Record<SearchSettingField, unknown>;
      SEARCH_SETTING_FIELDS.forEach((field, index) => {
        settings[field] = normalizeSearchSetting(field, parseStored(texts[index] ?? null));
      });
      return settings as unknown as SearchSettings;
    },
    /** Normalises and stores one value; answers it as stored. */
    async save<F extends SearchSettingField>(field: F, value: SearchSettings[F] | unknown): Promise<SearchSettings[F]> {
      const stored = normalizeSearchSetting(field, value);
      await invoke<null>("set_layout_payload", { key: searchSettingKey(field), payload: JSON.stringify(stored) });
      return stored;
    },
    /** The search engine's state; with `connect`, after trying to connect to it, as a search would. */
    runtimeStatus(connect: boolean): Promise<SearchRuntimeStatus> {
      return invoke<SearchRuntimeStatus>(connect ? "start_search_runtime" : "get_search_runtime_status");
    },
    defaultFolders(): Promise<PresetFolder[]> {
      return invoke<PresetFolder[]>("get_default_launcher_folders");
    },
    scanCatalog(config: BestMatchConfig): Promise<LauncherCatalog> {
      return invoke<LauncherCatalog>("get_launcher_catalog", { config: catalogConfigOf(config) });
    },
    // No command answers the count alone, and the visible list is the count the tab
    // shows (the manager's list adds hidden icons and is no cheaper), so the list is read
    // and only its length kept; its pictures come over the large-answer fetch.
    async iconCount(): Promise<number> {
      const icons = await invoke<unknown[]>("get_icons", { iconSize: 32 });
      return Array.isArray(icons) ? icons.length : 0;
    },
  };
}

export type SearchSettingsClient = ReturnType<typeof createSearchSettingsClient>;

export interface LauncherCatalogRoot {
  key: string;
  path: string;
  maxDepth: number;
  enabled: boolean;
  exists: boolean;
  duplicate: boolean;
  entryCount: number;
}

export interface LauncherCatalog {
  roots: LauncherCatalogRoot[];
  entries: unknown[];
  truncated: boolean;
}
