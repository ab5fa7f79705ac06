// The keys of the search input and of the visible search panel. Icon hits sit
// in a grid (left and right step, up and down change rows); file hits in a
// list. With the source "all" the grid comes first and Down from its last row
// enters the list, Up from the list's first row goes back to the grid.

export type SearchSource = "all" | "icons" | "everything";

export interface SearchKeyEvent {
  key: string;
  altKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  isComposing?: boolean;
  preventDefault(): void;
}

export interface SearchKeyboardContext {
  source: SearchSource;
  iconCount: number;
  /** -1 when no icon hit is selected. */
  selectedIconIndex: number;
  iconColumns: number;
  fileCount: number;
  /** -1 when no file hit is selected. */
  selectedFileIndex: number;
  openOnEnter: boolean;
  panelVisible: boolean;
  keyword: string;
  selectIcon(index: number): void;
  selectFile(index: number): void;
  /** Steps the file selection; the search state loads the next page at the end. */
  moveFile(delta: number): void;
  activateIcon(index: number): void;
  activateFile(index: number): void;
  submit(): void;
  clearSearch(): void;
  closePanel(): void;
  hideLaunchpad(): void;
}

/** Escape steps back one level each time it is pressed. */
function handleEscape(ctx: SearchKeyboardContext): void {
  const hasKeyword = ctx.keyword !== "";
  if (ctx.source === "everything" && ctx.panelVisible && !hasKeyword) ctx.hideLaunchpad();
  else if (ctx.source !== "all" && hasKeyword) ctx.clearSearch();
  else if (ctx.panelVisible) ctx.closePanel();
  else if (hasKeyword) ctx.clearSearch();
  else ctx.hideLaunchpad();
}

/** Handles one key; answers whether it was used (and then its default is prevented). */
export function handleSearchKeyboard(event: SearchKeyEvent, ctx: SearchKeyboardContext): boolean {
  if (event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return false;
  const icons = ctx.source === "everything" ? 0 : ctx.iconCount;
  const files = ctx.source === "icons" ? 0 : ctx.fileCount;
  const columns = Math.max(1, Math.floor(ctx.iconColumns));
  const icon = icons > 0 && ctx.selectedIconIndex >= 0 && ctx.selectedIconIndex < icons ? ctx.selectedIconIndex : -1;
  const file = files > 0 && ctx.selectedFileIndex >= 0 ? ctx.selectedFileIndex : -1;
  const lastRowStart = icons > 0 ? Math.floor((icons - 1) / columns) * columns : 0;

  const done = () => {
    event.preventDefault();
    return true;
  };

  switch (event.key) {
    case "Escape":
      handleEscape(ctx);
      return done();
    case "ArrowDown":
      if (icon >= 0) {
        if (icon < lastRowStart) ctx.selectIcon(Math.min(icon + columns, icons - 1));
        else if (files > 0) ctx.selectFile(0);
        return done();
      }
      if (file >= 0) {
        ctx.moveFile(1);
        return done();
      }
      if (icons > 0) ctx.selectIcon(0);
      else if (files > 0) ctx.selectFile(0);
      else return false;
      return done();
    case "ArrowUp":
      if (icon >= 0) {
        if (icon >= columns) ctx.selectIcon(icon - columns);
        return done();
      }
      if (file > 0) {
        ctx.moveFile(-1);
        return done();
      }
      if (file === 0) {
        if (icons > 0) ctx.selectIcon(lastRowStart);
        return done();
      }
      return false;
    case "ArrowLeft":
    case "ArrowRight":
      if (icon < 0) return false;
      ctx.selectIcon(Math.min(icons - 1, Math.max(0, icon + (event.key === "ArrowLeft" ? -1 : 1))));
      return done();
    case "Enter":
      if (icon >= 0 && ctx.openOnEnter) ctx.activateIcon(icon);
      else if (file >= 0 && ctx.openOnEnter) ctx.activateFile(file);
      else ctx.submit();
      return done();
    default:
      return false;
  }
}
