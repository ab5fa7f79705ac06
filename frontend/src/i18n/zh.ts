// Texts written in English in the code, with their Chinese form.

export const ZH_DICTIONARY: Readonly<Record<string, string>> = {
  "Loading...": "加载中...",
  "Identifier: {identifier}": "标识符：{identifier}",
  "Runtime: Pinnacove Framework {version}": "运行时：Pinnacove Framework {version}",
  "Search dependency: Installed Everything": "搜索依赖：已安装 Everything",
  "Update channel: GitHub Releases latest.json": "更新通道：GitHub Releases latest.json",
  "Installed Everything only": "仅支持已安装的 Everything",
  "GitHub Releases latest.json": "GitHub Releases latest.json",
  "Pinnacove": "Pinnacove",
  "English": "English",
  "B": "B",
  "KB": "KB",
  "MB": "MB",
  "GB": "GB",
  "New Folder": "新文件夹",
  // The state of a hidden icon (filter and badge); "隐藏" alone is the action "Hide".
  "Hidden": "隐藏",
};
