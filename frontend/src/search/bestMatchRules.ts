// The best-match operations of the search settings client under one name, for
// the search panel and the settings window alike.

import {
  clampFolderDepth,
  FILE_TYPE_GROUPS,
  folderKey,
  hasFolder,
  hasWildcard,
  isGroupSelected,
  MAX_BEST_MATCH_FOLDERS,
  mergePresetFolders,
  NEW_FOLDER_DEPTH,
  toggleGroup,
} from "./searchSettings";
import { selectBestMatchCandidates } from "./iconSearch";

export const bestMatchRules = {
  groups: FILE_TYPE_GROUPS,
  isGroupSelected,
  toggleGroup,
  hasWildcard,
  folderKey,
  hasFolder,
  clampFolderDepth,
  mergePresetFolders,
  maxFolders: MAX_BEST_MATCH_FOLDERS,
  newFolderDepth: NEW_FOLDER_DEPTH,
  /** The file hits of a result page that count as best matches. */
  selectCandidates: selectBestMatchCandidates,
} as const;
