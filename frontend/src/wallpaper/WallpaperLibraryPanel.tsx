// The wallpaper library of the settings window: the built-in wallpapers and
// the remote sources, a preview with zoom, and the hand-over of the chosen
// picture to the caller, which applies it.

import { useCallback, useEffect, useRef, useState } from "react";
import { ArrowLeft, ExternalLink, ImageOff, Loader2, Maximize2 } from "lucide-react";
import { twMerge } from "tailwind-merge";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { errorText } from "../lib/errors";
import { Button, FOCUS_RING } from "../controls/controls";
import { displayableImage, fetchWallpaperFile, loadWallpaperPage, openWallpaperViewer, thumbnail } from "./library";
import {
  builtinItems,
  firstPage,
  SOURCE_CATEGORIES,
  SOURCE_DESCRIPTIONS,
  SOURCE_LABELS,
  WALLPAPER_SOURCES,
  type WallpaperItem,
  type WallpaperSource,
} from "./sources";
import { pictureStyle, useZoomPan } from "./zoom";

export interface WallpaperLibraryPanelProps {
  disabled?: boolean;
  /** The stored background source ("builtin:sunny-clouds", "bing:OHR.…", "custom", …). */
  selectedSource: string;
  /** Applies the chosen wallpaper; the panel shows its own progress while this runs. */
  onPick: (key: string, picture: File) => void | Promise<void>;
}

type RemoteSource = Exclude<WallpaperSource, "builtin">;

interface Listing {
  items: WallpaperItem[];
  next: number | null;
  status: "loading" | "ready" | "error";
  error: string;
  loadingMore: boolean;
  moreError: string;
}

const EMPTY_LISTING: Listing = { items: [], next: null, status: "loading", error: "", loadingMore: false, moreError: "" };

/** The source a stored background came from, when it is one of the library's. */
export function sourceOfKey(key: string): WallpaperSource | null {
  const prefix = key.slice(0, key.indexOf(":"));
  return (WALLPAPER_SOURCES as readonly string[]).includes(prefix) ? (prefix as WallpaperSource) : null;
}

/** An image whose address may need the back end; shows a placeholder until it is there. */
function RemoteImage({ src, alt, className }: { src: string; alt: string; className?: string }) {
  const [state, setState] = useState<{ src: string; url: string | null; failed: boolean }>({ src, url: null, failed: false });
  useEffect(() => {
    let live = true;
    setState({ src, url: null, failed: false });
    thumbnail(src).then(
      (url) => live && setState({ src, url, failed: false }),
      (err: unknown) => {
        console.error("Failed to load wallpaper thumbnail:", err);
        if (live) setState({ src, url: null, failed: true });
      },
    );
    return () => {
      live = false;
    };
  }, [src]);
  if (state.failed) {
    return (
      <div className={twMerge("flex items-center justify-center bg-zinc-200 text-zinc-400 dark:bg-zinc-800 dark:text-zinc-500", className)}>
        <ImageOff className="size-5" aria-hidden />
      </div>
    );
  }
  if (state.url === null) return <div className={twMerge("animate-pulse bg-zinc-200 dark:bg-zinc-800", className)} />;
  return <img src={state.url} alt={alt} draggable={false} className={twMerge("object-cover", className)} />;
}

function WallpaperTile({
  item,
  title,
  selected,
  applying,
  disabled,
  onApply,
  onPreview,
}: {
  item: WallpaperItem;
  title: string;
  selected: boolean;
  applying: boolean;
  disabled: boolean;
  onApply: () => void;
  onPreview: () => void;
}) {
  const { t } = useI18n();
  return (
    <div className="group relative" data-wallpaper-key={item.key}>
      <button
        type="button"
        title={title}
        aria-label={title}
        aria-pressed={selected}
        disabled={disabled}
        onClick={onApply}
        className={twMerge(
          "relative block aspect-video w-full overflow-hidden rounded-lg border border-black/10 disabled:cursor-not-allowed dark:border-white/10",
          "aria-pressed:border-transparent aria-pressed:ring-2 aria-pressed:ring-[var(--ring,#087eb0)]",
          FOCUS_RING,
        )}
      >
        <RemoteImage src={item.thumbUrl} alt={title} className="size-full" />
        <span className="pointer-events-none absolute inset-x-0 bottom-0 truncate bg-gradient-to-t from-black/70 to-transparent px-1.5 pt-3 pb-1 text-left text-[11px] text-white opacity-0 transition-opacity group-hover:opacity-100">
          {title}
        </span>
        {applying && (
          <span className="absolute inset-0 flex items-center justify-center bg-black/40" role="status" aria-label={t("处理中...")}>
            <Loader2 className="size-5 animate-spin text-white" aria-hidden />
          </span>
        )}
      </button>
      <button
        type="button"
        aria-label={t("壁纸预览")}
        title={t("壁纸预览")}
        onClick={onPreview}
        className={twMerge(
          "absolute top-1 right-1 rounded-md bg-black/50 p-1 text-white opacity-0 transition-opacity group-hover:opacity-100 focus-visible:opacity-100",
          FOCUS_RING,
        )}
      >
        <Maximize2 className="size-3.5" aria-hidden />
      </button>
    </div>
  );
}

function WallpaperPreview({
  item,
  title,
  disabled,
  applying,
  onBack,
  onApply,
}: {
  item: WallpaperItem;
  title: string;
  disabled: boolean;
  applying: boolean;
  onBack: () => void;
  onApply: () => void;
}) {
  const { t } = useI18n();
  const toast = useToast();
  const zoom = useZoomPan();
  const fullSrc = item.fullUrls[0] ?? item.thumbUrl;
  const [shown, setShown] = useState<{ url: string | null; failed: boolean }>({ url: null, failed: false });

  useEffect(() => {
    let live = true;
    setShown({ url: null, failed: false });
    zoom.reset();
    displayableImage(fullSrc).then(
      (url) => live && setShown({ url, failed: false }),
      (err: unknown) => {
        console.error("Failed to load wallpaper preview:", err);
        if (live) setShown({ url: null, failed: true });
      },
    );
    return () => {
      live = false;
    };
  }, [fullSrc]);

  const openWindow = async () => {
    try {
      await openWallpaperViewer({ src: fullSrc, title, subtitle: item.subtitle });
    } catch (err) {
      console.error("Failed to open wallpaper viewer:", err);
      toast.error(t("打开独立窗口失败：{error}", { error: errorText(err) }), { key: "settings-wallpaper-viewer", title: t("壁纸预览") });
    }
  };

  return (
    <div className="flex flex-col gap-2" data-testid="wallpaper-preview">
      <div className="flex items-center gap-2">
        <Button className="px-2 py-1 text-xs" onClick={onBack}>
          <ArrowLeft className="size-3.5" aria-hidden />
          {t("返回")}
        </Button>
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-medium">{title}</div>
          {item.subtitle !== "" && <div className="truncate text-xs text-zinc-500 dark:text-zinc-400">{item.subtitle}</div>}
        </div>
      </div>
      <div
        ref={zoom.frameRef}
        {...zoom.handlers}
        onDoubleClick={zoom.fit}
        className="relative aspect-video w-full cursor-grab touch-none overflow-hidden rounded-xl bg-zinc-900 select-none active:cursor-grabbing"
      >
        {shown.url === null && !shown.failed && <RemoteImage src={item.thumbUrl} alt="" className="absolute inset-0 size-full blur-sm" />}
        {shown.failed && (
          <div className="absolute inset-0 flex items-center justify-center text-sm text-zinc-300" role="alert">
            {t("图片加载失败。")}
          </div>
        )}
        {shown.url !== null && (
          <img
            src={shown.url}
            alt={title}
            draggable={false}
            onLoad={(e) => zoom.setPicture({ width: e.currentTarget.naturalWidth, height: e.currentTarget.naturalHeight })}
            style={pictureStyle(zoom.view, zoom.picture)}
          />
        )}
      </div>
      <div className="flex items-center gap-2">
        <span className="min-w-0 flex-1 text-xs text-zinc-500 dark:text-zinc-400">{t("滚轮缩放 · 拖动查看 · 双击复位")}</span>
        <Button className="shrink-0" onClick={() => void openWindow()}>
          <ExternalLink className="size-3.5" aria-hidden />
          {t("独立窗口")}
        </Button>
        <Button className="shrink-0" tone="primary" disabled={disabled} onClick={onApply}>
          {applying && <Loader2 className="size-3.5 animate-spin" aria-hidden />}
          {t("应用壁纸")}
        </Button>
      </div>
    </div>
  );
}

export function WallpaperLibraryPanel({ disabled = false, selectedSource, onPick }: WallpaperLibraryPanelProps) {
  const { t } = useI18n();
  const toast = useToast();
  const [source, setSource] = useState<WallpaperSource>(() => sourceOfKey(selectedSource) ?? "builtin");
  const [categoryIndex, setCategoryIndex] = useState(0);
  const [listing, setListing] = useState<Listing>(EMPTY_LISTING);
  const [preview, setPreview] = useState<WallpaperItem | null>(null);
  const [applying, setApplying] = useState<string | null>(null);
  const generation = useRef(0);

  const categories = SOURCE_CATEGORIES[source];
  const query = categories[categoryIndex]?.query ?? "";

  const loadFirst = useCallback((remote: RemoteSource, words: string) => {
    const ticket = ++generation.current;
    setListing(EMPTY_LISTING);
    loadWallpaperPage(remote, words, firstPage(remote)).then(
      (page) => {
        if (ticket === generation.current) setListing({ ...EMPTY_LISTING, status: "ready", items: page.items, next: page.next });
      },
      (err: unknown) => {
        console.error("Failed to load wallpapers:", err);
        if (ticket === generation.current) setListing({ ...EMPTY_LISTING, status: "error", error: errorText(err) });
      },
    );
  }, []);

  useEffect(() => {
    if (source === "builtin") {
      generation.current++;
      return;
    }
    loadFirst(source, query);
  }, [source, query, loadFirst]);

  const loadMore = () => {
    if (source === "builtin" || listing.next === null || listing.loadingMore) return;
    const ticket = generation.current;
    const cursor = listing.next;
    setListing((current) => ({ ...current, loadingMore: true, moreError: "" }));
    loadWallpaperPage(source, query, cursor).then(
      (page) => {
        if (ticket !== generation.current) return;
        setListing((current) => {
          const known = new Set(current.items.map((item) => item.key));
          return {
            ...current,
            items: [...current.items, ...page.items.filter((item) => !known.has(item.key))],
            next: page.next,
            loadingMore: false,
          };
        });
      },
      (err: unknown) => {
        console.error("Failed to load more wallpapers:", err);
        if (ticket === generation.current) setListing((current) => ({ ...current, loadingMore: false, moreError: errorText(err) }));
      },
    );
  };

  const titleOf = (item: WallpaperItem) => (item.source === "builtin" ? t(item.title) : item.title);

  const apply = async (item: WallpaperItem) => {
    if (disabled || applying !== null) return;
    setApplying(item.key);
    try {
      let picture: File;
      try {
        picture = await fetchWallpaperFile(item);
      } catch (err) {
        console.error("Failed to download wallpaper:", err);
        toast.error(t("加载壁纸失败：{error}", { error: errorText(err) }), { key: "settings-background", title: t("自定义背景") });
        return;
      }
      await onPick(item.key, picture);
    } finally {
      setApplying(null);
    }
  };

  const chooseSource = (next: WallpaperSource) => {
    if (next === source) return;
    setPreview(null);
    setCategoryIndex(0);
    setSource(next);
  };

  const items = source === "builtin" ? builtinItems() : listing.items;
  const busy = disabled || applying !== null;

  return (
    <section className="flex flex-col gap-2" aria-label={t("壁纸库")} data-testid="wallpaper-library">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="text-sm font-medium">{t("壁纸库")}</div>
        <div role="tablist" aria-label={t("壁纸库")} className="inline-flex flex-wrap rounded-lg bg-zinc-200/70 p-0.5 dark:bg-zinc-800">
          {WALLPAPER_SOURCES.map((option) => (
            <button
              key={option}
              type="button"
              role="tab"
              aria-selected={option === source}
              onClick={() => chooseSource(option)}
              className={twMerge(
                "rounded-md px-2.5 py-1 text-xs transition-colors",
                FOCUS_RING,
                "focus-visible:ring-offset-0",
                option === source
                  ? "bg-white font-medium text-zinc-900 shadow-sm dark:bg-zinc-600 dark:text-white"
                  : "text-zinc-600 hover:text-zinc-900 dark:text-zinc-400 dark:hover:text-zinc-100",
              )}
            >
              {t(SOURCE_LABELS[option])}
            </button>
          ))}
        </div>
      </div>
      <div className="text-xs text-zinc-500 dark:text-zinc-400">{t(SOURCE_DESCRIPTIONS[source])}</div>
      {preview !== null ? (
        <WallpaperPreview
          item={preview}
          title={titleOf(preview)}
          disabled={busy}
          applying={applying === preview.key}
          onBack={() => setPreview(null)}
          onApply={() => void apply(preview)}
        />
      ) : (
        <>
          {categories.length > 0 && (
            <div className="flex flex-wrap items-center gap-1.5" role="group" aria-label={t("分类")}>
              <span className="mr-1 text-xs text-zinc-500 dark:text-zinc-400">{t("分类")}</span>
              {categories.map((category, index) => (
                <button
                  key={category.label}
                  type="button"
                  aria-pressed={index === categoryIndex}
                  onClick={() => setCategoryIndex(index)}
                  className={twMerge(
                    "rounded-full border border-black/10 px-2.5 py-0.5 text-xs text-zinc-600 transition-colors hover:bg-zinc-100 dark:border-white/10 dark:text-zinc-300 dark:hover:bg-zinc-800",
                    "aria-pressed:border-transparent aria-pressed:bg-[var(--primary,#087eb0)] aria-pressed:text-[var(--primary-foreground,#fff)]",
                    FOCUS_RING,
                  )}
                >
                  {t(category.label)}
                </button>
              ))}
            </div>
          )}
          {source !== "builtin" && listing.status === "loading" ? (
            <div className="grid grid-cols-4 gap-2" aria-busy="true">
              {Array.from({ length: 8 }, (_, i) => (
                <div key={i} className="aspect-video animate-pulse rounded-lg bg-zinc-200 dark:bg-zinc-800" />
              ))}
            </div>
          ) : source !== "builtin" && listing.status === "error" ? (
            <div className="flex flex-col items-start gap-2 rounded-lg border border-dashed border-black/10 p-3 dark:border-white/10" role="alert">
              <div className="text-sm">{t("加载壁纸失败。")}</div>
              <div className="text-xs break-all text-zinc-500 dark:text-zinc-400">{t("加载壁纸失败：{error}", { error: listing.error })}</div>
              <Button className="px-2.5 py-1 text-xs" onClick={() => loadFirst(source as RemoteSource, query)}>
                {t("重试")}
              </Button>
            </div>
          ) : items.length === 0 ? (
            <div className="rounded-lg border border-dashed border-black/10 p-3 text-sm text-zinc-500 dark:border-white/10 dark:text-zinc-400">{t("暂无壁纸。")}</div>
          ) : (
            <div
              className={twMerge("grid grid-cols-4 gap-2", source !== "builtin" && "max-h-80 overflow-y-auto p-0.5")}
              data-testid={source === "builtin" ? "builtin-wallpapers" : "remote-wallpapers"}
            >
              {items.map((item) => (
                <WallpaperTile
                  key={item.key}
                  item={item}
                  title={titleOf(item)}
                  selected={item.key === selectedSource}
                  applying={applying === item.key}
                  disabled={busy}
                  onApply={() => void apply(item)}
                  onPreview={() => setPreview(item)}
                />
              ))}
            </div>
          )}
          {source === "builtin" ? (
            <div>
              <Button className="px-2.5 py-1 text-xs" onClick={() => chooseSource("bing")}>
                {t("更多壁纸")}
              </Button>
            </div>
          ) : (
            listing.status === "ready" &&
            items.length > 0 && (
              <div className="flex flex-wrap items-center gap-2 text-xs text-zinc-500 dark:text-zinc-400">
                {listing.next === null ? (
                  <span>{t("已加载全部壁纸")}</span>
                ) : (
                  <Button className="px-2.5 py-1 text-xs" disabled={listing.loadingMore} onClick={loadMore}>
                    {listing.loadingMore && <Loader2 className="size-3.5 animate-spin" aria-hidden />}
                    {listing.moreError !== "" ? t("重试") : t("加载更多")}
                  </Button>
                )}
                {listing.moreError !== "" && (
                  <span role="alert" className="break-all text-red-600 dark:text-red-400">
                    {t("加载更多壁纸失败：{error}", { error: listing.moreError })}
                  </span>
                )}
              </div>
            )
          )}
        </>
      )}
    </section>
  );
}
