// Where the search bar's floating filter menu goes: below its trigger unless
// there is too little room there and more above, always inside the viewport.

export const FLOATING_MENU_MARGIN = 12;
export const FLOATING_MENU_GAP = 8;
export const FLOATING_MENU_PREFERRED_HEIGHT = 320;
export const FLOATING_MENU_MIN_HEIGHT = 140;

export interface TriggerRect {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface FloatingMenuPlacement {
  left: number;
  width: number;
  /** Set when the menu opens below the trigger. */
  top: number | null;
  /** Set when it opens above (distance from the viewport's bottom edge). */
  bottom: number | null;
  maxHeight: number;
}

export function placeFloatingMenu(
  trigger: TriggerRect,
  viewport: { width: number; height: number },
  requestedWidth: number,
  contentHeight: number,
  align: "start" | "end" = "start",
): FloatingMenuPlacement {
  const width = Math.min(requestedWidth, viewport.width - 2 * FLOATING_MENU_MARGIN);
  const wantedLeft = align === "end" ? trigger.right - width : trigger.left;
  const left = Math.min(Math.max(wantedLeft, FLOATING_MENU_MARGIN), viewport.width - width - FLOATING_MENU_MARGIN);
  const below = viewport.height - trigger.bottom - FLOATING_MENU_MARGIN;
  const above = trigger.top - FLOATING_MENU_MARGIN;
  const needed = Math.min(contentHeight, FLOATING_MENU_PREFERRED_HEIGHT) + FLOATING_MENU_GAP;
  const openAbove = below < needed && above > below;
  const room = openAbove ? above : below;
  const maxHeight = Math.max(FLOATING_MENU_MIN_HEIGHT, room - FLOATING_MENU_GAP - FLOATING_MENU_MARGIN);
  return openAbove
    ? { left, width, top: null, bottom: viewport.height - trigger.top + FLOATING_MENU_GAP, maxHeight }
    : { left, width, top: trigger.bottom + FLOATING_MENU_GAP, bottom: null, maxHeight };
}
