// The drag engine's constants, and the configurations the views hand to the
// controller. Every timing that defines the feel of a drag lives here.

export interface DragConfig {
  gridGap: number;
  dragLongPressMs: number;
  dragPendingMoveTolerance: number;
  dragEdgeSwitchZone: number;
  dragEdgeSwitchMs: number;
  evasionDwellMs: number;
  evasionCooldownMs: number;
  evasionRearmDistance: number;
  reorderAnimationMs: number;
  /** How drops are placed in the grid: pages, or the scroll view's compact pages. */
  gridDropMode: "paged" | "compact-page";
}

export const PAGED_DRAG_CONFIG = {
  gridGap: 8,
  dragLongPressMs: 300,
  dragPendingMoveTolerance: 7,
  dragEdgeSwitchZone: 72,
  dragEdgeSwitchMs: 600,
  evasionDwellMs: 250,
  evasionCooldownMs: 200,
  evasionRearmDistance: 14,
  reorderAnimationMs: 300,
  gridDropMode: "paged",
} as const satisfies DragConfig;

/** Shared policy. Its evasion dwell is not used for dragging: each view dwells by its own configuration. */
export const dragPolicy = {
  folderOverlapThreshold: 0.45,
  evasionDwellMs: 300,
  directionTieBreakByOverlap: true,
} as const;

export const FOLDER_AUTO_OPEN_MS = 500;
export const FOLDER_EXIT_MS = 200;
export const CLICK_SUPPRESS_MS = 300;
export const FOLDER_CREATE_TRANSITION_MS = 34;
/** The folder is made this long after the reorder time, behind the flight into the target. */
export const FOLDER_CREATE_DELAY_EXTRA_MS = 30;
/** Dropped tiles stay hidden this long after the reorder time; their flights go this much later. */
export const DROP_FLIGHT_HIDE_EXTRA_MS = 60;
export const DROP_FLIGHT_LINGER_MS = 240;
export const DOCK_HIT_MARGIN = 16;
export const HIT_STICKY_IOU = 0.08;
export const HIT_STICKY_AREA = 0.78;
