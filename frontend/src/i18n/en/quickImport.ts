// Quick import of installed applications.

export const QUICK_IMPORT_EN: Readonly<Record<string, string>> = {
  "快捷导入": "Quick import",
  "快捷导入应用": "Quick import apps",
  "还可以一键扫描已安装的应用，批量导入常用软件。": "You can also scan installed apps in one click and import common software in bulk.",
  "扫描桌面、开始菜单等位置的已安装应用，勾选后批量导入图标库。":
    "Scan installed apps on the desktop, Start menu and other places, then import the checked ones into the icon library.",
  "正在扫描已安装的应用...": "Scanning installed apps...",
  "扫描范围：桌面、开始菜单、快速启动和注册表。": "Scan scope: desktop, Start menu, Quick Launch and registry.",
  "扫描失败，请重试。": "The scan failed. Please try again.",
  "未发现可导入的应用": "No apps to import",
  "没有找到可用的应用快捷方式，可以手动添加图标。": "No usable app shortcuts were found. You can add icons manually.",
  "重新扫描": "Scan again",
  "共发现 {total} 个应用，已选择 {selected} 个。": "Found {total} app(s); {selected} selected.",
  "显示系统工具": "Show system tools",
  "已隐藏 {count} 个系统工具。": "{count} system tool(s) hidden.",
  "扫描到的应用都是系统自带工具，已默认隐藏；勾选「显示系统工具」可查看。":
    "All apps found are built-in system tools and are hidden by default; check “Show system tools” to see them.",
  "全选 {source}": "Select all {source}",
  "橙色圆点为已在图标库中的应用，默认不勾选；如需重新导入请手动勾选。":
    "An orange dot marks apps already in the icon library; they are unchecked by default. Check them to import again.",
  "可能重复 {count}": "Possible duplicates {count}",
  "已导入 {count}": "Imported {count}",
  "另有 {count} 个与{sources}重复": "{count} more duplicate {sources}",
  "其他来源同款：{detail}": "Same app from other sources: {detail}",
  "可能重复": "Possible duplicate",
  "已导入": "Imported",
  "导入失败，请检查应用是否仍可访问后重试。": "The import failed. Check that the apps are still accessible and try again.",
  "开始菜单": "Start menu",
  "公共开始菜单": "Common Start menu",
  "桌面": "Desktop",
  "公共桌面": "Common desktop",
  "快速启动": "Quick Launch",
  "注册表": "Registry",
  "商店应用": "Store apps",
};
