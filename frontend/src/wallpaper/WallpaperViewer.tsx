// The wallpaper viewer window's page: one picture with zoom and panning, full
// screen, and a title bar that moves the window. The picture comes from the
// page's own query (src, title, subtitle) and later from the settings page's
// "wallpaper-viewer:update" event.

import { useEffect, useState } from "react";
import { Expand, Maximize, Minimize, Scan, X, ZoomIn, ZoomOut } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { getCurrentWindow, invoke, listen } from "../ipc";
import { useI18n } from "../i18n";
import { displayableImage, WALLPAPER_VIEWER_LABEL, WALLPAPER_VIEWER_UPDATE_EVENT, type ViewerImage } from "./library";
import { BUTTON_STEP, pictureStyle, useZoomPan } from "./zoom";

/** The picture named by the page's address; an absent value reads as empty. */
export function viewerImageFromSearch(search: string): ViewerImage {
  const params = new URLSearchParams(search);
  return { src: (params.get("src") ?? "").trim(), title: params.get("title") ?? "", subtitle: params.get("subtitle") ?? "" };
}

function isViewerImage(value: unknown): value is ViewerImage {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.src === "string" && (v.title === undefined || typeof v.title === "string") && (v.subtitle === undefined || typeof v.subtitle === "string");
}

const TOOL_BUTTON =
  "inline-flex size-8 items-center justify-center rounded-md text-zinc-200 transition-colors hover:bg-white/10 hover:text-white outline-none focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)]";

export default function WallpaperViewer() {
  const { t } = useI18n();
  const [image, setImage] = useState<ViewerImage>(() => viewerImageFromSearch(window.location.search));
  const [shown, setShown] = useState<{ url: string | null; failed: boolean }>({ url: null, failed: false });
  const [fullscreen, setFullscreen] = useState(false);
  const zoom = useZoomPan();

  // Show the window once, then bring it forward; the shell leaves both to the page.
  useEffect(() => {
    const win = getCurrentWindow();
    void (async () => {
      try {
        await win.setTitle(t("壁纸预览"));
      } catch (err) {
        console.error("Failed to set wallpaper viewer title:", err);
      }
      try {
        await win.show();
        await invoke<null>("activate_window", { label: WALLPAPER_VIEWER_LABEL });
      } catch (err) {
        console.error("Failed to show wallpaper viewer:", err);
      }
    })();
    // Once per page: a language change later only relabels the page itself.
  }, []);

  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let live = true;
    listen<unknown>(WALLPAPER_VIEWER_UPDATE_EVENT, (event) => {
      if (!isViewerImage(event.payload)) return;
      const p = event.payload;
      setImage({ src: p.src.trim(), title: p.title ?? "", subtitle: p.subtitle ?? "" });
    }).then(
      (fn) => {
        if (live) unlisten = fn;
        else fn();
      },
      (err: unknown) => console.error("Failed to listen for wallpaper viewer updates:", err),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);

  useEffect(() => {
    let live = true;
    zoom.reset();
    setShown({ url: null, failed: false });
    if (image.src === "") return;
    displayableImage(image.src).then(
      (url) => live && setShown({ url, failed: false }),
      (err: unknown) => {
        console.error("Failed to load wallpaper:", err);
        if (live) setShown({ url: null, failed: true });
      },
    );
    return () => {
      live = false;
    };
  }, [image.src]);

  const toggleFullscreen = async () => {
    const next = !fullscreen;
    try {
      await getCurrentWindow().setFullscreen(next);
      setFullscreen(next);
    } catch (err) {
      console.error("Failed to switch full screen:", err);
    }
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && fullscreen) void toggleFullscreen();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const closeWindow = () => {
    getCurrentWindow()
      .close()
      .catch((err: unknown) => console.error("Failed to close wallpaper viewer:", err));
  };

  const percent = zoom.picture === null ? null : Math.round(zoom.view.scale * 100);
  const hasPicture = shown.url !== null;

  return (
    <main data-testid="wallpaper-viewer" className="flex h-full flex-col bg-black text-zinc-100 select-none">
      <header
        className={twMerge("flex h-11 shrink-0 items-center gap-1 border-b border-white/10 bg-zinc-950/90 px-2", fullscreen && "hidden")}
        onPointerDown={(event) => {
          if (event.button === 0 && event.target === event.currentTarget) {
            void getCurrentWindow()
              .startDragging()
              .catch(() => {});
          }
        }}
      >
        <div className="pointer-events-none min-w-0 flex-1 px-1">
          <div className="truncate text-sm font-medium" data-testid="wallpaper-viewer-title">
            {image.title !== "" ? image.title : t("壁纸预览")}
          </div>
          {image.subtitle !== "" && <div className="truncate text-xs text-zinc-400">{image.subtitle}</div>}
        </div>
        <span className="hidden px-2 text-xs text-zinc-500 sm:inline">{t("滚轮缩放 · 拖动查看 · 双击全屏")}</span>
        {percent !== null && <span className="w-12 text-right text-xs text-zinc-400 tabular-nums">{percent}%</span>}
        <button type="button" className={TOOL_BUTTON} aria-label={t("缩小")} title={t("缩小")} disabled={!hasPicture} onClick={() => zoom.zoomBy(1 / BUTTON_STEP)}>
          <ZoomOut className="size-4" aria-hidden />
        </button>
        <button type="button" className={TOOL_BUTTON} aria-label={t("放大")} title={t("放大")} disabled={!hasPicture} onClick={() => zoom.zoomBy(BUTTON_STEP)}>
          <ZoomIn className="size-4" aria-hidden />
        </button>
        <button type="button" className={TOOL_BUTTON} aria-label={t("适应窗口")} title={t("适应窗口")} disabled={!hasPicture} onClick={zoom.fit}>
          <Expand className="size-4" aria-hidden />
        </button>
        <button type="button" className={TOOL_BUTTON} aria-label={t("重置缩放")} title={t("重置缩放")} disabled={!hasPicture} onClick={zoom.actualSize}>
          <Scan className="size-4" aria-hidden />
        </button>
        <button type="button" className={TOOL_BUTTON} aria-label={t("全屏")} title={t("全屏")} onClick={() => void toggleFullscreen()}>
          <Maximize className="size-4" aria-hidden />
        </button>
        <button type="button" className={TOOL_BUTTON} aria-label={t("关闭窗口")} title={t("关闭窗口")} onClick={closeWindow}>
          <X className="size-4" aria-hidden />
        </button>
      </header>
      <div
        ref={zoom.frameRef}
        {...zoom.handlers}
        onDoubleClick={() => void toggleFullscreen()}
        className="relative min-h-0 flex-1 cursor-grab touch-none overflow-hidden active:cursor-grabbing"
      >
        {image.src === "" ? (
          <div className="absolute inset-0 flex items-center justify-center text-sm text-zinc-400" role="alert">
            {t("未指定要查看的图片。")}
          </div>
        ) : shown.failed ? (
          <div className="absolute inset-0 flex items-center justify-center text-sm text-zinc-400" role="alert">
            {t("图片加载失败。")}
          </div>
        ) : shown.url === null ? (
          <div className="absolute inset-0 flex items-center justify-center text-sm text-zinc-500">{t("加载中...")}</div>
        ) : (
          <img
            src={shown.url}
            alt={image.title}
            draggable={false}
            data-testid="wallpaper-viewer-image"
            onLoad={(e) => zoom.setPicture({ width: e.currentTarget.naturalWidth, height: e.currentTarget.naturalHeight })}
            style={pictureStyle(zoom.view, zoom.picture)}
          />
        )}
        {fullscreen && (
          <button
            type="button"
            className={twMerge(TOOL_BUTTON, "absolute top-3 right-3 bg-black/50")}
            aria-label={t("退出全屏")}
            title={t("退出全屏")}
            onClick={() => void toggleFullscreen()}
          >
            <Minimize className="size-4" aria-hidden />
          </button>
        )}
      </div>
    </main>
  );
}
