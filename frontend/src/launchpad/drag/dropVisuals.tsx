// Small drag visuals: the folder-preview surface that grows under a hovered
// icon, the glow at the page edge that is about to turn, the flight of an
// icon into the folder it is about to make, and the flights of dropped items
// to their new tiles.

import { useEffect, useRef, useState } from "react";
import { IconImage } from "../grid/IconTile";
import type { Rect } from "../../layout/slots";
import type { IconListItem, LauncherItem } from "../../layout/types";
import type { MultiDropFlightRecord } from "./dragController";
import { buildMultiDropFlights, type MultiDropFlight } from "./dropFlights";
import { computeFolderSurfaceMetrics, type TitleLines } from "./folderGeometry";
import { FolderShapePicture } from "./FolderTile";

export const MOTION_EASING = "cubic-bezier(0.22, 1.12, 0.36, 1.02)";

export function FolderPreviewSurface(props: {
  active: boolean;
  icon: IconListItem;
  imgSize: number;
  reorderAnimationMs: number;
  tileWidth: number;
  tileHeight: number;
  titleLines: TitleLines;
}) {
  // Every icon tile has one, so it is mounted only around its own use: an idle surface on each
  // tile would be one more blurred layer and picture per tile for every page turn and drag
  // frame to carry. It mounts idle and turns active one frame later, so that its transition
  // runs, and stays mounted while it fades out.
  const [phase, setPhase] = useState<"off" | "entering" | "on" | "leaving">(props.active ? "entering" : "off");
  useEffect(() => {
    if (props.active) {
      setPhase((current) => (current === "on" ? "on" : "entering"));
      return;
    }
    setPhase((current) => (current === "off" ? "off" : "leaving"));
    const timer = setTimeout(() => setPhase((current) => (current === "leaving" ? "off" : current)), props.reorderAnimationMs);
    return () => clearTimeout(timer);
  }, [props.active, props.reorderAnimationMs]);
  useEffect(() => {
    if (phase !== "entering") return;
    let second = 0;
    const first = requestAnimationFrame(() => (second = requestAnimationFrame(() => setPhase((p) => (p === "entering" ? "on" : p)))));
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [phase]);
  if (phase === "off") return null;
  const shown = phase === "on";
  const m = computeFolderSurfaceMetrics(props.tileWidth, props.tileHeight, props.titleLines);
  const cell = Math.max(8, Math.floor((props.imgSize - 10) / 2));
  return (
    <div
      aria-hidden="true"
      data-folder-preview-surface={props.active ? "active" : "idle"}
      className="pointer-events-none absolute"
      style={{
        left: m.surfaceLeft,
        top: m.surfaceTop,
        width: m.surfaceSize,
        height: m.surfaceSize,
        borderRadius: `calc(${m.surfaceRadius}px * var(--ui-corner-radius-scale, 1))`,
        opacity: shown ? 1 : 0,
        transform: shown ? "scale(1)" : "scale(0.94)",
        transition: `opacity ${props.reorderAnimationMs}ms ease-out, transform ${props.reorderAnimationMs}ms ${MOTION_EASING}`,
      }}
    >
      {/* Shown only during a drag, so its glass is the drag's (see dragGlassMark.ts). */}
      <div
        data-drag-glass=""
        className="launchpad-folder-surface absolute inset-0 border border-white/40 bg-white/30 shadow-lg ring-2 ring-[var(--primary,#087eb0)]/60 backdrop-blur-xl dark:bg-white/15"
        style={{ borderRadius: "inherit" }}
      />
      <div className="absolute" style={{ left: (m.surfaceSize - m.previewSize) / 2 + 4, top: (m.surfaceSize - m.previewSize) / 2 + 4 }}>
        <IconImage icon={props.icon} size={props.active ? cell : props.imgSize} />
      </div>
    </div>
  );
}

export function EdgeGlow({ direction, active }: { direction: "left" | "right"; active: boolean }) {
  const at = direction === "left" ? "0% 50%" : "100% 50%";
  return (
    <div
      aria-hidden="true"
      data-edge-glow={direction}
      data-active={active ? "true" : "false"}
      className="pointer-events-none absolute top-0 bottom-0 z-10"
      style={{
        [direction]: 0,
        width: 100,
        background: `radial-gradient(ellipse 100% 50% at ${at}, var(--edge-glow-color) 0%, transparent 70%)`,
        opacity: active ? 1 : 0,
        transition: "opacity 300ms",
      }}
    />
  );
}

/** The icon flies from the pointer to the second cell of the target's 2 × 2 preview. */
export function FolderDropFlightView(props: {
  flight: { id: number; icon: { icon: IconListItem }; targetId: string; startX: number; startY: number } | null;
  imageSize: number;
  reorderAnimationMs: number;
  targetRect: (key: string) => DOMRect | null;
  reducedMotion: boolean;
}) {
  const { flight, imageSize, reorderAnimationMs } = props;
  const el = useRef<HTMLDivElement>(null);
  const [end, setEnd] = useState<{ x: number; y: number; size: number } | null>(null);
  useEffect(() => {
    setEnd(null);
    if (flight === null || props.reducedMotion) return;
    const tile = props.targetRect(flight.targetId);
    if (tile === null) return;
    const R = imageSize + 10;
    const c = Math.max(8, Math.floor((imageSize - 8 - 2) / 2));
    const left = tile.left + (tile.width - R) / 2;
    const top = tile.top + 12 - 5;
    const frame = requestAnimationFrame(() => setEnd({ x: left + 5 + 4 + c + 2 + c / 2, y: top + 5 + 4 + c / 2, size: c }));
    return () => cancelAnimationFrame(frame);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [flight?.id]);
  if (flight === null || props.reducedMotion) return null;
  const x = end?.x ?? flight.startX;
  const y = end?.y ?? flight.startY;
  const scale = end ? end.size / imageSize : 1;
  return (
    <div
      ref={el}
      aria-hidden="true"
      className="launchpad-drop-flight pointer-events-none fixed left-0 top-0 z-[60]"
      style={{
        transform: `translate3d(${x - imageSize / 2}px, ${y - imageSize / 2}px, 0) scale(${scale})`,
        opacity: end ? 0.92 : 1,
        transition: end ? `transform ${reorderAnimationMs}ms ${MOTION_EASING}, opacity ${reorderAnimationMs}ms ease-out` : "none",
      }}
    >
      <div className="launchpad-drop-flight-shape" style={{ animationDelay: `${Math.round(0.42 * reorderAnimationMs)}ms` }}>
        <IconImage icon={flight.icon.icon} size={imageSize} />
      </div>
    </div>
  );
}

/**
 * The items of a grid drop fly from the pointer to their new tiles: measured on the frame
 * after the drop (the tiles are laid out by then, still hidden), sent on their way one frame later.
 */
export function MultiDropFlightsView(props: {
  flight: MultiDropFlightRecord | null;
  itemOf: (id: string) => LauncherItem | undefined;
  visualRect: (id: string) => Rect | null;
  reorderAnimationMs: number;
  reducedMotion: boolean;
}) {
  const { flight, reorderAnimationMs } = props;
  const [flights, setFlights] = useState<MultiDropFlight[]>([]);
  const latest = useRef(props);
  latest.current = props;
  useEffect(() => {
    setFlights([]);
    if (flight === null || props.reducedMotion) return;
    let second = 0;
    const first = requestAnimationFrame(() => {
      const { itemOf, visualRect } = latest.current;
      setFlights(buildMultiDropFlights(flight.itemIds, { x: flight.pointerX, y: flight.pointerY }, itemOf, visualRect));
      second = requestAnimationFrame(() => setFlights((list) => list.map((f) => ({ ...f, animate: true }))));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [flight?.id]);
  if (flight === null || props.reducedMotion || flights.length === 0) return null;
  return (
    <>
      {flights.map((f) => {
        const left = f.animate ? f.endLeft : f.startLeft;
        const top = f.animate ? f.endTop : f.startTop;
        const scale = f.animate ? f.endScale : f.startScale;
        return (
          <div
            key={`${flight.id}:${f.id}`}
            aria-hidden="true"
            data-drop-flight={f.id}
            className="launchpad-drop-flight pointer-events-none fixed left-0 top-0"
            style={{
              width: f.width,
              height: f.height,
              zIndex: 60 + f.zIndex,
              transform: `translate3d(${left}px, ${top}px, 0) scale(${scale})`,
              opacity: f.animate ? f.endOpacity : f.startOpacity,
              transition: f.animate ? `transform ${reorderAnimationMs}ms ${MOTION_EASING}, opacity ${reorderAnimationMs}ms ease-out` : "none",
            }}
          >
            <div className="launchpad-drop-flight-shape" style={{ animationDelay: `${Math.round(0.42 * reorderAnimationMs)}ms` }}>
              {f.item.kind === "icon" ? (
                <IconImage icon={f.item.icon} size={Math.min(f.width, f.height)} />
              ) : (
                <FolderShapePicture folder={f.item} width={f.width} height={f.height} />
              )}
            </div>
          </div>
        );
      })}
    </>
  );
}

/** The part of a tile a drop flight lands on: the icon image, else the folder's body, else the tile. */
export function tileVisualRect(tile: Element | null | undefined): Rect | null {
  if (tile === null || tile === undefined) return null;
  const visual = tile.querySelector(".icon-image, .launchpad-folder-surface") ?? tile;
  const r = visual.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}
