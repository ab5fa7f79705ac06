// When a background press or click on the launchpad hides it, starts
// selection mode or draws a rubber band. A target counts as background when
// it lies inside none of the page's interactive parts.

import { useCallback, useEffect, useRef, useState } from "react";

export const LONG_PRESS_MS = 420;
export const MARQUEE_THRESHOLD_PX = 2;
export const MARQUEE_CLICK_SUPPRESS_MS = 60;

const NOT_BACKGROUND = [
  "[data-icon]",
  "[data-dock]",
  '[data-dock-menu="true"]',
  "[data-search-placeholder]",
  '[data-search-floating-menu="true"]',
  "[data-pagination]",
  "[data-grid-mode-nav]",
  "[data-selection-toolbar]",
  "[data-ai-organize-toolbar]",
  "[data-ai-organize-sidebar]",
].join(",");

export function isBackgroundTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(NOT_BACKGROUND) === null;
}

export interface Point {
  x: number;
  y: number;
}

export interface Marquee {
  start: Point;
  current: Point;
}

export interface BackgroundOptions {
  selectionMode: boolean;
  selectedIconKeys: readonly string[];
  setSelectedIconKeys: (keys: string[]) => void;
  clearSelection: () => void;
  enterSelectionMode: () => void;
  isAiOrganizeMode: boolean;
  hasSearchKeyword: boolean;
  isSearchPanelOpen: boolean;
  closeSearchPanel: () => void;
  windowMode: string;
  windowPersistentEnabled: boolean;
  isBackgroundCloseSuppressed: () => boolean;
  requestCloseLaunchpad: () => void;
}

/**
 * The keys of `[data-selection-key]` elements whose rectangle touches the band (edges count).
 * Elements in an inert part of the page (a grid page kept hidden under the shown one) are out
 * of its reach, as they are out of the pointer's.
 */
export function keysInBand(band: Marquee, root: ParentNode = document): string[] {
  const left = Math.min(band.start.x, band.current.x);
  const right = Math.max(band.start.x, band.current.x);
  const top = Math.min(band.start.y, band.current.y);
  const bottom = Math.max(band.start.y, band.current.y);
  const keys: string[] = [];
  for (const el of root.querySelectorAll<HTMLElement>("[data-selection-key]")) {
    if (el.closest("[inert]") !== null) continue;
    const r = el.getBoundingClientRect();
    if (r.right >= left && r.left <= right && r.bottom >= top && r.top <= bottom) {
      const key = el.dataset.selectionKey!;
      if (!keys.includes(key)) keys.push(key);
    }
  }
  return keys;
}

export function useLaunchpadBackgroundInteractions(options: BackgroundOptions) {
  const opts = useRef(options);
  opts.current = options;
  const pressTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const consumeNextClick = useRef(false);
  const ignoreClickUntil = useRef(0);
  const primaryOnBackground = useRef(false);
  const band = useRef<{ pointerId: number; start: Point; base: string[]; additive: boolean; current: Point } | null>(null);
  const [marquee, setMarquee] = useState<Marquee | null>(null);

  const stopTimer = () => {
    if (pressTimer.current !== null) clearTimeout(pressTimer.current);
    pressTimer.current = null;
  };
  useEffect(() => stopTimer, []);

  const handleSurfacePointerDownCapture = useCallback((event: React.PointerEvent) => {
    const o = opts.current;
    if (!o.isSearchPanelOpen || !(event.target instanceof Element)) return;
    if (event.target.closest('[data-search-placeholder], [data-search-floating-menu="true"], [data-dock-menu="true"]')) return;
    o.closeSearchPanel();
  }, []);

  const handleBackgroundPointerDown = useCallback((event: React.PointerEvent) => {
    const o = opts.current;
    const background = isBackgroundTarget(event.target);
    primaryOnBackground.current = event.button === 0 && background;
    if (!primaryOnBackground.current) return;
    if (o.selectionMode) {
      const start = { x: event.clientX, y: event.clientY };
      band.current = {
        pointerId: event.pointerId,
        start,
        current: start,
        base: [...o.selectedIconKeys],
        additive: event.ctrlKey || event.shiftKey,
      };
      setMarquee({ start, current: start });
      // The press would also start a text selection, which the band would drag over the
      // titles it passes (and leave highlighted): none while it runs.
      window.getSelection()?.removeAllRanges();
      return;
    }
    if (o.isAiOrganizeMode || o.hasSearchKeyword) return;
    stopTimer();
    pressTimer.current = setTimeout(() => {
      pressTimer.current = null;
      consumeNextClick.current = true;
      opts.current.enterSelectionMode();
    }, LONG_PRESS_MS);
  }, []);

  // The band follows the pointer anywhere in the window.
  useEffect(() => {
    const move = (event: PointerEvent) => {
      const b = band.current;
      if (b === null || event.pointerId !== b.pointerId) return;
      b.current = { x: event.clientX, y: event.clientY };
      setMarquee({ start: b.start, current: b.current });
      const hits = keysInBand(b);
      const next = b.additive ? [...b.base, ...hits.filter((key) => !b.base.includes(key))] : hits;
      opts.current.setSelectedIconKeys(next);
    };
    const end = (event: PointerEvent) => {
      const b = band.current;
      if (b === null || event.pointerId !== b.pointerId) return;
      band.current = null;
      setMarquee(null);
      const moved = Math.abs(b.current.x - b.start.x) > MARQUEE_THRESHOLD_PX || Math.abs(b.current.y - b.start.y) > MARQUEE_THRESHOLD_PX;
      if (moved) ignoreClickUntil.current = performance.now() + MARQUEE_CLICK_SUPPRESS_MS;
    };
    const noTextSelection = (event: Event) => {
      if (band.current !== null) event.preventDefault();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
    document.addEventListener("selectstart", noTextSelection);
    return () => {
      document.removeEventListener("selectstart", noTextSelection);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
    };
  }, []);

  const handleBackgroundPointerUp = useCallback(() => stopTimer(), []);
  const handleBackgroundPointerLeave = useCallback(() => stopTimer(), []);
  const handleBackgroundPointerCancel = useCallback(() => {
    stopTimer();
    primaryOnBackground.current = false;
  }, []);

  const handleBackgroundClick = useCallback((event: React.MouseEvent) => {
    const o = opts.current;
    if (performance.now() < ignoreClickUntil.current) return;
    if (consumeNextClick.current) {
      consumeNextClick.current = false;
      return;
    }
    const onBackground = primaryOnBackground.current && isBackgroundTarget(event.target);
    if (!onBackground) return;
    if (o.isSearchPanelOpen) {
      o.closeSearchPanel();
      return;
    }
    if (o.selectionMode) {
      o.clearSelection();
      return;
    }
    if (
      !o.isAiOrganizeMode &&
      o.windowMode === "fullscreen" &&
      !o.hasSearchKeyword &&
      !o.windowPersistentEnabled &&
      !o.isBackgroundCloseSuppressed()
    ) {
      o.requestCloseLaunchpad();
    }
  }, []);

  return {
    handleBackgroundClick,
    handleBackgroundPointerDown,
    handleBackgroundPointerUp,
    handleBackgroundPointerLeave,
    handleBackgroundPointerCancel,
    handleSurfacePointerDownCapture,
    marquee,
  };
}
