// Search panel and search settings. Filled in with the search panel.

export const SEARCH_EN: Readonly<Record<string, string>> = {
  "图片": "Images",
  "{count} 项": "{count} entries",
  "选择目录": "Select folder",
};
