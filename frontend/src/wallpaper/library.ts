// Fetching for the wallpaper library: listings and pictures of the remote
// sources come through the back end (which holds the host lists), built-in
// pictures from the page's own assets.

import { emit, invoke } from "../ipc";
import { backgroundImageUrl } from "../appearance/appearance";
import { getWindowByLabel } from "../lib/windows";
import {
  bingArchiveUrls,
  bingPage,
  feedUrl,
  parseBingArchive,
  parseFeed,
  type WallpaperItem,
  type WallpaperPage,
  type WallpaperSource,
} from "./sources";

export const WALLPAPER_VIEWER_LABEL = "wallpaper-viewer";
export const WALLPAPER_VIEWER_UPDATE_EVENT = "wallpaper-viewer:update";

export interface ViewerImage {
  src: string;
  title: string;
  subtitle: string;
}

export function fetchFeed(url: string): Promise<string> {
  return invoke<string>("fetch_wallpaper_feed", { url });
}

export function fetchImage(url: string): Promise<string> {
  return invoke<string>("fetch_wallpaper_image", { url });
}

/** True for addresses the back end must fetch; page paths and data URIs load directly. */
export function isRemoteImage(src: string): boolean {
  return /^https:\/\//i.test(src);
}

/** An address an <img> can show: remote pictures become data URIs through the back end. */
export async function displayableImage(src: string): Promise<string> {
  return isRemoteImage(src) ? fetchImage(src) : backgroundImageUrl(src);
}

// Thumbnails already fetched on this page, by address; a bounded set, oldest dropped first.
const THUMB_CACHE_LIMIT = 240;
const thumbCache = new Map<string, Promise<string>>();

/** A grid picture, fetched once per page. */
export function thumbnail(url: string): Promise<string> {
  let entry = thumbCache.get(url);
  if (entry === undefined) {
    entry = displayableImage(url);
    thumbCache.set(url, entry);
    entry.catch(() => thumbCache.delete(url));
    if (thumbCache.size > THUMB_CACHE_LIMIT) thumbCache.delete(thumbCache.keys().next().value!);
  }
  return entry;
}

let bingArchive: Promise<ReturnType<typeof parseBingArchive>> | null = null;

/** The Bing archive, read once per page; a failed read is tried again next time. */
function loadBingArchive(): Promise<ReturnType<typeof parseBingArchive>> {
  if (bingArchive === null) {
    bingArchive = (async () => {
      let lastError: unknown = null;
      for (const url of bingArchiveUrls()) {
        try {
          return parseBingArchive(await fetchFeed(url));
        } catch (err) {
          lastError = err;
        }
      }
      throw lastError;
    })();
    bingArchive.catch(() => {
      bingArchive = null;
    });
  }
  return bingArchive;
}

/** Test hook: forgets the archive and the thumbnails read so far. */
export function resetWallpaperLibraryCache(): void {
  bingArchive = null;
  thumbCache.clear();
}

export async function loadWallpaperPage(source: Exclude<WallpaperSource, "builtin">, query: string, cursor: number): Promise<WallpaperPage> {
  if (source === "bing") return bingPage(await loadBingArchive(), cursor);
  return parseFeed(source, await fetchFeed(feedUrl(source, query, cursor)));
}

export function dataUriToBlob(dataUri: string): Blob {
  const match = /^data:([^;,]*)(;base64)?,(.*)$/s.exec(dataUri);
  if (match === null) throw new Error("not a data URI");
  const type = match[1] ?? "";
  if (match[2] === undefined) return new Blob([decodeURIComponent(match[3]!)], { type });
  const binary = atob(match[3]!);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type });
}

/**
 * The picture at a stored background or wallpaper address. A data: address is
 * decoded here: the page's connect-src admits only its own origin, so fetch
 * refuses it.
 */
export async function localImageBlob(image: string): Promise<Blob> {
  if (image.startsWith("data:")) return dataUriToBlob(image);
  const response = await fetch(backgroundImageUrl(image));
  if (!response.ok) throw new Error(`HTTP ${response.status} for ${image}`);
  return response.blob();
}

function fileName(item: WallpaperItem, type: string): string {
  const extension = type === "image/png" ? "png" : type === "image/webp" ? "webp" : "jpg";
  return `${item.key.replace(/[^A-Za-z0-9._-]+/g, "-")}.${extension}`;
}

/** The picture to apply, as a file; the item's addresses are tried in order. */
export async function fetchWallpaperFile(item: WallpaperItem): Promise<File> {
  let lastError: unknown = new Error("no picture address");
  for (const url of item.fullUrls) {
    try {
      const blob = isRemoteImage(url) ? dataUriToBlob(await fetchImage(url)) : await localImageBlob(url);
      return new File([blob], fileName(item, blob.type), { type: blob.type });
    } catch (err) {
      lastError = err;
    }
  }
  throw lastError;
}

/**
 * Shows a picture in the viewer window: an open viewer is told through a page
 * event and brought forward, otherwise the back end creates one.
 */
export async function openWallpaperViewer(image: ViewerImage): Promise<void> {
  const viewer = await getWindowByLabel(WALLPAPER_VIEWER_LABEL);
  if (viewer !== null) {
    await emit(WALLPAPER_VIEWER_UPDATE_EVENT, image);
    await invoke<null>("activate_window", { label: WALLPAPER_VIEWER_LABEL });
    return;
  }
  await invoke<null>("open_wallpaper_viewer", { src: image.src, title: image.title, subtitle: image.subtitle });
}
