// The React side of the drag controller: one controller per view, window
// pointer listeners that feed it, the cancel triggers, and the snapshot read
// through useSyncExternalStore. Pointer moves never render: the controller
// publishes only meaningful changes.

import { useEffect, useLayoutEffect, useRef, useSyncExternalStore } from "react";
import type { DragConfig } from "./dragConfig";
import { DragController, type DragGeometry, type DragHost, type DragSnapshot } from "./dragController";
import type { DragContext } from "./dragKit";

export interface DragBindings {
  controller: DragController;
  snapshot: DragSnapshot;
  /** Pointerdown on a tile, a folder-panel tile or a dock item. */
  pressItem: (
    event: React.PointerEvent,
    context: DragContext,
    itemId: string,
    sourceFolderId?: string | null,
    options?: { activateOnMove?: boolean },
  ) => void;
  /** Click capture: swallows the click that ends a drag or an aborted press. */
  clickCapture: (event: React.MouseEvent) => void;
}

/**
 * `captureContainer` gives the element that holds the pointer capture while a drag runs (the
 * pressed tile while there is none). `keepsDrawn(drawn, next)` tells whether the view may go on
 * showing the snapshot it rendered last for the controller's next one, which then renders
 * nothing (it must give the same answer for the same two snapshots).
 */
export function useDragController(
  config: DragConfig,
  host: DragHost,
  geometry: DragGeometry,
  captureContainer: () => Element | null = () => null,
  keepsDrawn?: (drawn: DragSnapshot, next: DragSnapshot) => boolean,
): DragBindings {
  const pressed = useRef<Element | null>(null);
  const hostRef = useRef(host);
  hostRef.current = host;
  const geometryRef = useRef(geometry);
  geometryRef.current = geometry;
  const captureContainerRef = useRef(captureContainer);
  captureContainerRef.current = captureContainer;
  const controllerRef = useRef<DragController | null>(null);
  if (controllerRef.current === null) {
    // The controller calls through the refs, so it always sees the latest render's host.
    const liveHost: DragHost = new Proxy({} as DragHost, {
      get: (_target, key: keyof DragHost) => {
        if (key === "capturePointer") {
          return (pointerId: number) => {
            // The view's container holds the capture for the whole drag: a capture ends with its
            // element, and the pressed tile can leave the document as the drag begins (the paged
            // grid draws the dragged item apart). Without a capture every tile the pointer crosses
            // gets boundary events and hover styles, each a task and a restyle.
            const to = (captureContainerRef.current() as HTMLElement | null) ?? (pressed.current as HTMLElement | null);
            pressed.current = to;
            try {
              to?.setPointerCapture?.(pointerId);
            } catch {
              // A pointer that is already gone cannot be captured.
            }
          };
        }
        if (key === "movePointerCaptureToContainer") {
          return (pointerId: number) => {
            const from = pressed.current as HTMLElement | null;
            const to = captureContainerRef.current() as HTMLElement | null;
            if (to === null || to === from) return;
            try {
              if (from?.hasPointerCapture?.(pointerId)) from.releasePointerCapture(pointerId);
            } catch {
              // Ignored: the capture ended with the element.
            }
            pressed.current = to;
            try {
              to.setPointerCapture?.(pointerId);
            } catch {
              // A pointer that is already gone cannot be captured.
            }
          };
        }
        if (key === "releasePointer") {
          return (pointerId: number) => {
            try {
              const el = pressed.current as HTMLElement | null;
              if (el?.hasPointerCapture?.(pointerId)) el.releasePointerCapture(pointerId);
            } catch {
              // Ignored: the capture ended with the element.
            }
          };
        }
        return hostRef.current[key];
      },
    });
    const liveGeometry: DragGeometry = {
      invalidate: () => geometryRef.current.invalidate?.(),
      containerRect: () => geometryRef.current.containerRect(),
      gridRect: () => geometryRef.current.gridRect(),
      dockRect: () => geometryRef.current.dockRect(),
      dockSlots: () => geometryRef.current.dockSlots(),
      folderPanelRect: () => geometryRef.current.folderPanelRect(),
      folderGridRect: () => geometryRef.current.folderGridRect(),
    };
    controllerRef.current = new DragController(config, liveHost, liveGeometry);
  }
  const controller = controllerRef.current;
  const keepsDrawnRef = useRef(keepsDrawn);
  keepsDrawnRef.current = keepsDrawn;
  const drawn = useRef<DragSnapshot | null>(null);
  const readSnapshot = useRef(() => {
    const next = controller.getSnapshot();
    const last = drawn.current;
    return last !== null && keepsDrawnRef.current?.(last, next) ? last : next;
  }).current;
  const snapshot = useSyncExternalStore(controller.subscribe, readSnapshot);
  useLayoutEffect(() => {
    drawn.current = snapshot;
  });

  useEffect(() => {
    const onMove = (event: PointerEvent) => {
      if (controller.pointerMove(event.pointerId, event.clientX, event.clientY)) event.preventDefault();
    };
    const onUp = (event: PointerEvent) => controller.pointerUp(event.pointerId, event.clientX, event.clientY);
    const onCancel = (event: PointerEvent) => controller.pointerCancel(event.pointerId);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !controller.isActive()) return;
      event.preventDefault();
      event.stopPropagation();
      event.stopImmediatePropagation();
      controller.cancel();
    };
    const onBlur = () => controller.cancel();
    const onResize = () => controller.invalidateGeometry();
    const onVisibility = () => {
      if (document.visibilityState === "hidden") controller.cancel();
    };
    window.addEventListener("pointermove", onMove, { passive: false });
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onCancel);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("blur", onBlur);
    window.addEventListener("resize", onResize);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onCancel);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("blur", onBlur);
      window.removeEventListener("resize", onResize);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [controller]);

  useEffect(() => () => controller.dispose(), [controller]);

  const pressItem = (
    event: React.PointerEvent,
    context: DragContext,
    itemId: string,
    sourceFolderId: string | null = null,
    options: { activateOnMove?: boolean } = {},
  ) => {
    if (event.button !== 0) return;
    const rect = (event.currentTarget as HTMLElement).getBoundingClientRect();
    pressed.current = event.currentTarget as Element;
    controller.pointerDown({
      context,
      sourceFolderId,
      pointerId: event.pointerId,
      itemId,
      startX: event.clientX,
      startY: event.clientY,
      offsetX: event.clientX - rect.left,
      offsetY: event.clientY - rect.top,
      button: event.button,
      activateOnMove: options.activateOnMove,
    });
  };

  const clickCapture = (event: React.MouseEvent) => {
    if (controller.shouldSuppressClick() || controller.state !== null) {
      event.preventDefault();
      event.stopPropagation();
    }
  };

  return { controller, snapshot, pressItem, clickCapture };
}
