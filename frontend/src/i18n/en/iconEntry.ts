// The icon entry dialog's texts that the other areas do not already carry.

export const ICON_ENTRY_EN: Readonly<Record<string, string>> = {
  "例如：": "For example: ",
};
