// The drag controller's configuration in the scroll view: the engine runs in
// the compact outer drop mode, and the folder panel's hole moves cool down faster.

import type { DragConfig } from "../drag/dragConfig";

export const SCROLL_DRAG_CONFIG = {
  gridGap: 8,
  dragLongPressMs: 300,
  dragPendingMoveTolerance: 7,
  dragEdgeSwitchZone: 72,
  dragEdgeSwitchMs: 600,
  evasionDwellMs: 100,
  evasionCooldownMs: 120,
  evasionRearmDistance: 14,
  reorderAnimationMs: 300,
  gridDropMode: "compact-page",
} as const satisfies DragConfig;

/** Auto-scroll of the content column during a multi-item drag. */
export const SCROLL_EDGE_BAND = 72;
export const SCROLL_EDGE_MAX_STEP = 12;

export function edgeScrollSpeed(y: number, top: number, bottom: number): number {
  if (y < top + SCROLL_EDGE_BAND) return -Math.max(1, Math.round(SCROLL_EDGE_MAX_STEP * Math.min(1, (top + SCROLL_EDGE_BAND - y) / SCROLL_EDGE_BAND)));
  if (y > bottom - SCROLL_EDGE_BAND) return Math.max(1, Math.round(SCROLL_EDGE_MAX_STEP * Math.min(1, (y - (bottom - SCROLL_EDGE_BAND)) / SCROLL_EDGE_BAND)));
  return 0;
}

/** The ghost over the sidebar shrinks to the sidebar's glyph square. */
export function compactGhostSize(sidebarCompact: boolean): number {
  return sidebarCompact ? Math.round((56 * 30) / 36) : Math.round((44 * 30) / 36);
}

const COMPACT_GHOST_POINTER_GAP = 6;

/**
 * Where the ghost's centre sits from the pointer over the sidebar, so that it leaves the
 * hovered entry's name readable: that name lies under the glyph in the compact sidebar (the
 * ghost goes above and right of the pointer) and beside it in the wide one (the ghost goes
 * below it, in the column of glyphs).
 */
export function compactGhostOffset(sidebarCompact: boolean): { readonly x: number; readonly y: number } {
  return sidebarCompact ? COMPACT_SIDEBAR_GHOST_OFFSET : WIDE_SIDEBAR_GHOST_OFFSET;
}
const clearOf = (sidebarCompact: boolean) => compactGhostSize(sidebarCompact) / 2 + COMPACT_GHOST_POINTER_GAP;
const COMPACT_SIDEBAR_GHOST_OFFSET = Object.freeze({ x: clearOf(true), y: -clearOf(true) });
const WIDE_SIDEBAR_GHOST_OFFSET = Object.freeze({ x: 0, y: clearOf(false) });
