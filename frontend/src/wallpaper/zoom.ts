// Wheel zoom and drag panning of one picture in a frame, shared by the
// library's preview and the viewer window. The view is the picture's scale
// (1 = its own pixels) and the offset of its centre from the frame's centre.

import { useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent as ReactPointerEvent, type WheelEvent as ReactWheelEvent } from "react";

export interface Size {
  width: number;
  height: number;
}

export interface View {
  scale: number;
  x: number;
  y: number;
}

export const MAX_SCALE = 8;
const WHEEL_STEP = 1.15;
export const BUTTON_STEP = 1.25;

/** The scale at which the whole picture fits the frame (never above its own size's 1). */
export function fitScale(frame: Size, picture: Size): number {
  if (frame.width <= 0 || frame.height <= 0 || picture.width <= 0 || picture.height <= 0) return 1;
  return Math.min(frame.width / picture.width, frame.height / picture.height, 1);
}

export function fitView(frame: Size, picture: Size): View {
  return { scale: fitScale(frame, picture), x: 0, y: 0 };
}

/** Keeps the picture from being dragged out of the frame: an edge stops at the frame's centre. */
export function clampOffset(view: View, picture: Size): View {
  const limitX = (picture.width * view.scale) / 2;
  const limitY = (picture.height * view.scale) / 2;
  return { scale: view.scale, x: Math.min(limitX, Math.max(-limitX, view.x)), y: Math.min(limitY, Math.max(-limitY, view.y)) };
}

/**
 * Scales by `factor` around `point` (relative to the frame's centre), so the
 * spot under the pointer stays put; the scale stays between the fitting one
 * and MAX_SCALE, and at the fitting one the picture is centred again.
 */
export function zoomAt(view: View, factor: number, point: { x: number; y: number }, frame: Size, picture: Size): View {
  const min = fitScale(frame, picture);
  const scale = Math.min(MAX_SCALE, Math.max(min, view.scale * factor));
  const applied = scale / view.scale;
  const next = { scale, x: point.x - (point.x - view.x) * applied, y: point.y - (point.y - view.y) * applied };
  return scale === min ? { scale, x: 0, y: 0 } : clampOffset(next, picture);
}

/** The zoom state of one picture in one frame element, with its event handlers. */
export function useZoomPan() {
  const frameRef = useRef<HTMLDivElement | null>(null);
  const [frame, setFrame] = useState<Size>({ width: 0, height: 0 });
  const [picture, setPicture] = useState<Size | null>(null);
  const [view, setView] = useState<View>({ scale: 1, x: 0, y: 0 });
  // Until the user zooms, the picture follows the frame's size.
  const fitted = useRef(true);
  const drag = useRef<{ id: number; x: number; y: number; view: View } | null>(null);

  useEffect(() => {
    const element = frameRef.current;
    if (element === null) return;
    const measure = () => setFrame({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(element);
    window.addEventListener("resize", measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, []);

  useEffect(() => {
    if (picture !== null && fitted.current) setView(fitView(frame, picture));
  }, [frame, picture]);

  const fit = useCallback(() => {
    fitted.current = true;
    if (picture !== null) setView(fitView(frame, picture));
  }, [frame, picture]);

  const actualSize = useCallback(() => {
    fitted.current = false;
    setView({ scale: 1, x: 0, y: 0 });
  }, []);

  const zoomBy = useCallback(
    (factor: number, point = { x: 0, y: 0 }) => {
      if (picture === null) return;
      fitted.current = false;
      setView((current) => zoomAt(current, factor, point, frame, picture));
    },
    [frame, picture],
  );

  const onWheel = (event: ReactWheelEvent<HTMLElement>) => {
    const element = frameRef.current;
    if (element === null) return;
    const box = element.getBoundingClientRect();
    const point = { x: event.clientX - box.left - box.width / 2, y: event.clientY - box.top - box.height / 2 };
    zoomBy(event.deltaY < 0 ? WHEEL_STEP : 1 / WHEEL_STEP, point);
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0 || picture === null) return;
    drag.current = { id: event.pointerId, x: event.clientX, y: event.clientY, view };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLElement>) => {
    const start = drag.current;
    if (start === null || start.id !== event.pointerId || picture === null) return;
    fitted.current = false;
    setView(clampOffset({ scale: start.view.scale, x: start.view.x + event.clientX - start.x, y: start.view.y + event.clientY - start.y }, picture));
  };

  const onPointerUp = (event: ReactPointerEvent<HTMLElement>) => {
    if (drag.current?.id === event.pointerId) drag.current = null;
  };

  const reset = useCallback(() => {
    fitted.current = true;
    setPicture(null);
    setView({ scale: 1, x: 0, y: 0 });
  }, []);

  return {
    frameRef,
    view,
    picture,
    /** Call from the picture's load event with its natural size. */
    setPicture: (size: Size) => setPicture(size),
    fit,
    actualSize,
    zoomBy,
    reset,
    handlers: { onWheel, onPointerDown, onPointerMove, onPointerUp, onPointerCancel: onPointerUp },
  };
}

/** The style that places the picture by the view. */
export function pictureStyle(view: View, picture: Size | null): CSSProperties {
  if (picture === null) return { visibility: "hidden", position: "absolute", left: "50%", top: "50%" };
  return {
    position: "absolute",
    left: "50%",
    top: "50%",
    width: picture.width,
    height: picture.height,
    maxWidth: "none",
    transform: `translate(-50%, -50%) translate(${view.x}px, ${view.y}px) scale(${view.scale})`,
    transformOrigin: "center",
  };
}
