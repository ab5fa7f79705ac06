// The search panel's sort menu: the engine's sort orders in three groups, with
// the panel's own labels (the settings tab's selection list has its own).

import type { SearchSortValue } from "./searchSettings";

const FIELD_LABELS: Record<string, string> = {
  name: "名称",
  path: "路径",
  size: "大小",
  extension: "扩展名",
  type_name: "类型",
  date_created: "创建时间",
  date_modified: "修改时间",
  attributes: "属性",
  file_list_filename: "列表文件名",
  run_count: "运行次数",
  date_recently_changed: "最近变更时间",
  date_accessed: "访问时间",
  date_run: "运行时间",
};

export const SORT_GROUPS: ReadonlyArray<{ label: string; fields: readonly string[] }> = [
  { label: "常用排序", fields: ["name", "path", "size", "date_modified"] },
  { label: "元数据", fields: ["extension", "type_name", "date_created", "attributes", "file_list_filename", "date_accessed"] },
  { label: "历史记录", fields: ["run_count", "date_recently_changed", "date_run"] },
];

/** The untranslated label of a sort order. */
export function sortLabel(sort: SearchSortValue): string {
  if (sort === "relevance") return "相关度";
  const match = /^(.*)_(asc|desc)$/.exec(sort);
  if (match === null) return sort;
  return `${FIELD_LABELS[match[1]!] ?? match[1]} ${match[2] === "asc" ? "升序" : "降序"}`;
}

export function sortValues(field: string): SearchSortValue[] {
  return [`${field}_asc` as SearchSortValue, `${field}_desc` as SearchSortValue];
}
