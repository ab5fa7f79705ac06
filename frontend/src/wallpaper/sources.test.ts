import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  bingArchiveUrls,
  bingPage,
  builtinItems,
  commonsFeedUrl,
  feedUrl,
  PAGE_SIZE,
  parseBingArchive,
  parseCommonsFeed,
  parsePexelsFeed,
  parseWallhavenFeed,
  pexelsFeedUrl,
  SOURCE_CATEGORIES,
  wallhavenFeedUrl,
  type WallpaperItem,
} from "./sources";

const BING_ARCHIVE = JSON.stringify({
  LastUpdate: "2024-03-05",
  Total: 6,
  data: [
    { startdate: "20240101", url: "/th?id=OHR.Older_ZH-CN111_1920x1080.jpg&rf=LaDigue_1920x1080.jpg&pid=hp", copyright: "A lake (© Someone)" },
    { startdate: "20240305", urlbase: "/th?id=OHR.Newer_ZH-CN222", title: "Spring hills", copyright: "Hills, Somewhere (© Other)" },
    { startdate: "20240305", urlbase: "/th?id=OHR.Newer_ZH-CN222", title: "the same picture again" },
    { startdate: "20240201", url: "https://www.bing.com/th?id=OHR.Middle_EN-US333_UHD.jpg&pid=hp", copyright: "" },
    { startdate: "20240202", urlbase: "/th?id=../../etc&x=1" },
    "not an entry",
  ],
});

const COMMONS_FEED = JSON.stringify({
  continue: { gsroffset: 24, continue: "gsroffset||" },
  query: {
    pages: [
      {
        pageid: 2,
        index: 2,
        title: "File:Wide river.jpg",
        imageinfo: [{ url: "https://upload.wikimedia.org/wikipedia/commons/a/ab/Wide_river.jpg", thumburl: "https://upload.wikimedia.org/wikipedia/commons/thumb/a/ab/Wide_river.jpg/480px-Wide_river.jpg", width: 6000, height: 4000, mime: "image/jpeg" }],
      },
      {
        pageid: 1,
        index: 1,
        title: "File:Small field.png",
        imageinfo: [{ url: "https://upload.wikimedia.org/wikipedia/commons/c/cd/Small_field.png", thumburl: "https://upload.wikimedia.org/wikipedia/commons/thumb/c/cd/Small_field.png/480px-Small_field.png", width: 1600, height: 900, mime: "image/png" }],
      },
      {
        pageid: 3,
        index: 3,
        title: "File:Tall tower.jpg",
        imageinfo: [{ url: "https://upload.wikimedia.org/x.jpg", thumburl: "https://upload.wikimedia.org/t.jpg", width: 2000, height: 3000, mime: "image/jpeg" }],
      },
      {
        pageid: 4,
        index: 4,
        title: "File:Map.tif",
        imageinfo: [{ url: "https://upload.wikimedia.org/m.tif", thumburl: "https://upload.wikimedia.org/m.jpg", width: 4000, height: 3000, mime: "image/tiff" }],
      },
    ],
  },
});

const WALLHAVEN_FEED = JSON.stringify({
  data: [
    { id: "abc123", path: "https://w.wallhaven.cc/full/ab/wallhaven-abc123.jpg", resolution: "3840x2160", thumbs: { large: "https://th.wallhaven.cc/lg/ab/abc123.jpg" } },
    { id: "broken", thumbs: {} },
  ],
  meta: { current_page: 1, last_page: 3 },
});

const PEXELS_FEED = JSON.stringify({
  page: 2,
  photos: [
    { id: 42, alt: " Foggy forest ", photographer: "Ann", src: { original: "https://images.pexels.com/photos/42/pexels-photo-42.jpeg", medium: "https://images.pexels.com/photos/42/pexels-photo-42.jpeg?h=350" } },
    { id: 43, alt: "", photographer: "Bo", src: { original: "https://images.pexels.com/photos/43/pexels-photo-43.jpeg" } },
  ],
  next_page: "https://api.pexels.com/v1/curated?page=3&per_page=24",
});

describe("wallpaper feed readers", () => {
  it("reads the Bing archive newest first, one entry per picture, skipping what names no picture", () => {
    const entries = parseBingArchive(BING_ARCHIVE);
    expect(entries.map((e) => e.id)).toEqual(["OHR.Newer_ZH-CN222", "OHR.Middle_EN-US333", "OHR.Older_ZH-CN111"]);
    const page = bingPage(entries, 0);
    expect(page.next).toBeNull();
    expect(page.items[0]).toEqual({
      key: "bing:OHR.Newer_ZH-CN222",
      source: "bing",
      title: "Spring hills",
      subtitle: "2024-03-05 · Hills, Somewhere (© Other)",
      thumbUrl: "https://s.cn.bing.net/th?id=OHR.Newer_ZH-CN222_400x240.jpg",
      fullUrls: ["https://cn.bing.com/th?id=OHR.Newer_ZH-CN222_1920x1080.jpg", "https://www.bing.com/th?id=OHR.Newer_ZH-CN222_1920x1080.jpg"],
    });
    // Without a title the copyright line loses its credit.
    expect(page.items[2]!.title).toBe("A lake");
    expect(() => parseBingArchive('{"pictures": []}')).toThrow();
    // Bing's own answer shape reads the same way.
    expect(parseBingArchive(JSON.stringify({ images: [{ urlbase: "/th?id=OHR.One_EN-US1" }] })).map((e) => e.id)).toEqual(["OHR.One_EN-US1"]);
  });

  it("pages the Bing archive by offset", () => {
    const many = JSON.stringify({ images: Array.from({ length: PAGE_SIZE + 3 }, (_, i) => ({ startdate: String(20200101 + i), urlbase: `/th?id=OHR.P${i}_ZH-CN1` })) });
    const entries = parseBingArchive(many);
    expect(bingPage(entries, 0)).toMatchObject({ next: PAGE_SIZE });
    expect(bingPage(entries, PAGE_SIZE).items).toHaveLength(3);
    expect(bingPage(entries, PAGE_SIZE).next).toBeNull();
  });

  it("reads a Commons search in result order, landscape JPEG and PNG only, scaled down when wide", () => {
    const page = parseCommonsFeed(COMMONS_FEED);
    expect(page.next).toBe(24);
    expect(page.items.map((i) => i.key)).toEqual(["commons:1", "commons:2"]);
    expect(page.items[0]).toMatchObject({ title: "Small field", subtitle: "1600×900", fullUrls: ["https://upload.wikimedia.org/wikipedia/commons/c/cd/Small_field.png"] });
    expect(page.items[1]!.fullUrls).toEqual([
      "https://commons.wikimedia.org/wiki/Special:FilePath/Wide_river.jpg?width=2560",
      "https://upload.wikimedia.org/wikipedia/commons/a/ab/Wide_river.jpg",
    ]);
    expect(parseCommonsFeed('{"batchcomplete": true}')).toEqual({ items: [], next: null });
  });

  it("reads wallhaven and Pexels pages with their next page", () => {
    const wallhaven = parseWallhavenFeed(WALLHAVEN_FEED);
    expect(wallhaven).toEqual({
      next: 2,
      items: [
        {
          key: "wallhaven:abc123",
          source: "wallhaven",
          title: "Wallhaven abc123",
          subtitle: "3840x2160",
          thumbUrl: "https://th.wallhaven.cc/lg/ab/abc123.jpg",
          fullUrls: ["https://w.wallhaven.cc/full/ab/wallhaven-abc123.jpg"],
        },
      ],
    });
    expect(parseWallhavenFeed(JSON.stringify({ data: [], meta: { current_page: 3, last_page: 3 } })).next).toBeNull();

    const pexels = parsePexelsFeed(PEXELS_FEED);
    expect(pexels.next).toBe(3);
    expect(pexels.items.map((i) => [i.key, i.title, i.subtitle, i.thumbUrl])).toEqual([
      ["pexels:42", "Foggy forest", "Ann", "https://images.pexels.com/photos/42/pexels-photo-42.jpeg?h=350"],
      ["pexels:43", "Pexels 43", "Bo", "https://images.pexels.com/photos/43/pexels-photo-43.jpeg"],
    ]);
    expect(pexels.items[0]!.fullUrls).toEqual(["https://images.pexels.com/photos/42/pexels-photo-42.jpeg?auto=compress&cs=tinysrgb&w=2560"]);
    expect(parsePexelsFeed(JSON.stringify({ page: 9, photos: [] })).next).toBeNull();
  });

  it("builds the listing addresses with the category's words", () => {
    expect(pexelsFeedUrl("", 1)).toBe("https://api.pexels.com/v1/curated?per_page=24&page=1");
    expect(pexelsFeedUrl("night sky", 2)).toBe("https://api.pexels.com/v1/search?per_page=24&page=2&query=night+sky&orientation=landscape");
    expect(new URL(wallhavenFeedUrl("anime", 3)).searchParams.get("q")).toBe("anime");
    expect(new URL(wallhavenFeedUrl("", 1)).searchParams.has("q")).toBe(false);
    // Only pictures that are safe for work, which wallhaven serves without a key.
    expect(new URL(wallhavenFeedUrl("", 1)).searchParams.get("purity")).toBe("100");
    const commons = new URL(commonsFeedUrl("ocean", 48)).searchParams;
    expect(commons.get("gsrsearch")).toBe('incategory:"Featured_pictures_on_Wikimedia_Commons" filetype:bitmap ocean');
    expect(commons.get("gsroffset")).toBe("48");
  });
});

/** The two host lists as the back end compiles them. */
function backEndHostLists(): { feed: string[]; image: string[] } {
  const header = readFileSync(join(__dirname, "..", "..", "..", "src", "web_images", "wallpapers", "wallpaper_hosts.h"), "utf8");
  const list = (name: string) => {
    const match = new RegExp(`${name}\\s*=\\s*\\{([^}]*)\\}`).exec(header);
    if (match === null) throw new Error(`${name} not found`);
    return [...match[1]!.matchAll(/"([^"]+)"/g)].map((m) => m[1]!);
  };
  return { feed: list("kWallpaperFeedHosts"), image: list("kWallpaperImageHosts") };
}

describe("the library's addresses and the back end's host lists", () => {
  const items: WallpaperItem[] = [
    ...bingPage(parseBingArchive(BING_ARCHIVE), 0).items,
    ...parseCommonsFeed(COMMONS_FEED).items,
    ...parseWallhavenFeed(WALLHAVEN_FEED).items,
    ...parsePexelsFeed(PEXELS_FEED).items,
  ];
  const feedUrls = [
    ...bingArchiveUrls(),
    ...(["commons", "wallhaven", "pexels"] as const).flatMap((source) =>
      SOURCE_CATEGORIES[source].map((category, index) => feedUrl(source, category.query, index + 1)),
    ),
  ];
  const imageUrls = items.flatMap((item) => [item.thumbUrl, ...item.fullUrls]);
  const hostsOf = (urls: string[]) => new Set(urls.map((url) => new URL(url).host));
  const lists = backEndHostLists();

  it("asks for listings only on the feed hosts, and uses every one of them", () => {
    for (const url of feedUrls) {
      expect(url.startsWith("https://"), url).toBe(true);
      expect(lists.feed, url).toContain(new URL(url).host);
      expect(new TextEncoder().encode(url).length, url).toBeLessThanOrEqual(2048);
    }
    expect([...hostsOf(feedUrls)].sort()).toEqual([...lists.feed].sort());
  });

  it("asks for pictures only on the image hosts, and uses every one of them", () => {
    for (const url of imageUrls) {
      expect(url.startsWith("https://"), url).toBe(true);
      expect(lists.image, url).toContain(new URL(url).host);
    }
    expect([...hostsOf(imageUrls)].sort()).toEqual([...lists.image].sort());
  });

  it("keeps built-in wallpapers on the page's own assets", () => {
    expect(builtinItems().map((i) => i.key)).toContain("builtin:sunny-clouds");
    for (const item of builtinItems()) expect(item.fullUrls[0]!.startsWith("/wallpapers/")).toBe(true);
  });
});
