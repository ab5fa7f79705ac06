// The ghost that follows the pointer during a drag, and the trail of the
// other selected icons. Positions are written straight to element styles in
// animation frames (transform only); pointer moves never render React.

import { useEffect, useRef } from "react";
import { IconImage } from "../grid/IconTile";
import type { IconListItem, LauncherItem } from "../../layout/types";
import { itemSpan } from "../../layout/slots";
import { ghostTransform, restingGhost, stepGhostMotion, type GhostMotion } from "./ghostMotion";
import { TrailState, stackedGhostScale } from "./ghostTrail";
import { FolderDragPreview } from "./FolderTile";
import { dragFrames } from "./frameLoop";
import { placeGhost } from "./ghostPlacement";
import type { TitleLines } from "./folderGeometry";

export interface StackedIcon {
  id: string;
  icon: IconListItem;
  sourceCenter: { x: number; y: number };
}

export interface DragGhostLayerProps {
  dragPointerRef: { pointerX: number; pointerY: number };
  ghostItem: LauncherItem | null;
  iconImageSize: number;
  slotWidth: number;
  slotHeight: number;
  gridGap: number;
  dragStartedAt: number | null;
  stackedIcons: StackedIcon[];
  reducedMotion: boolean;
  /** A square the ghost shrinks to, while the scroll view's sidebar is hovered. */
  compactSize?: number | null;
  /** Where the shrunken ghost's centre sits from the pointer (px), clear of what it is dropped on. */
  compactOffset?: { x: number; y: number } | null;
  /** The grid's title lines, which shape a multi-cell folder's body. */
  titleLines?: TitleLines;
}

export function DragGhostLayer(props: DragGhostLayerProps) {
  const { ghostItem, dragStartedAt, iconImageSize, slotWidth, slotHeight, gridGap, reducedMotion, stackedIcons } = props;
  const ghost = useRef<HTMLDivElement>(null);
  const stack = useRef<Array<HTMLDivElement | null>>([]);
  const span = itemSpan(ghostItem ?? undefined);
  const folderFootprint = ghostItem?.kind === "folder" && (span.cols > 1 || span.rows > 1);
  const compact = props.compactSize ?? null;
  const width = compact ?? (folderFootprint ? span.cols * slotWidth + (span.cols - 1) * gridGap : iconImageSize);
  const height = compact ?? (folderFootprint ? span.rows * slotHeight + (span.rows - 1) * gridGap : iconImageSize);
  // The frame loop outlives a size change (compact ghost), so it reads the size through a ref.
  // A compact ghost (over the scroll view's sidebar) sits off the pointer, so that it does not
  // hide the name of the group it is about to be dropped on; the view says where that name is.
  const shiftX = compact === null ? 0 : (props.compactOffset?.x ?? 0);
  const shiftY = compact === null ? 0 : (props.compactOffset?.y ?? 0);
  const size = useRef({ width, height, shiftX, shiftY });
  size.current = { width, height, shiftX, shiftY };

  useEffect(() => {
    if (dragStartedAt === null || ghostItem === null) return;
    const pointer = props.dragPointerRef;
    let motion: GhostMotion = restingGhost(pointer.pointerX, pointer.pointerY, performance.now());
    const trail = new TrailState(stackedIcons.map((s) => s.sourceCenter));
    // What was written last, and how the element gives it back: a frame that would write the
    // same transform writes nothing, since every write makes the page update its layers and
    // commit them. A render of the layer puts its start transform back, which the second tells.
    let written = "";
    let shown = "";
    const tick = (now: number) => {
      const x = pointer.pointerX;
      const y = pointer.pointerY;
      motion = stepGhostMotion(motion, x, y, now, reducedMotion);
      const el = ghost.current;
      const transform = ghostTransform(motion, x + size.current.shiftX, y + size.current.shiftY, size.current.width, size.current.height);
      if (el && (transform !== written || el.style.transform !== shown)) {
        placeGhost(el, transform);
        written = transform;
        shown = el.style.transform;
      }
      const moved = trail.step(x, y, now);
      moved.forEach((p, i) => {
        const node = stack.current[i];
        if (p && node) placeGhost(node, `translate3d(${p.x - iconImageSize / 2}px, ${p.y - iconImageSize / 2}px, 0) scale(${stackedGhostScale(i)})`);
      });
    };
    // The write phase of the drag's frame loop: the controller has read the page by then.
    return dragFrames.write(tick);
    // The loop restarts only for a new drag or a new lead.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dragStartedAt, ghostItem]);

  if (dragStartedAt === null || ghostItem === null) return null;
  const start = `translate3d(${props.dragPointerRef.pointerX + shiftX - width / 2}px, ${props.dragPointerRef.pointerY + shiftY - height / 2}px, 0)`;
  return (
    <div className="pointer-events-none fixed inset-0 z-[60]" aria-hidden="true">
      {stackedIcons.map((s, i) => (
        <div
          key={s.id}
          ref={(el) => {
            stack.current[i] = el;
          }}
          className="launchpad-drag-ghost-stack absolute left-0 top-0"
          style={{
            zIndex: 48 - i,
            willChange: "transform",
            transform: `translate3d(${s.sourceCenter.x - iconImageSize / 2}px, ${s.sourceCenter.y - iconImageSize / 2}px, 0) scale(${stackedGhostScale(i)})`,
          }}
        >
          <div className="launchpad-drag-ghost-shade">
            <IconImage icon={s.icon} size={iconImageSize} />
          </div>
        </div>
      ))}
      {/* The shadow sits on an element inside the one that moves (the trailing icons' too):
          there it is drawn once into the ghost's layer, where on the moving element itself the
          compositor blurred it afresh at every frame, a sixth of its time in a software-drawn
          drag. */}
      <div
        ref={ghost}
        className="launchpad-drag-ghost absolute left-0 top-0"
        style={{ width, height, zIndex: 50, willChange: "transform", transform: start, transition: "width 120ms, height 120ms" }}
      >
        <div className="launchpad-drag-ghost-shade">
          {ghostItem.kind === "icon" ? (
            <IconImage icon={ghostItem.icon} size={compact ?? iconImageSize} />
          ) : (
            <FolderDragPreview
              folder={ghostItem}
              span={span}
              slotWidth={slotWidth}
              slotHeight={slotHeight}
              gridGap={gridGap}
              titleLines={props.titleLines ?? "two"}
              width={width}
              height={height}
            />
          )}
        </div>
      </div>
    </div>
  );
}
