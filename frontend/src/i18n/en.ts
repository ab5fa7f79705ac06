// The English dictionary: the area maps merged in a fixed order, a later map
// winning over an earlier one on the same source text.

import { AI_EN } from "./en/ai";
import { APPEARANCE_EN } from "./en/appearance";
import { GENERAL_EN } from "./en/general";
import { ICON_ENTRY_EN } from "./en/iconEntry";
import { QUICK_IMPORT_EN } from "./en/quickImport";
import { SCROLL_EN } from "./en/scroll";
import { SEARCH_EN } from "./en/search";

export const EN_AREA_MAPS: ReadonlyArray<Readonly<Record<string, string>>> = [
  SCROLL_EN,
  APPEARANCE_EN,
  QUICK_IMPORT_EN,
  GENERAL_EN,
  SEARCH_EN,
  AI_EN,
  ICON_ENTRY_EN,
];

export function mergeDictionaries(maps: ReadonlyArray<Readonly<Record<string, string>>>): Record<string, string> {
  const merged: Record<string, string> = {};
  for (const map of maps) Object.assign(merged, map);
  return merged;
}

export const EN_DICTIONARY: Readonly<Record<string, string>> = mergeDictionaries(EN_AREA_MAPS);
