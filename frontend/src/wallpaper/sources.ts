// The wallpaper library's sources: the addresses of their listings and
// pictures, and the readers of their answers. Pure; the back end fetches
// every address built here, and only from its fixed host lists, so each
// builder must stay on those hosts (a test holds the two together).

import { BUILTIN_WALLPAPERS } from "../appearance/appearance";

export type WallpaperSource = "builtin" | "bing" | "commons" | "wallhaven" | "pexels";

export const WALLPAPER_SOURCES: readonly WallpaperSource[] = ["builtin", "bing", "commons", "wallhaven", "pexels"];

export const SOURCE_LABELS: Record<WallpaperSource, string> = {
  builtin: "内置",
  bing: "必应",
  commons: "Wikimedia Commons",
  wallhaven: "Wallhaven",
  pexels: "Pexels",
};

export const SOURCE_DESCRIPTIONS: Record<WallpaperSource, string> = {
  builtin: "精选内置壁纸，离线可用。",
  bing: "必应每日壁纸开源存档，2016 年至今，需要联网加载。",
  commons: "Wikimedia Commons 自由版权图库，需要联网加载。",
  wallhaven: "Wallhaven 高质量壁纸社区，需要联网加载。",
  pexels: "Pexels 免费摄影图库，需要联网加载。",
};

/** A category: its label (a dictionary text) and the search words sent to the source; "" for all. */
export interface WallpaperCategory {
  label: string;
  query: string;
}

const ALL: WallpaperCategory = { label: "全部", query: "" };

export const SOURCE_CATEGORIES: Record<WallpaperSource, readonly WallpaperCategory[]> = {
  builtin: [],
  bing: [],
  commons: [
    ALL,
    { label: "风景", query: "landscape" },
    { label: "山脉", query: "mountains" },
    { label: "海洋", query: "ocean" },
    { label: "动物", query: "animals" },
    { label: "花卉", query: "flowers" },
    { label: "夜空", query: "night sky" },
    { label: "建筑", query: "architecture" },
  ],
  wallhaven: [
    ALL,
    { label: "风景", query: "landscape" },
    { label: "动漫", query: "anime" },
    { label: "人物", query: "people" },
    { label: "城市", query: "city" },
    { label: "科技", query: "technology" },
    { label: "抽象", query: "abstract" },
    { label: "背景", query: "minimalism" },
  ],
  pexels: [
    ALL,
    { label: "自然", query: "nature" },
    { label: "城市", query: "city" },
    { label: "人像", query: "portrait" },
    { label: "建筑", query: "architecture" },
    { label: "旅行", query: "travel" },
    { label: "美食", query: "food" },
    { label: "科技", query: "technology" },
    { label: "抽象", query: "abstract" },
  ],
};

export const PAGE_SIZE = 24;

/** One wallpaper of the library. `title` of a built-in one is a dictionary text. */
export interface WallpaperItem {
  /** The background source stored when it is applied: the source, ":" and the wallpaper's id. */
  key: string;
  source: WallpaperSource;
  title: string;
  subtitle: string;
  thumbUrl: string;
  /** The picture to apply, first choice first; built-in pictures are page paths. */
  fullUrls: string[];
}

/** One page of a listing; `next` is what to ask for the page after it, or null at the end. */
export interface WallpaperPage {
  items: WallpaperItem[];
  next: number | null;
}

export function builtinItems(): WallpaperItem[] {
  return BUILTIN_WALLPAPERS.map((w) => ({
    key: `builtin:${w.id}`,
    source: "builtin",
    title: w.name,
    subtitle: "",
    thumbUrl: w.image,
    fullUrls: [w.image],
  }));
}

// ---- Bing: an archive of the daily pictures, one JSON file in a public repository,
// served by the package CDN and, should it fail, by the raw-file host.

const BING_ARCHIVE_PATH = "zkeq/Bing-Wallpaper-Action/main/data/zh-CN_all.json";

export function bingArchiveUrls(): string[] {
  const [owner, repo, branch, ...rest] = BING_ARCHIVE_PATH.split("/");
  return [
    `https://cdn.jsdelivr.net/gh/${owner}/${repo}@${branch}/${rest.join("/")}`,
    `https://raw.githubusercontent.com/${BING_ARCHIVE_PATH}`,
  ];
}

interface BingEntry {
  id: string;
  date: string;
  title: string;
  copyright: string;
}

const BING_ID = /^OHR\.[A-Za-z0-9_-]+$/;

/** The picture's name ("OHR.Name_ZH-CN123") from an archive entry's urlbase or url. */
function bingId(entry: Record<string, unknown>): string | null {
  for (const field of ["urlbase", "url"]) {
    const value = entry[field];
    if (typeof value !== "string") continue;
    const match = /[?&]id=([^&]+)/.exec(value);
    if (match === null) continue;
    // "url" carries a size and an extension ("_1920x1080.jpg"); "urlbase" does not.
    const id = match[1]!.replace(/_(?:UHD|\d+x\d+)\.(?:jpg|jpeg|webp)$/i, "");
    if (BING_ID.test(id)) return id;
  }
  return null;
}

function formatBingDate(date: string): string {
  return /^\d{8}$/.test(date) ? `${date.slice(0, 4)}-${date.slice(4, 6)}-${date.slice(6, 8)}` : date;
}

/** Every readable entry of the archive, newest first, one per picture. */
export function parseBingArchive(text: string): BingEntry[] {
  const root: unknown = JSON.parse(text);
  // The archive keeps its entries under "data"; Bing's own answer shape ("images") reads too.
  const holder = root as { data?: unknown; images?: unknown } | null;
  const list = Array.isArray(root) ? root : Array.isArray(holder?.data) ? holder.data : holder?.images;
  if (!Array.isArray(list)) throw new Error("unexpected Bing archive format");
  const seen = new Set<string>();
  const entries: BingEntry[] = [];
  for (const raw of list) {
    if (raw === null || typeof raw !== "object") continue;
    const entry = raw as Record<string, unknown>;
    const id = bingId(entry);
    if (id === null || seen.has(id)) continue;
    seen.add(id);
    const copyright = typeof entry.copyright === "string" ? entry.copyright : "";
    const title = typeof entry.title === "string" && entry.title.trim() !== "" ? entry.title.trim() : copyright.replace(/\s*[（(]©.*$/, "");
    entries.push({ id, date: typeof entry.startdate === "string" ? entry.startdate : "", title, copyright });
  }
  return entries.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

export function bingItem(entry: BingEntry): WallpaperItem {
  const full = `${entry.id}_1920x1080.jpg`;
  return {
    key: `bing:${entry.id}`,
    source: "bing",
    title: entry.title || entry.id,
    subtitle: [formatBingDate(entry.date), entry.copyright].filter((s) => s !== "").join(" · "),
    // Bing's own image CDN scales the picture down for the grid.
    thumbUrl: `https://s.cn.bing.net/th?id=${entry.id}_400x240.jpg`,
    fullUrls: [`https://cn.bing.com/th?id=${full}`, `https://www.bing.com/th?id=${full}`],
  };
}

/** One page of the archive, which is read whole once and paged here. */
export function bingPage(entries: readonly BingEntry[], offset: number): WallpaperPage {
  const end = offset + PAGE_SIZE;
  return { items: entries.slice(offset, end).map(bingItem), next: end < entries.length ? end : null };
}

// ---- Wikimedia Commons: the API's file search, restricted to featured pictures.

const COMMONS_API = "https://commons.wikimedia.org/w/api.php";
const COMMONS_THUMB_WIDTH = 480;
/** Wide enough for any launchpad, small enough for the picture limits. */
const COMMONS_FULL_WIDTH = 2560;

export function commonsFeedUrl(query: string, offset: number): string {
  const search = ['incategory:"Featured_pictures_on_Wikimedia_Commons"', "filetype:bitmap", query].filter((s) => s !== "").join(" ");
  const params = new URLSearchParams({
    action: "query",
    format: "json",
    formatversion: "2",
    generator: "search",
    gsrnamespace: "6",
    gsrsearch: search,
    gsrlimit: String(PAGE_SIZE),
    gsroffset: String(offset),
    prop: "imageinfo",
    iiprop: "url|size|mime",
    iiurlwidth: String(COMMONS_THUMB_WIDTH),
  });
  return `${COMMONS_API}?${params.toString()}`;
}

const COMMONS_TYPES = new Set(["image/jpeg", "image/png", "image/webp"]);

export function parseCommonsFeed(text: string): WallpaperPage {
  const root = JSON.parse(text) as {
    continue?: { gsroffset?: unknown };
    query?: { pages?: unknown };
  };
  const pages = Array.isArray(root?.query?.pages) ? (root.query.pages as Array<Record<string, unknown>>) : [];
  const ordered = [...pages].sort((a, b) => Number(a.index ?? 0) - Number(b.index ?? 0));
  const items: WallpaperItem[] = [];
  for (const page of ordered) {
    const info = Array.isArray(page.imageinfo) ? (page.imageinfo[0] as Record<string, unknown> | undefined) : undefined;
    if (info === undefined || typeof page.title !== "string" || typeof info.thumburl !== "string") continue;
    if (!COMMONS_TYPES.has(String(info.mime))) continue;
    const width = Number(info.width);
    const height = Number(info.height);
    // Only landscape pictures suit a launchpad.
    if (!(width >= height)) continue;
    const fileName = page.title.replace(/^File:/, "");
    const filePath = `https://commons.wikimedia.org/wiki/Special:FilePath/${encodeURIComponent(fileName.replaceAll(" ", "_"))}`;
    const fullUrls = width > COMMONS_FULL_WIDTH ? [`${filePath}?width=${COMMONS_FULL_WIDTH}`] : [];
    if (typeof info.url === "string") fullUrls.push(info.url);
    items.push({
      key: `commons:${String(page.pageid ?? fileName)}`,
      source: "commons",
      title: fileName.replace(/\.[A-Za-z0-9]+$/, ""),
      subtitle: Number.isFinite(width) && Number.isFinite(height) ? `${width}×${height}` : "",
      thumbUrl: info.thumburl,
      fullUrls,
    });
  }
  const next = Number(root?.continue?.gsroffset);
  return { items, next: Number.isInteger(next) && next > 0 ? next : null };
}

// ---- wallhaven: the search API (safe-for-work pictures only, which need no key).

export function wallhavenFeedUrl(query: string, page: number): string {
  const params = new URLSearchParams({
    categories: "110",
    purity: "100",
    sorting: query === "" ? "toplist" : "relevance",
    atleast: "1920x1080",
    ratios: "landscape",
    page: String(page),
  });
  if (query !== "") params.set("q", query);
  return `https://wallhaven.cc/api/v1/search?${params.toString()}`;
}

export function parseWallhavenFeed(text: string): WallpaperPage {
  const root = JSON.parse(text) as { data?: unknown; meta?: { current_page?: unknown; last_page?: unknown } };
  const data = Array.isArray(root?.data) ? (root.data as Array<Record<string, unknown>>) : [];
  const items: WallpaperItem[] = [];
  for (const entry of data) {
    const thumbs = entry.thumbs as Record<string, unknown> | undefined;
    if (typeof entry.id !== "string" || typeof entry.path !== "string" || typeof thumbs?.large !== "string") continue;
    items.push({
      key: `wallhaven:${entry.id}`,
      source: "wallhaven",
      title: `Wallhaven ${entry.id}`,
      subtitle: typeof entry.resolution === "string" ? entry.resolution : "",
      thumbUrl: thumbs.large,
      fullUrls: [entry.path],
    });
  }
  const current = Number(root?.meta?.current_page);
  const last = Number(root?.meta?.last_page);
  return { items, next: Number.isInteger(current) && Number.isInteger(last) && current < last ? current + 1 : null };
}

// ---- Pexels: curated photos, or a search.

export function pexelsFeedUrl(query: string, page: number): string {
  const params = new URLSearchParams({ per_page: String(PAGE_SIZE), page: String(page) });
  if (query === "") return `https://api.pexels.com/v1/curated?${params.toString()}`;
  params.set("query", query);
  params.set("orientation", "landscape");
  return `https://api.pexels.com/v1/search?${params.toString()}`;
}

export function parsePexelsFeed(text: string): WallpaperPage {
  const root = JSON.parse(text) as { photos?: unknown; page?: unknown; next_page?: unknown };
  const photos = Array.isArray(root?.photos) ? (root.photos as Array<Record<string, unknown>>) : [];
  const items: WallpaperItem[] = [];
  for (const photo of photos) {
    const src = photo.src as Record<string, unknown> | undefined;
    if ((typeof photo.id !== "number" && typeof photo.id !== "string") || typeof src?.original !== "string") continue;
    const thumb = typeof src.medium === "string" ? src.medium : src.original;
    const alt = typeof photo.alt === "string" ? photo.alt.trim() : "";
    items.push({
      key: `pexels:${photo.id}`,
      source: "pexels",
      title: alt !== "" ? alt : `Pexels ${photo.id}`,
      subtitle: typeof photo.photographer === "string" ? photo.photographer : "",
      thumbUrl: thumb,
      fullUrls: [`${src.original}?auto=compress&cs=tinysrgb&w=2560`],
    });
  }
  const page = Number(root?.page);
  return { items, next: typeof root?.next_page === "string" && root.next_page !== "" && Number.isInteger(page) ? page + 1 : null };
}

/** The listing address of one page of a remote source; the first page is `firstPage(source)`. */
export function feedUrl(source: "commons" | "wallhaven" | "pexels", query: string, page: number): string {
  switch (source) {
    case "commons":
      return commonsFeedUrl(query, page);
    case "wallhaven":
      return wallhavenFeedUrl(query, page);
    case "pexels":
      return pexelsFeedUrl(query, page);
  }
}

export function parseFeed(source: "commons" | "wallhaven" | "pexels", text: string): WallpaperPage {
  switch (source) {
    case "commons":
      return parseCommonsFeed(text);
    case "wallhaven":
      return parseWallhavenFeed(text);
    case "pexels":
      return parsePexelsFeed(text);
  }
}

/** Commons pages by offset from 0; wallhaven and Pexels by page number from 1; Bing by offset. */
export function firstPage(source: WallpaperSource): number {
  return source === "wallhaven" || source === "pexels" ? 1 : 0;
}
