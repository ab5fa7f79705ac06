// The shapes the launchpad's views, the assistant, search and settings share:
// the icon records of the library, the launcher items built from them, and the
// cells of the paged grid.

/** One visible icon as `get_icons` answers it. */
export interface IconListItem {
  id: string;
  name: string;
  path: string;
  target_path?: string | null;
  launch_arguments?: string | null;
  working_directory?: string | null;
  custom_icon_path?: string | null;
  icon_base64?: string | null;
  icon_source?: string | null;
  icon_color?: string | null;
  icon_text?: string | null;
  item_type?: string | null;
  origin?: string | null;
}

/** One icon of the library, hidden ones too, as `get_icon_manager_items` answers it. */
export interface IconManagerItem {
  id: string;
  name: string;
  path: string;
  target_path?: string | null;
  icon_base64?: string | null;
  origin?: string | null;
  hidden: boolean;
}

/** Columns × rows. */
export type FolderSize = "1x1" | "1x2" | "2x1" | "2x2";

export const FOLDER_SIZES: readonly FolderSize[] = ["1x1", "1x2", "2x1", "2x2"];

export interface IconLauncherItem {
  kind: "icon";
  key: string;
  icon: IconListItem;
}

export interface FolderLauncherItem {
  kind: "folder";
  id: string;
  name: string;
  size: FolderSize;
  children: IconLauncherItem[];
}

export type LauncherItem = IconLauncherItem | FolderLauncherItem;

export interface GridCell {
  page: number;
  row: number;
  col: number;
}

export interface ItemCoordinates {
  id: string;
  cells: GridCell[];
}

export interface Span {
  cols: number;
  rows: number;
}

export type Slots = Array<string | null>;
