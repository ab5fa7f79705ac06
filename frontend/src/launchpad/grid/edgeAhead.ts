// The page a grid drag held in an edge band is about to turn to, built ahead while the pointer
// stays there. The band the pointer is in is followed here and by the edge glows, each on its
// own subscription to the drag: the grid renders when the page to build ahead changes, not
// each time the pointer enters or leaves a band (a render of the whole grid, its pages and
// the dock, for a glow).

import { useEffect, useRef, useState } from "react";
import type { DragController, DragSnapshot } from "../drag/dragController";

/** The page the drag's edge band points to from `page` (one past the last may be added), or null. */
export function edgeAheadPage(snapshot: DragSnapshot, page: number, pages: number): number | null {
  const edge = snapshot.drag?.context === "outer" ? snapshot.edgeDirection : null;
  if (edge === null) return null;
  const ahead = page + (edge === "right" ? 1 : -1);
  return ahead >= 0 && ahead <= pages ? ahead : null;
}

export interface HoldTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/**
 * The page built ahead: once the pointer has pointed to a page for `holdMs`, that page is held,
 * and it is built while the pointer points to it (at once when it points there again). The
 * shown page never counts as one built ahead.
 */
export class EdgeAhead {
  private aim: number | null = null;
  private held: number | null = null;
  private timer: unknown = null;
  private told: number | null = null;

  constructor(
    private readonly holdMs: number,
    private readonly timers: HoldTimers,
    private readonly onPending: (page: number | null) => void,
  ) {}

  /** The pointer now points to `ahead` (null: to none), with `page` shown. */
  follow(ahead: number | null, page: number): void {
    if (ahead !== this.aim) {
      this.aim = ahead;
      this.stopTimer();
      if (ahead !== null && ahead !== this.held) {
        this.timer = this.timers.setTimeout(() => {
          this.timer = null;
          this.held = ahead;
          this.tell(page);
        }, this.holdMs);
      }
    }
    this.tell(page);
  }

  /** The page built ahead now, with `page` shown. */
  pending(page: number): number | null {
    return this.held !== null && this.held === this.aim && this.held !== page ? this.held : null;
  }

  dispose(): void {
    this.stopTimer();
  }

  private tell(page: number): void {
    const now = this.pending(page);
    // What was told last reads as none once its page is the shown one (the grid does so too).
    if (now === (this.told === page ? null : this.told)) return;
    this.told = now;
    this.onPending(now);
  }

  private stopTimer(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }
}

const browserTimers: HoldTimers = { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as number) };

/** The page a running drag builds ahead of a turn, with `page` of `pages` shown. */
export function useEdgeAheadPage(controller: DragController, page: number, pages: number, holdMs: number): number | null {
  const [pending, setPending] = useState<number | null>(null);
  const ahead = useRef<EdgeAhead | null>(null);
  ahead.current ??= new EdgeAhead(holdMs, browserTimers, setPending);
  useEffect(() => {
    const tracker = ahead.current!;
    const follow = () => tracker.follow(edgeAheadPage(controller.getSnapshot(), page, pages), page);
    follow();
    return controller.subscribe(follow);
  }, [controller, page, pages]);
  useEffect(() => () => ahead.current?.dispose(), []);
  return pending === page ? null : pending;
}
