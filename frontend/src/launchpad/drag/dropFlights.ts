// Where each item of a grid drop flies: from the pointer, the followers
// fanned out a little below the lead and smaller and fainter, to the visual
// rectangle of its new tile.

import type { Rect } from "../../layout/slots";
import type { LauncherItem } from "../../layout/types";

export interface MultiDropFlight {
  id: string;
  item: LauncherItem;
  startLeft: number;
  startTop: number;
  endLeft: number;
  endTop: number;
  width: number;
  height: number;
  startScale: number;
  endScale: number;
  startOpacity: number;
  endOpacity: number;
  animate: boolean;
  zIndex: number;
}

/** Start scale, opacity and offset from the pointer of the i-th dropped item (0 = the lead). */
export function dropFlightStart(i: number): { scale: number; opacity: number; dx: number; dy: number } {
  if (i === 0) return { scale: 1, opacity: 1, dx: 0, dy: 0 };
  return {
    scale: Math.max(0.72, 0.94 - 0.06 * (i - 1)),
    opacity: Math.max(0.38, 0.8 - 0.12 * (i - 1)),
    dx: Math.min(14, 3 * i),
    dy: 10 + 10 * (i - 1),
  };
}

/** Flights of the dropped ids in order; an id without an item or a measurable tile gets none. */
export function buildMultiDropFlights(
  ids: readonly string[],
  pointer: { x: number; y: number },
  itemOf: (id: string) => LauncherItem | undefined,
  visualRect: (id: string) => Rect | null,
): MultiDropFlight[] {
  return ids.flatMap((id, i) => {
    const item = itemOf(id);
    const rect = visualRect(id);
    if (item === undefined || rect === null || rect.width <= 0 || rect.height <= 0) return [];
    const start = dropFlightStart(i);
    return [
      {
        id,
        item,
        startLeft: pointer.x + start.dx - rect.width / 2,
        startTop: pointer.y + start.dy - rect.height / 2,
        endLeft: rect.left,
        endTop: rect.top,
        width: rect.width,
        height: rect.height,
        startScale: start.scale,
        endScale: 1,
        startOpacity: start.opacity,
        endOpacity: 1,
        animate: false,
        zIndex: 50 - i,
      },
    ];
  });
}
