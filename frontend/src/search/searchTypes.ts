// What the file search commands answer, and how their failure texts read to
// the user. The engine's coded errors start with their code name.

import type { SearchFilterValue, SearchSortValue } from "./searchSettings";

export type SearchRuntimeState = "unknown" | "installed_ready" | "initializing" | "not_installed" | "unavailable";

// What a search runs with besides its keyword; recent searches keep it too.
export interface SearchOptions {
  filter: SearchFilterValue;
  matchPath: boolean;
  matchCase: boolean;
  regex: boolean;
  wholeWord: boolean;
  sort: SearchSortValue;
}

export interface SearchResultItem {
  path: string;
  name: string;
  parent: string;
  isFile: boolean;
  isFolder: boolean;
  iconBase64: string;
  highlightedName: string;
  highlightedPath: string;
  runCount: number;
}

export interface SearchFilesResponse {
  items: SearchResultItem[];
  offset: number;
  limit: number;
  totalResults: number;
  hasMore: boolean;
  provider: string;
  runtimeState: SearchRuntimeState;
  tookMs: number;
}

export interface SearchQuery {
  keyword: string;
  offset: number;
  limit: number;
  matchPath: boolean;
  matchCase: boolean;
  regex: boolean;
  wholeWord: boolean;
  sort: SearchSortValue;
}

export interface SearchRuntimeStatus {
  state: SearchRuntimeState;
  provider: string | null;
  message: string | null;
}

export interface SearchIconResult {
  path: string;
  iconBase64: string;
}

export interface SearchPreview {
  path: string;
  name: string;
  extension: string;
  kind: "info" | "image" | "text";
  isDirectory: boolean;
  size: number | null;
  modifiedAt: number | null;
  mimeType: string | null;
  imageDataUrl: string | null;
  textSnippet: string | null;
  textTruncated: boolean;
}

/** A newer request took the engine; the page drops such answers without a word. */
export function isSupersededError(text: string): boolean {
  return text.startsWith("EverythingBusy");
}

const CODED_ERRORS: ReadonlyArray<{ code: string; state: SearchRuntimeState | null; text: string }> = [
  { code: "EverythingNotFound", state: "not_installed", text: "未找到已安装的 Everything。请通过 Pinnacove 安装程序完成安装。" },
  { code: "EverythingSdkUnavailable", state: "unavailable", text: "Pinnacove 的 Everything 组件不可用。请重新安装 Pinnacove。" },
  {
    code: "EverythingIpcUnavailable",
    state: "unavailable",
    text: "Pinnacove 无法连接正在运行的 Everything。请确认 Everything 已启动，并且两个应用使用相同的权限级别。",
  },
  { code: "EverythingInitializing", state: "initializing", text: "Pinnacove 在准备 Everything 时超时，请重试搜索。" },
  { code: "EverythingBusy", state: null, text: "Pinnacove 正在等待上一个 Everything IPC 请求完成。" },
];

/** The user's text for a failure (untranslated source text) and the runtime state it implies, if any. */
export function describeSearchError(text: string): { text: string; state: SearchRuntimeState | null } {
  for (const coded of CODED_ERRORS) {
    if (text.startsWith(coded.code)) return { text: coded.text, state: coded.state };
  }
  return { text, state: null };
}

/** The text of a runtime state that is not ready; null when ready. */
export function runtimeStateText(state: SearchRuntimeState): string | null {
  switch (state) {
    case "installed_ready":
      return null;
    case "not_installed":
      return CODED_ERRORS[0]!.text;
    case "unavailable":
      return CODED_ERRORS[1]!.text;
    default:
      return "搜索中...";
  }
}
