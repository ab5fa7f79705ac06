// The dock: a glass bar at the bottom that holds icons and folders apart from
// the pages. When its items are wider than the window allows it scrolls
// sideways, smoothly, by wheel, by its own scrollbar and by keys.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useI18n } from "../../i18n";
import { useIconStore } from "../iconStore";
import type { IconListItem, LauncherItem } from "../../layout/types";
import { IconContextMenu } from "../menu/IconContextMenu";
import {
  DOCK_CHROME_X,
  DOCK_GAP,
  DOCK_WIDTH_ANIMATION_MS,
  DOCK_WIDTH_EASING,
  DOCK_WIDTH_RELEASE_MS,
  DOCK_PADDING_X,
  DOCK_PADDING_Y,
  DOCK_WINDOW_MARGIN,
  dockAutoScrollStep,
  dockContentWidth,
  dockOverflows,
  dockSlotSize,
  dockTargetWidth,
  dockThumb,
  smoothScrollStep,
} from "./gridKit";
import { prefersReducedMotion } from "../drag/dragViewState";
import { FolderPreviewSurface } from "../drag/dropVisuals";
import { computeFolderSurfaceMetrics } from "../drag/folderGeometry";
import { displayNameOf, IconImage } from "./IconTile";
import { DockFolder } from "./DockFolder";
import { useIndexSlides } from "../drag/reorderAnimations";

export interface DockBarProps {
  displaySlots: Array<string | null>;
  itemById: ReadonlyMap<string, LauncherItem>;
  iconImageSize: number;
  iconTileWidth: number;
  iconTileHeight: number;
  selectionMode: boolean;
  selectedSet: ReadonlySet<string>;
  onToggleSelectIcon: (key: string) => void;
  onLaunchIcon: (path: string) => void;
  onOpenFolder?: (folderId: string) => void;
  /** The open folder's id: a dock folder is ringed while it is open. */
  openFolderId?: string | null;
  /** The folder whose surface and panel share their layout for the open and close morph. */
  activeFolderSharedLayoutId?: string | null;
  onRemoveItem: (slotKey: string) => void;
  // Seams for the drag engine.
  dockPreviewIndex?: number | null;
  /**
   * The dock item a drop would go to: an icon gives way to the folder-preview surface, a folder
   * shows its drop ring.
   */
  folderPreviewTargetId?: string | null;
  /** A dock folder a drop has just made: it shows the receiving state a moment longer, then settles. */
  folderCreateTransitionTargetId?: string | null;
  bindDockContainerRef?: (element: HTMLElement | null) => void;
  /** How long an item takes to slide to its new slot. */
  reorderAnimationMs?: number;
  bindDockSlotRef?: (index: number, element: HTMLElement | null) => void;
  bindDockItemRef?: (slotKey: string, element: HTMLElement | null) => void;
  onDockItemPointerDown?: (event: React.PointerEvent, slotKey: string) => void;
  onDockAutoScroll?: () => void;
  /** The running drag's context; a drag in the dock scrolls it near its ends. */
  dragContext?: "outer" | "dock" | "folder" | null;
  /** The drag's latest pointer, read each frame while it runs in the dock. */
  dragPointerRef?: { readonly pointerX: number; readonly pointerY: number };
  onDockItemClickCapture?: (event: React.MouseEvent) => void;
}

const TRACK_HEIGHT = 16;
const FOLDER_PREVIEW_FADE_MS = 220;

/** The grid's one-cell folder surface, centred on a dock icon's picture. */
function DockFolderPreview(props: { active: boolean; icon: IconListItem; slot: number; imageSize: number; tileWidth: number; tileHeight: number }) {
  const m = computeFolderSurfaceMetrics(props.tileWidth, props.tileHeight, "two");
  return (
    <div
      aria-hidden="true"
      className="pointer-events-none absolute z-10"
      style={{
        width: props.tileWidth,
        height: props.tileHeight,
        left: (props.slot - props.tileWidth) / 2,
        top: props.slot / 2 - (m.surfaceTop + m.surfaceSize / 2),
      }}
    >
      <FolderPreviewSurface
        active={props.active}
        icon={props.icon}
        imgSize={props.imageSize}
        reorderAnimationMs={FOLDER_PREVIEW_FADE_MS}
        tileWidth={props.tileWidth}
        tileHeight={props.tileHeight}
        titleLines="two"
      />
    </div>
  );
}

/**
 * The width the dock is centred in: its containing box (the whole view in the paged grid, the
 * content column beside the sidebar in the scroll view), or the window while that has no width.
 */
function dockRoom(bar: HTMLElement | null): number {
  const box = bar?.offsetParent;
  return (box instanceof HTMLElement && box.clientWidth > 0 ? box.clientWidth : 0) || window.innerWidth;
}

/**
 * When the dock's content width changes after its first layout, the bar's width runs from
 * what it measured to its new width, and the inline width is dropped once that has settled.
 */
function useDockWidthAnimation(bar: React.RefObject<HTMLDivElement | null>, content: number, slot: number): void {
  const laidOut = useRef<number | null>(null);
  const release = useRef<ReturnType<typeof setTimeout> | null>(null);
  useLayoutEffect(() => {
    const el = bar.current;
    const previous = laidOut.current;
    laidOut.current = content;
    if (el === null || previous === null || Math.abs(content - previous) < 1) return;
    if (prefersReducedMotion()) return;
    if (release.current !== null) clearTimeout(release.current);
    el.style.transition = "none";
    el.style.width = `${el.getBoundingClientRect().width}px`;
    void el.offsetWidth; // the measured width is where the transition starts
    el.style.transition = `width ${DOCK_WIDTH_ANIMATION_MS}ms ${DOCK_WIDTH_EASING}`;
    el.style.width = `${dockTargetWidth(content, slot, dockRoom(el))}px`;
    release.current = setTimeout(() => {
      release.current = null;
      el.style.removeProperty("width");
      el.style.removeProperty("transition");
    }, DOCK_WIDTH_RELEASE_MS);
  }, [bar, content, slot]);
  useEffect(() => () => void (release.current !== null && clearTimeout(release.current)), []);
}

export function DockBar(props: DockBarProps) {
  const { t } = useI18n();
  const customNames = useIconStore((s) => s.customNames);
  const { displaySlots, itemById, iconImageSize, selectionMode, selectedSet } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const track = useRef<HTMLDivElement>(null);
  const target = useRef(0);
  const frame = useRef<number | null>(null);
  const lastTime = useRef<number | null>(null);
  const [overflow, setOverflow] = useState(false);
  const [thumb, setThumb] = useState({ width: 0, offset: 0, value: 0 });
  const [dragging, setDragging] = useState(false);

  const slot = dockSlotSize(iconImageSize);
  const content = dockContentWidth(displaySlots.length, slot);

  const bar = useRef<HTMLDivElement | null>(null);
  useDockWidthAnimation(bar, content, slot);
  useIndexSlides(
    displaySlots,
    (key) => scroller.current?.querySelector<HTMLElement>(`[data-dock-slide="${CSS.escape(key)}"]`) ?? null,
    (index) => ({ x: index * (slot + DOCK_GAP), y: 0 }),
    props.reorderAnimationMs ?? 300,
  );

  const measure = useCallback(() => {
    const el = scroller.current;
    if (el === null) return;
    setOverflow(dockOverflows(content, dockRoom(bar.current), DOCK_CHROME_X));
    const trackWidth = track.current?.clientWidth ?? el.clientWidth - 32;
    setThumb(dockThumb(el.scrollLeft, el.clientWidth, el.scrollWidth, trackWidth));
  }, [content]);

  useLayoutEffect(() => {
    measure();
    let pending: number | null = null;
    const schedule = () => {
      if (pending !== null) return;
      pending = requestAnimationFrame(() => {
        pending = null;
        measure();
      });
    };
    const observer = new ResizeObserver(schedule);
    if (scroller.current) observer.observe(scroller.current);
    // The room changes without the window too: the scroll view's sidebar turning compact.
    const room = bar.current?.offsetParent;
    if (room instanceof HTMLElement) observer.observe(room);
    window.addEventListener("resize", schedule);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", schedule);
      if (pending !== null) cancelAnimationFrame(pending);
    };
  }, [measure, overflow]);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const maxScroll = () => {
    const el = scroller.current;
    return el ? Math.max(0, el.scrollWidth - el.clientWidth) : 0;
  };

  const animate = useCallback(() => {
    if (frame.current !== null) return;
    lastTime.current = null;
    const tick = (now: number) => {
      const el = scroller.current;
      if (el === null) {
        frame.current = null;
        return;
      }
      const dt = lastTime.current === null ? 16.667 : now - lastTime.current;
      lastTime.current = now;
      const { position, done } = smoothScrollStep(el.scrollLeft, target.current, dt);
      el.scrollLeft = position;
      props.onDockAutoScroll?.();
      measure();
      frame.current = done ? null : requestAnimationFrame(tick);
    };
    frame.current = requestAnimationFrame(tick);
  }, [measure, props]);

  const scrollTo = (position: number) => {
    target.current = Math.min(maxScroll(), Math.max(0, position));
    animate();
  };
  const current = () => scroller.current?.scrollLeft ?? 0;

  // Wheel steps add to the pending target; keys add to the current position.
  useEffect(() => {
    const el = scroller.current?.parentElement;
    if (!el) return;
    const onWheel = (event: WheelEvent) => {
      if (!overflow || maxScroll() <= 0 || Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return;
      event.preventDefault();
      const base = frame.current !== null ? target.current : current();
      scrollTo(base + event.deltaY);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  });

  // While a drag runs in the dock and it overflows, the pointer near either end scrolls it.
  const dragInDock = props.dragContext === "dock" && overflow;
  const latest = useRef(props);
  latest.current = props;
  useEffect(() => {
    if (!dragInDock) return;
    let handle: number | null = null;
    let last: number | null = null;
    const tick = (now: number) => {
      const el = scroller.current;
      const pointer = latest.current.dragPointerRef;
      const dt = last === null ? 16.667 : now - last;
      last = now;
      if (el !== null && pointer !== undefined && frame.current === null) {
        const step = dockAutoScrollStep({ x: pointer.pointerX, y: pointer.pointerY }, el.getBoundingClientRect(), dt);
        const next = Math.min(maxScroll(), Math.max(0, el.scrollLeft + step));
        if (step !== 0 && next !== el.scrollLeft) {
          el.scrollLeft = next;
          target.current = next;
          measure();
          latest.current.onDockAutoScroll?.();
        }
      }
      handle = requestAnimationFrame(tick);
    };
    handle = requestAnimationFrame(tick);
    return () => {
      if (handle !== null) cancelAnimationFrame(handle);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dragInDock, measure]);

  const columnStep = props.iconTileWidth + DOCK_GAP;
  const onKeyDown = (event: React.KeyboardEvent) => {
    const client = scroller.current?.clientWidth ?? 0;
    const page = Math.max(columnStep, 0.8 * client);
    const moves: Record<string, () => number> = {
      ArrowLeft: () => current() - columnStep,
      ArrowRight: () => current() + columnStep,
      PageUp: () => current() - page,
      PageDown: () => current() + page,
      Home: () => 0,
      End: () => maxScroll(),
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    scrollTo(move());
  };

  const grabThumb = (event: React.PointerEvent, onThumb: boolean) => {
    const trackEl = track.current;
    if (trackEl === null || event.button !== 0) return;
    event.preventDefault();
    const rect = trackEl.getBoundingClientRect();
    const grab = onThumb ? event.clientX - rect.left - thumb.offset : thumb.width / 2;
    setDragging(true);
    const move = (e: PointerEvent) => {
      const room = rect.width - thumb.width;
      const along = Math.min(room, Math.max(0, e.clientX - rect.left - grab));
      const el = scroller.current;
      if (el && room > 0) {
        el.scrollLeft = (along / room) * maxScroll();
        target.current = el.scrollLeft;
        measure();
      }
    };
    const stop = () => {
      setDragging(false);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", stop);
      window.removeEventListener("pointercancel", stop);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", stop);
    window.addEventListener("pointercancel", stop);
    move(event.nativeEvent);
  };

  const hasItems = displaySlots.some((key) => key !== null);

  return (
    <div
      data-dock=""
      ref={(el) => {
        bar.current = el;
        props.bindDockContainerRef?.(el);
      }}
      className="launchpad-dock absolute bottom-5 left-1/2 -translate-x-1/2 rounded-[28px] border border-white/25 bg-white/20 shadow-lg backdrop-blur-2xl dark:border-white/10 dark:bg-black/25"
      style={{
        padding: `${DOCK_PADDING_Y}px ${DOCK_PADDING_X}px ${DOCK_PADDING_Y + (overflow ? TRACK_HEIGHT - 4 : 0)}px`,
        maxWidth: `calc(100% - ${DOCK_WINDOW_MARGIN}px)`,
      }}
    >
      <div
        id="dock-scroller"
        ref={scroller}
        onScroll={measure}
        className="overflow-x-hidden overflow-y-visible"
        style={{ scrollbarWidth: "none" }}
      >
        <div className="flex w-max items-center" style={{ gap: DOCK_GAP }}>
          {displaySlots.map((key, index) => {
            const item = key === null ? undefined : itemById.get(key);
            return (
              <div
                key={key ?? `placeholder-${index}`}
                data-dock-slot=""
                ref={(el) => props.bindDockSlotRef?.(index, el)}
                className="relative flex items-center justify-center"
                style={{ width: slot, height: slot }}
              >
                {/* Items slide inside their slots, so the slots the drag hit-tests stay put. */}
                <div data-dock-slide={key ?? undefined} className="flex items-center justify-center">
                {item === undefined ? (
                  <div
                    className="rounded-2xl border-2 border-dashed border-white/60"
                    style={{
                      width: iconImageSize + 8,
                      height: iconImageSize + 8,
                      opacity: props.dockPreviewIndex === index ? 1 : hasItems ? 0.45 : 0.8,
                    }}
                  />
                ) : item.kind === "icon" ? (
                  <>
                  <DockFolderPreview
                    active={props.folderPreviewTargetId === key}
                    icon={item.icon}
                    slot={slot}
                    imageSize={iconImageSize}
                    tileWidth={props.iconTileWidth}
                    tileHeight={props.iconTileHeight}
                  />
                  <IconContextMenu icon={item.icon} disabled={selectionMode}>
                    <button
                      type="button"
                      data-dock-item=""
                      data-dock-key={key!}
                      data-selection-key={key!}
                      ref={(el) => props.bindDockItemRef?.(key!, el)}
                      title={displayNameOf(item.icon, customNames)}
                      aria-label={displayNameOf(item.icon, customNames)}
                      aria-pressed={selectionMode ? selectedSet.has(key!) : undefined}
                      onPointerDown={(e) => props.onDockItemPointerDown?.(e, key!)}
                      onClickCapture={props.onDockItemClickCapture}
                      onClick={() => (selectionMode ? props.onToggleSelectIcon(key!) : props.onLaunchIcon(item.icon.path))}
                      className={`relative rounded-2xl ${selectionMode ? "" : "launchpad-dock-item-motion"}`}
                    >
                      <div style={{ opacity: props.folderPreviewTargetId === key ? 0 : 1, transition: `opacity ${FOLDER_PREVIEW_FADE_MS}ms` }}>
                        <IconImage icon={item.icon} size={iconImageSize} />
                      </div>
                      {selectionMode && (
                        <span
                          aria-hidden="true"
                          className={`absolute -right-1 -top-1 h-4 w-4 rounded-full border ${selectedSet.has(key!) ? "border-transparent bg-[var(--primary,#087eb0)]" : "border-white/70 bg-black/25"}`}
                        />
                      )}
                    </button>
                  </IconContextMenu>
                  </>
                ) : (
                  <DockFolder
                    folderKey={key!}
                    folder={item}
                    tileWidth={props.iconTileWidth}
                    tileHeight={props.iconTileHeight}
                    receiving={props.folderPreviewTargetId === key || props.folderCreateTransitionTargetId === key}
                    open={props.openFolderId === item.id}
                    sharedLayoutActive={props.activeFolderSharedLayoutId === item.id}
                    selectionMode={selectionMode}
                    onOpen={() => props.onOpenFolder?.(item.id)}
                    onRemove={() => props.onRemoveItem(key!)}
                    bindRef={(el) => props.bindDockItemRef?.(key!, el)}
                    onPointerDown={(e) => props.onDockItemPointerDown?.(e, key!)}
                    onClickCapture={props.onDockItemClickCapture}
                  />
                )}
                </div>
              </div>
            );
          })}
        </div>
      </div>
      {overflow && (
        <div
          ref={track}
          role="scrollbar"
          tabIndex={0}
          aria-label={t("滚动 Dock")}
          aria-controls="dock-scroller"
          aria-orientation="horizontal"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={thumb.value}
          onKeyDown={onKeyDown}
          onPointerDown={(e) => grabThumb(e, false)}
          className="absolute bottom-0 left-4 right-4 outline-none focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)]"
          style={{ height: TRACK_HEIGHT }}
        >
          <div
            data-dock-thumb=""
            onPointerDown={(e) => {
              e.stopPropagation();
              grabThumb(e, true);
            }}
            className={`absolute top-[5px] h-1.5 rounded-full ${dragging ? "cursor-grabbing bg-white/90" : "bg-white/55 hover:bg-white/75"}`}
            style={{ width: thumb.width, left: thumb.offset }}
          />
        </div>
      )}
    </div>
  );
}

export default DockBar;
