// The look of every launchpad menu: the panel grows with its longest item (a label never
// wraps beside its shortcut text), within bounds.
export const MENU_PANEL_CLASS =
  "launchpad-menu z-[80] w-max min-w-[12rem] max-w-[20rem] rounded-xl border border-black/10 bg-white/90 p-1 text-zinc-900 shadow-xl backdrop-blur-xl dark:border-white/10 dark:bg-zinc-900/90 dark:text-zinc-100";

export const MENU_ITEM_CLASS =
  "flex cursor-default select-none items-center gap-2 whitespace-nowrap rounded-md px-2.5 py-1.5 text-[13px] outline-none data-[highlighted]:bg-black/8 dark:data-[highlighted]:bg-white/10";
