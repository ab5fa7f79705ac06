// AI assistant. Filled in with the assistant panels.

export const AI_EN: Readonly<Record<string, string>> = {
  "恢复默认": "Reset to defaults",
  "撤销": "Undo",
};
