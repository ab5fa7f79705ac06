// The crop editor of the icon entry dialog. The picture's panning and zooming
// come from react-easy-crop; the square frame, its handles, the corner radii,
// the backdrop colour and colour picking are drawn and handled here.

import { Crosshair, Loader2, Minus, Pipette, Plus, RotateCcw, RotateCw, Sparkles, Undo2, Link, Unlink, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import Cropper, { type MediaSize } from "react-easy-crop";
import { invoke } from "../../ipc";
import { useI18n } from "../../i18n";
import { useModalFocus } from "../../controls/useModalFocus";
import {
  clampFrameOffset,
  clampMediaOffset,
  clampRadii,
  CORNERS,
  cropOutputSize,
  keyMovement,
  MAX_ZOOM,
  MIN_ZOOM,
  objectFitFor,
  radiusDelta,
  radiusHandleInset,
  radiusKeyDelta,
  resizeFrame,
  RESIZE_HANDLES,
  setRadius,
  stepZoom,
  wheelZoom,
  type Corner,
  type ResizeHandle,
} from "./cropMath";
import {
  compositeIconOnColor,
  ICON_PALETTE,
  paletteEntry,
  renderCroppedIcon,
  sampleCropColor,
  scaleRadii,
  uniformRadii,
  type CornerRadii,
  type Point,
} from "./iconImages";

export interface IconCropEditorProps {
  source: string;
  initialColor: string;
  onCancel: () => void;
  /** The finished PNG, the palette id ("none" with a sampled colour), the radii and the side, in pixels of the PNG. */
  onApply: (dataUri: string, colorId: string, cornerRadii: CornerRadii, side: number) => void;
}

export const CROP_VIEW_SIZE = 320;

const CHECKER =
  "repeating-conic-gradient(#d4d4d8 0% 25%, #ffffff 0% 50%) 50% / 16px 16px";

interface Drag {
  pointerId: number;
  startX: number;
  startY: number;
  frameSize: number;
  frameOffset: Point;
  radii: CornerRadii;
}

export function IconCropEditor({ source, initialColor, onCancel, onApply }: IconCropEditorProps) {
  const { t } = useI18n();
  const view = CROP_VIEW_SIZE;
  const [optimized, setOptimized] = useState<string | null>(null);
  const [useOptimized, setUseOptimized] = useState(false);
  const [optimizing, setOptimizing] = useState(false);
  const picture = useOptimized && optimized !== null ? optimized : source;
  const [media, setMedia] = useState<MediaSize | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [mediaOffset, setMediaOffset] = useState<Point>({ x: 0, y: 0 });
  const [frameOffset, setFrameOffset] = useState<Point>({ x: 0, y: 0 });
  const [frameSize, setFrameSize] = useState(view);
  const [initialFrame, setInitialFrame] = useState(view);
  const [radii, setRadii] = useState<CornerRadii>(uniformRadii(0));
  const [linked, setLinked] = useState(true);
  const [zoom, setZoom] = useState(1);
  const [rotation, setRotation] = useState(0);
  const [colorId, setColorId] = useState(paletteEntry(initialColor).id);
  const [sampled, setSampled] = useState<string | null>(null);
  const [sampledInUse, setSampledInUse] = useState(false);
  const [picking, setPicking] = useState(false);
  const [error, setError] = useState("");
  const [generating, setGenerating] = useState(false);
  const resizing = useRef(false);
  const drag = useRef<Drag | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  const viewRef = useRef<HTMLDivElement>(null);

  useModalFocus(rootRef, {
    initialFocus: closeRef,
    lockScroll: false,
    onEscape: () => {
      if (picking) setPicking(false);
      else if (!generating) onCancel();
    },
  });

  const displayed = media === null ? { width: view, height: view } : { width: media.width, height: media.height };
  const natural = media === null ? { width: 1, height: 1 } : { width: media.naturalWidth || 1, height: media.naturalHeight || 1 };

  const limitMedia = useCallback(
    (offset: Point, z = zoom, r = rotation, d = displayed) => clampMediaOffset(offset, view, d, r, z),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [zoom, rotation, media],
  );

  const onMediaLoaded = (size: MediaSize) => {
    setMedia(size);
    if (!loaded) {
      // The whole view; a view that was not laid out yet falls back to the picture's shorter side.
      const measured = viewRef.current?.clientWidth ?? 0;
      const frame = measured > 0 ? measured : Math.max(1, Math.round(Math.min(size.width, size.height)));
      setFrameSize(frame);
      setInitialFrame(frame);
      setZoom(1);
      setMediaOffset({ x: 0, y: 0 });
      setFrameOffset({ x: 0, y: 0 });
      setRadii(uniformRadii(0));
      setLinked(true);
      setLoaded(true);
    } else {
      setMediaOffset((o) => clampMediaOffset(o, view, { width: size.width, height: size.height }, rotation, zoom));
    }
  };

  const changed = () => setError("");

  const applyZoom = (next: number) => {
    setZoom(next);
    setMediaOffset((o) => limitMedia(o, next));
    changed();
  };

  const onWheel = (event: React.WheelEvent) => {
    if (!loaded) return;
    applyZoom(wheelZoom(zoom, event.deltaY < 0 ? "in" : "out"));
  };

  const rotate = (delta: number) => {
    const next = rotation + delta;
    setRotation(next);
    setMediaOffset((o) => limitMedia(o, zoom, next));
    changed();
  };

  const reset = () => {
    setMediaOffset({ x: 0, y: 0 });
    setFrameOffset({ x: 0, y: 0 });
    setRadii(uniformRadii(0));
    setZoom(1);
    setRotation(0);
    setLinked(true);
    setFrameSize(initialFrame);
    changed();
  };

  // ---- Frame dragging ----
  const beginDrag = (event: React.PointerEvent) => {
    event.preventDefault();
    event.stopPropagation();
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    drag.current = { pointerId: event.pointerId, startX: event.clientX, startY: event.clientY, frameSize, frameOffset, radii };
  };
  const endDrag = (event: React.PointerEvent) => {
    if (drag.current?.pointerId !== event.pointerId) return;
    drag.current = null;
    // Panning stays off until the frame after the resize ended.
    requestAnimationFrame(() => {
      resizing.current = false;
    });
  };
  const moveBy = (dx: number, dy: number, start: Drag) => {
    setFrameOffset(clampFrameOffset({ x: start.frameOffset.x + dx, y: start.frameOffset.y + dy }, view, frameSize));
    changed();
  };
  const resizeBy = (handle: ResizeHandle, dx: number, dy: number, start: Drag) => {
    const size = resizeFrame(handle, start.frameSize, dx, dy, view);
    setFrameSize(size);
    setRadii((r) => clampRadii(r, size));
    setFrameOffset((o) => clampFrameOffset(o, view, size));
    changed();
  };
  const radiusBy = (corner: Corner, dx: number, dy: number, start: Drag) => {
    setRadii(setRadius(start.radii, corner, start.radii[corner] + radiusDelta(corner, dx, dy), frameSize, linked));
    changed();
  };
  const onDragMove = (event: React.PointerEvent, act: (dx: number, dy: number, start: Drag) => void) => {
    const start = drag.current;
    if (start === null || start.pointerId !== event.pointerId) return;
    act(event.clientX - start.startX, event.clientY - start.startY, start);
  };
  const snapshot = (): Drag => ({ pointerId: -1, startX: 0, startY: 0, frameSize, frameOffset, radii });

  // ---- Colour picking ----
  const pick = async (event: React.PointerEvent) => {
    event.preventDefault();
    event.stopPropagation();
    const box = viewRef.current?.getBoundingClientRect();
    if (box === undefined) return;
    const point = { x: event.clientX - (box.left + box.width / 2), y: event.clientY - (box.top + box.height / 2) };
    try {
      const colour = await sampleCropColor(point, { mediaOffset, rotation, zoom, displayed, natural }, picture);
      if (colour === null) {
        setError(t("此处没有可提取的颜色，请选择图片中的其他位置。"));
        return;
      }
      setSampled(colour);
      setSampledInUse(true);
      setPicking(false);
      setError("");
    } catch (err) {
      console.error("Failed to sample icon color:", err);
      setError(t("无法提取颜色，请重试。"));
    }
  };

  // ---- Clarity ----
  const toggleOptimize = async () => {
    changed();
    if (useOptimized) {
      setUseOptimized(false);
      return;
    }
    if (optimized !== null) {
      setUseOptimized(true);
      return;
    }
    setOptimizing(true);
    try {
      const answer = await invoke<string>("optimize_icon_image", { dataUri: source });
      if (typeof answer !== "string" || answer === "") throw new Error("empty answer");
      setOptimized(answer);
      setUseOptimized(true);
    } catch (err) {
      console.error("Failed to optimize icon image:", err);
      setError(t("无法优化图片，请重试。"));
    } finally {
      setOptimizing(false);
    }
  };

  // ---- Done ----
  const finish = async () => {
    if (!loaded || generating || optimizing) return;
    setGenerating(true);
    setError("");
    try {
      const output = cropOutputSize(displayed, natural, frameSize, zoom);
      const scaled = scaleRadii(radii, output / frameSize);
      let image = await renderCroppedIcon({
        source: picture,
        outputSize: output,
        frameSize,
        frameOffset,
        radii: scaled,
        mediaOffset,
        rotation,
        zoom,
        displayed,
        natural,
      });
      if (sampledInUse && sampled !== null) image = await compositeIconOnColor(image, sampled, output, scaled);
      onApply(image, sampledInUse && sampled !== null ? "none" : colorId, scaled, output);
    } catch (err) {
      console.error("Failed to render cropped icon:", err);
      setError(t("无法生成裁剪后的图标，请重试。"));
    } finally {
      setGenerating(false);
    }
  };

  useEffect(() => {
    setMediaOffset((o) => limitMedia(o));
  }, [limitMedia]);

  const background = sampledInUse && sampled !== null ? sampled : paletteEntry(colorId).fill;
  const frameLeft = view / 2 + frameOffset.x - frameSize / 2;
  const frameTop = view / 2 + frameOffset.y - frameSize / 2;
  const borderRadius = `${radii.nw}px ${radii.ne}px ${radii.se}px ${radii.sw}px`;

  return (
    <div
      className="fixed inset-0 z-[260] flex items-center justify-center bg-black/55 p-4"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget && !generating) onCancel();
      }}
      onContextMenu={(event) => event.stopPropagation()}
    >
      <div
        ref={rootRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby="icon-crop-title"
        aria-describedby="icon-crop-description"
        data-testid="icon-crop-editor"
        className="flex w-full max-w-[26rem] flex-col gap-3 rounded-2xl border border-black/10 bg-white p-4 text-zinc-900 shadow-2xl dark:border-white/10 dark:bg-zinc-900 dark:text-zinc-100"
      >
        <div className="flex items-center justify-between">
          <h2 id="icon-crop-title" className="text-base font-semibold">
            {t("裁剪图标")}
          </h2>
          <button ref={closeRef} type="button" aria-label={t("关闭")} disabled={generating} onClick={onCancel} className="rounded-lg p-1.5 opacity-70 hover:bg-black/5 hover:opacity-100 dark:hover:bg-white/10">
            <X className="size-4" aria-hidden />
          </button>
        </div>
        <p id="icon-crop-description" className="sr-only">
          {t("拖动图标调整位置，拖动裁剪框边缘移动或调整大小。")}
        </p>

        <div
          ref={viewRef}
          className="relative mx-auto overflow-hidden rounded-xl"
          style={{ width: view, height: view, background: background ?? CHECKER }}
          onWheel={onWheel}
          data-crop-view=""
        >
          <Cropper
            image={picture}
            crop={mediaOffset}
            zoom={zoom}
            rotation={rotation}
            aspect={1}
            minZoom={MIN_ZOOM}
            maxZoom={MAX_ZOOM}
            cropSize={{ width: view, height: view }}
            objectFit={objectFitFor(media === null ? null : { width: media.naturalWidth, height: media.naturalHeight })}
            showGrid={false}
            zoomWithScroll={false}
            restrictPosition={false}
            onCropChange={(offset) => {
              if (resizing.current || picking) return;
              setMediaOffset(limitMedia(offset));
            }}
            onMediaLoaded={onMediaLoaded}
            style={{ containerStyle: { background: "transparent" }, cropAreaStyle: { border: "none", boxShadow: "none", color: "transparent" } }}
            mediaProps={{ onError: () => setLoaded(false) }}
          />

          {loaded && (
            <div className="pointer-events-none absolute inset-0" data-crop-frame-layer="">
              <div
                data-crop-frame=""
                className="absolute border-2 border-white/90"
                style={{
                  left: frameLeft,
                  top: frameTop,
                  width: frameSize,
                  height: frameSize,
                  borderRadius,
                  boxShadow: "0 0 0 9999px rgba(0,0,0,0.45)",
                }}
              >
                {(["n", "s", "e", "w"] as const).map((edge) => (
                  <span
                    key={`edge-${edge}`}
                    className="pointer-events-auto absolute cursor-move"
                    style={edgeStyle(edge)}
                    onPointerDown={beginDrag}
                    onPointerMove={(e) => onDragMove(e, moveBy)}
                    onPointerUp={endDrag}
                    onPointerCancel={endDrag}
                  />
                ))}
                {RESIZE_HANDLES.map((handle) => (
                  <button
                    key={`resize-${handle}`}
                    type="button"
                    aria-label={t("调整裁剪框大小")}
                    data-resize-handle={handle}
                    className="pointer-events-auto absolute size-3 rounded-sm border border-zinc-700 bg-white focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)]"
                    style={{ ...handleStyle(handle), cursor: `${handle}-resize` }}
                    onPointerDown={(e) => {
                      resizing.current = true;
                      beginDrag(e);
                    }}
                    onPointerMove={(e) => onDragMove(e, (dx, dy, start) => resizeBy(handle, dx, dy, start))}
                    onPointerUp={endDrag}
                    onPointerCancel={endDrag}
                    onKeyDown={(e) => {
                      const step = keyMovement(e.key, e.shiftKey);
                      if (step === null) return;
                      e.preventDefault();
                      resizeBy(handle, step.x, step.y, snapshot());
                    }}
                  />
                ))}
                {CORNERS.map((corner) => {
                  const inset = radiusHandleInset(radii[corner], frameSize);
                  return (
                    <button
                      key={`radius-${corner}`}
                      type="button"
                      aria-label={t("调整裁剪框圆角")}
                      data-radius-handle={corner}
                      className="pointer-events-auto absolute size-3 -translate-x-1/2 -translate-y-1/2 cursor-pointer rounded-full border-2 border-white bg-[var(--primary,#087eb0)] focus-visible:ring-2 focus-visible:ring-white"
                      style={{
                        left: corner === "nw" || corner === "sw" ? inset : frameSize - 4 - inset,
                        top: corner === "nw" || corner === "ne" ? inset : frameSize - 4 - inset,
                      }}
                      onPointerDown={beginDrag}
                      onPointerMove={(e) => onDragMove(e, (dx, dy, start) => radiusBy(corner, dx, dy, start))}
                      onPointerUp={endDrag}
                      onPointerCancel={endDrag}
                      onKeyDown={(e) => {
                        const delta = radiusKeyDelta(e.key, e.shiftKey);
                        if (delta === null) return;
                        e.preventDefault();
                        setRadii(setRadius(radii, corner, radii[corner] + delta, frameSize, linked));
                        changed();
                      }}
                    />
                  );
                })}
              </div>
            </div>
          )}

          {picking && (
            <div className="absolute inset-0 flex cursor-crosshair items-end justify-center pb-2" onPointerDown={(e) => void pick(e)} data-color-picker="">
              <span className="pointer-events-none flex items-center gap-1 rounded-full bg-black/60 px-3 py-1 text-xs text-white">
                <Crosshair className="size-3.5" aria-hidden />
                {t("点击图片提取颜色")}
              </span>
            </div>
          )}
        </div>

        <div className="flex flex-wrap items-center justify-center gap-1.5">
          <ToolButton label={t("向左旋转")} onClick={() => rotate(-90)}>
            <RotateCcw className="size-4" aria-hidden />
          </ToolButton>
          <ToolButton label={t("向右旋转")} onClick={() => rotate(90)}>
            <RotateCw className="size-4" aria-hidden />
          </ToolButton>
          <ToolButton label={t("缩小")} disabled={zoom <= MIN_ZOOM} onClick={() => applyZoom(stepZoom(zoom, -0.1))}>
            <Minus className="size-4" aria-hidden />
          </ToolButton>
          <span className="w-12 text-center text-xs tabular-nums text-zinc-500 dark:text-zinc-400">{Math.round(zoom * 100)}%</span>
          <ToolButton label={t("放大")} disabled={zoom >= MAX_ZOOM} onClick={() => applyZoom(stepZoom(zoom, 0.1))}>
            <Plus className="size-4" aria-hidden />
          </ToolButton>
          <ToolButton label={t("复位")} onClick={reset}>
            <Undo2 className="size-4" aria-hidden />
          </ToolButton>
        </div>

        {/* One row: buttons too wide together shrink and wrap their labels inside, so no button
            is left alone on a row of its own. */}
        <div role="group" aria-label={t("图像工具")} className="flex items-stretch justify-center gap-1.5">
          <ToolButton label={linked ? t("四角圆角同步调整") : t("四角圆角独立调整")} pressed={linked} onClick={() => setLinked((v) => !v)} wide>
            {linked ? <Link className="size-4" aria-hidden /> : <Unlink className="size-4" aria-hidden />}
            <span className="text-xs">{linked ? t("四角圆角同步调整") : t("四角圆角独立调整")}</span>
          </ToolButton>
          <ToolButton label={useOptimized ? t("取消清晰优化") : t("清晰优化")} pressed={useOptimized} disabled={optimizing || generating} onClick={() => void toggleOptimize()} wide>
            {optimizing ? <Loader2 className="size-4 animate-spin" aria-hidden /> : <Sparkles className="size-4" aria-hidden />}
            <span className="text-xs">{optimizing ? t("正在优化...") : useOptimized ? t("取消清晰优化") : t("清晰优化")}</span>
          </ToolButton>
          <ToolButton label={t("提取颜色")} pressed={picking} disabled={!loaded} onClick={() => setPicking((v) => !v)} wide>
            <Pipette className="size-4" aria-hidden />
            <span className="text-xs">{t("提取颜色")}</span>
          </ToolButton>
        </div>

        <div className="flex flex-col gap-1.5">
          <span className="text-sm font-medium">{t("图标背景")}</span>
          <div className="flex flex-wrap items-center gap-1.5">
            {ICON_PALETTE.map((entry) => {
              const chosen = !sampledInUse && colorId === entry.id;
              const label = entry.fill === null ? t("透明背景") : `${t("选择图标背景")} ${t(entry.name)}`;
              return (
                <button
                  key={entry.id}
                  type="button"
                  aria-label={label}
                  aria-pressed={chosen}
                  title={t(entry.name)}
                  data-crop-palette-id={entry.id}
                  onClick={() => {
                    setColorId(entry.id);
                    setSampledInUse(false);
                    changed();
                  }}
                  className={`size-6 rounded-full border border-black/15 dark:border-white/20 ${chosen ? "ring-2 ring-[var(--ring,#087eb0)] ring-offset-2 ring-offset-white dark:ring-offset-zinc-900" : ""}`}
                  style={{ background: entry.fill ?? CHECKER }}
                />
              );
            })}
            {sampled !== null && (
              <button
                type="button"
                aria-label={`${t("选择提取的颜色")} ${sampled}`}
                aria-pressed={sampledInUse}
                title={sampled}
                data-sampled-color={sampled}
                onClick={() => {
                  setSampledInUse(true);
                  changed();
                }}
                className={`size-6 rounded-full border border-black/15 dark:border-white/20 ${sampledInUse ? "ring-2 ring-[var(--ring,#087eb0)] ring-offset-2 ring-offset-white dark:ring-offset-zinc-900" : ""}`}
                style={{ background: sampled }}
              />
            )}
          </div>
        </div>

        {error !== "" && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}

        <div className="flex justify-end gap-2">
          <button type="button" disabled={generating} onClick={onCancel} className="h-9 rounded-lg border border-black/10 px-3 text-sm hover:bg-black/5 disabled:opacity-50 dark:border-white/15 dark:hover:bg-white/10">
            {t("取消")}
          </button>
          <button
            type="button"
            data-testid="icon-crop-done"
            disabled={generating || optimizing || !loaded}
            onClick={() => void finish()}
            className="inline-flex h-9 items-center gap-1.5 rounded-lg bg-[var(--primary,#087eb0)] px-4 text-sm font-medium text-white hover:brightness-110 disabled:opacity-50"
          >
            {generating && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {generating ? t("正在生成...") : t("完成")}
          </button>
        </div>
      </div>
    </div>
  );
}

function edgeStyle(edge: "n" | "s" | "e" | "w"): React.CSSProperties {
  const band = 10;
  switch (edge) {
    case "n":
      return { left: 0, right: 0, top: -band / 2, height: band };
    case "s":
      return { left: 0, right: 0, bottom: -band / 2, height: band };
    case "e":
      return { top: 0, bottom: 0, right: -band / 2, width: band };
    case "w":
      return { top: 0, bottom: 0, left: -band / 2, width: band };
  }
}

function handleStyle(handle: ResizeHandle): React.CSSProperties {
  const half = -7;
  const style: React.CSSProperties = {};
  if (handle.includes("n")) style.top = half;
  else if (handle.includes("s")) style.bottom = half;
  else style.top = "calc(50% - 6px)";
  if (handle.includes("w")) style.left = half;
  else if (handle.includes("e")) style.right = half;
  else style.left = "calc(50% - 6px)";
  return style;
}

function ToolButton(props: { label: string; onClick: () => void; disabled?: boolean; pressed?: boolean; wide?: boolean; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-label={props.label}
      title={props.label}
      aria-pressed={props.pressed}
      disabled={props.disabled}
      onClick={props.onClick}
      className={`inline-flex items-center justify-center gap-1 rounded-lg border border-black/10 text-zinc-700 hover:bg-black/5 disabled:opacity-40 dark:border-white/15 dark:text-zinc-200 dark:hover:bg-white/10 ${props.wide ? "min-h-8 min-w-0 flex-auto px-2 py-1 text-center leading-tight [&>svg]:shrink-0" : "h-8 w-8"} ${props.pressed ? "bg-black/5 dark:bg-white/10" : ""}`}
    >
      {props.children}
    </button>
  );
}
