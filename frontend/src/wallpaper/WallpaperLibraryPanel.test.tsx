import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { WallpaperLibraryPanel } = await import("./WallpaperLibraryPanel");
const { resetWallpaperLibraryCache, openWallpaperViewer } = await import("./library");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

const PNG_BASE64 = "iVBORw0KGgo=";

function wallhavenPage(ids: string[], current: number, last: number) {
  return JSON.stringify({
    data: ids.map((id) => ({
      id,
      path: `https://w.wallhaven.cc/full/xx/wallhaven-${id}.jpg`,
      resolution: "2560x1440",
      thumbs: { large: `https://th.wallhaven.cc/lg/xx/${id}.jpg` },
    })),
    meta: { current_page: current, last_page: last },
  });
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

type PickMock = ReturnType<typeof vi.fn<(key: string, picture: File) => Promise<void>>>;

function renderPanel(props: { selectedSource?: string; disabled?: boolean; onPick?: PickMock } = {}): PickMock {
  const onPick = props.onPick ?? vi.fn(async (_key: string, _picture: File) => {});
  render(
    <I18nProvider>
      <ToastProvider>
        <WallpaperLibraryPanel selectedSource={props.selectedSource ?? "builtin:sunny-clouds"} disabled={props.disabled} onPick={onPick} />
      </ToastProvider>
    </I18nProvider>,
  );
  return onPick;
}

const feedCalls = () => ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "fetch_wallpaper_feed").map(([, args]) => (args as { url: string }).url);
const imageCalls = () => ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "fetch_wallpaper_image").map(([, args]) => (args as { url: string }).url);

beforeEach(() => {
  resetWallpaperLibraryCache();
  ipc.storeFor("settings.json").data = { language: "zh" };
  ipc.handlers.clear();
  ipc.handlers.set("fetch_wallpaper_image", () => `data:image/jpeg;base64,${PNG_BASE64}`);
  ipc.module.invoke.mockClear();
  ipc.emitted.length = 0;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(cleanup);

describe("wallpaper library panel", () => {
  it("offers the six built-in wallpapers, marks the current one and hands a picked one over as a file", async () => {
    const fetchMock = vi.fn(async (_url: string) => new Response(new Blob([new Uint8Array([1, 2, 3])], { type: "image/png" })));
    vi.stubGlobal("fetch", fetchMock);
    const onPick = renderPanel({ selectedSource: "builtin:starry-sky" });
    const grid = await screen.findByTestId("builtin-wallpapers");
    const tiles = within(grid).getAllByRole("button", { pressed: false }).concat(within(grid).getAllByRole("button", { pressed: true }));
    expect(tiles).toHaveLength(6);
    expect(within(grid).getByRole("button", { pressed: true }).getAttribute("aria-label")).toBe("星夜营地");

    fireEvent.click(within(grid).getByRole("button", { name: "晴空云海" }));
    await waitFor(() => expect(onPick).toHaveBeenCalledOnce());
    const [key, picture] = onPick.mock.calls[0]! as unknown as [string, File];
    expect(key).toBe("builtin:sunny-clouds");
    expect(picture).toBeInstanceOf(File);
    expect(picture.type).toBe("image/png");
    expect(String(fetchMock.mock.calls[0]![0])).toMatch(/\/wallpapers\/cloud\.png$/);
    expect(feedCalls()).toEqual([]);
    vi.unstubAllGlobals();
  });

  it("shows its own progress while the caller applies, and takes no second pick meanwhile", async () => {
    ipc.handlers.set("fetch_wallpaper_feed", () => wallhavenPage(["aaa111", "bbb222"], 1, 1));
    const applied = deferred<void>();
    const onPick = vi.fn((_key: string, _picture: File) => applied.promise);
    renderPanel({ selectedSource: "wallhaven:zzz", onPick });
    const grid = await screen.findByTestId("remote-wallpapers");
    fireEvent.click(within(grid).getByRole("button", { name: "Wallhaven aaa111" }));
    await waitFor(() => expect(onPick).toHaveBeenCalledOnce());
    const [key, picture] = onPick.mock.calls[0]! as unknown as [string, File];
    expect(key).toBe("wallhaven:aaa111");
    expect(picture.type).toBe("image/jpeg");
    expect(new Uint8Array(await picture.arrayBuffer()).slice(0, 4)).toEqual(new Uint8Array([0x89, 0x50, 0x4e, 0x47]));
    expect(imageCalls()).toContain("https://w.wallhaven.cc/full/xx/wallhaven-aaa111.jpg");
    expect(screen.getByRole("status")).toBeTruthy();

    fireEvent.click(within(grid).getByRole("button", { name: "Wallhaven bbb222" }));
    expect(onPick).toHaveBeenCalledOnce();
    await act(async () => applied.resolve());
    await waitFor(() => expect(screen.queryByRole("status")).toBeNull());
  });

  it("opens on the source of the stored background, pages on, and says when all are loaded", async () => {
    ipc.handlers.set("fetch_wallpaper_feed", ({ url }) => {
      const page = Number(new URL(String(url)).searchParams.get("page"));
      return page === 1 ? wallhavenPage(["aaa111", "bbb222"], 1, 2) : wallhavenPage(["bbb222", "ccc333"], 2, 2);
    });
    renderPanel({ selectedSource: "wallhaven:bbb222" });
    expect((await screen.findByRole("tab", { name: "Wallhaven" })).getAttribute("aria-selected")).toBe("true");
    const grid = await screen.findByTestId("remote-wallpapers");
    expect(within(grid).getByRole("button", { pressed: true }).getAttribute("aria-label")).toBe("Wallhaven bbb222");
    // Thumbnails come through the back end, never straight from the page.
    await waitFor(() => expect(imageCalls()).toContain("https://th.wallhaven.cc/lg/xx/aaa111.jpg"));

    fireEvent.click(screen.getByRole("button", { name: "加载更多" }));
    await screen.findByText("已加载全部壁纸");
    // The repeated wallpaper of the second page is shown once.
    expect(within(grid).getAllByRole("button", { name: /^Wallhaven / }).map((b) => b.getAttribute("aria-label"))).toEqual([
      "Wallhaven aaa111",
      "Wallhaven bbb222",
      "Wallhaven ccc333",
    ]);
    expect(feedCalls().map((u) => new URL(u).searchParams.get("page"))).toEqual(["1", "2"]);
  });

  it("reports a failed listing with its cause and tries again on request", async () => {
    let fail = true;
    ipc.handlers.set("fetch_wallpaper_feed", () => (fail ? Promise.reject("壁纸列表返回异常状态：401 Unauthorized") : wallhavenPage(["aaa111"], 1, 1)));
    renderPanel({ selectedSource: "pexels:1" });
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("加载壁纸失败：壁纸列表返回异常状态：401 Unauthorized");
    expect(feedCalls()[0]).toBe("https://api.pexels.com/v1/curated?per_page=24&page=1");
    fail = false;
    fireEvent.click(within(alert).getByRole("button", { name: "重试" }));
    await waitFor(() => expect(feedCalls()).toHaveLength(2));
  });

  it("keeps the listing of the category chosen last when an earlier answer comes late", async () => {
    const slow = deferred<string>();
    ipc.handlers.set("fetch_wallpaper_feed", ({ url }) => {
      const q = new URL(String(url)).searchParams.get("q");
      return q === null ? slow.promise : wallhavenPage(["anime01"], 1, 1);
    });
    renderPanel({ selectedSource: "wallhaven:x" });
    fireEvent.click(await screen.findByRole("button", { name: "动漫" }));
    await screen.findByRole("button", { name: "Wallhaven anime01" });
    await act(async () => slow.resolve(wallhavenPage(["top0001"], 1, 1)));
    expect(screen.queryByRole("button", { name: "Wallhaven top0001" })).toBeNull();
    expect(screen.getByRole("button", { name: "Wallhaven anime01" })).toBeTruthy();
  });

  it("reads the Bing archive from the raw-file host when the CDN fails, and names a failed download", async () => {
    ipc.handlers.set("fetch_wallpaper_feed", ({ url }) => {
      if (String(url).startsWith("https://cdn.jsdelivr.net/")) return Promise.reject("请求壁纸列表失败：timeout");
      return JSON.stringify({ images: [{ startdate: "20250101", urlbase: "/th?id=OHR.Snow_ZH-CN1", title: "Snow" }] });
    });
    ipc.handlers.set("fetch_wallpaper_image", ({ url }) =>
      String(url).includes("_1920x1080") ? Promise.reject("下载壁纸返回异常状态：404 Not Found") : `data:image/jpeg;base64,${PNG_BASE64}`,
    );
    const onPick = renderPanel({ selectedSource: "" });
    fireEvent.click(await screen.findByRole("tab", { name: "必应" }));
    fireEvent.click(await screen.findByRole("button", { name: "Snow" }));
    expect((await screen.findByRole("alert")).textContent).toContain("加载壁纸失败：下载壁纸返回异常状态：404 Not Found");
    expect(feedCalls().map((u) => new URL(u).host)).toEqual(["cdn.jsdelivr.net", "raw.githubusercontent.com"]);
    // Both Bing hosts were tried before giving up.
    expect(imageCalls().filter((u) => u.includes("_1920x1080")).map((u) => new URL(u).host)).toEqual(["cn.bing.com", "www.bing.com"]);
    expect(onPick).not.toHaveBeenCalled();
  });

  it("previews a wallpaper and applies it from there", async () => {
    ipc.handlers.set("fetch_wallpaper_feed", () => wallhavenPage(["aaa111"], 1, 1));
    const onPick = renderPanel({ selectedSource: "wallhaven:x" });
    const tile = (await screen.findByRole("button", { name: "Wallhaven aaa111" })).parentElement!;
    fireEvent.click(within(tile).getByRole("button", { name: "壁纸预览" }));
    const preview = await screen.findByTestId("wallpaper-preview");
    expect(preview.textContent).toContain("滚轮缩放 · 拖动查看 · 双击复位");
    fireEvent.click(within(preview).getByRole("button", { name: "应用壁纸" }));
    await waitFor(() => expect(onPick).toHaveBeenCalledWith("wallhaven:aaa111", expect.any(File)));
    fireEvent.click(within(preview).getByRole("button", { name: "返回" }));
    await screen.findByTestId("remote-wallpapers");
  });

  it("takes no pick while disabled", async () => {
    const onPick = renderPanel({ disabled: true });
    const grid = await screen.findByTestId("builtin-wallpapers");
    for (const button of within(grid).getAllByRole("button", { name: /./ }).filter((b) => b.hasAttribute("aria-pressed"))) {
      expect((button as HTMLButtonElement).disabled).toBe(true);
    }
    expect(onPick).not.toHaveBeenCalled();
  });

  it("speaks English", async () => {
    ipc.storeFor("settings.json").data = { language: "en" };
    ipc.handlers.set("fetch_wallpaper_feed", () => Promise.reject("offline"));
    renderPanel({ selectedSource: "commons:1" });
    expect(await screen.findByText("Wikimedia Commons free-license image library. Requires an internet connection.")).toBeTruthy();
    expect((await screen.findByRole("alert")).textContent).toContain("Failed to load wallpapers: offline");
    expect(screen.getByRole("button", { name: "Landscape" })).toBeTruthy();
  });
});

describe("opening the viewer window", () => {
  it("updates an open viewer through the page event, else asks the back end for one", async () => {
    const image = { src: "https://w.wallhaven.cc/full/xx/wallhaven-aaa111.jpg", title: "A", subtitle: "B" };
    ipc.handlers.set("plugin:window|get_all_windows", () => ["main", "settings"]);
    ipc.handlers.set("open_wallpaper_viewer", () => null);
    await openWallpaperViewer(image);
    expect(ipc.module.invoke).toHaveBeenCalledWith("open_wallpaper_viewer", image);
    expect(ipc.emitted).toEqual([]);

    ipc.handlers.set("plugin:window|get_all_windows", () => ["main", "settings", "wallpaper-viewer"]);
    ipc.handlers.set("activate_window", () => null);
    ipc.module.invoke.mockClear();
    await openWallpaperViewer(image);
    expect(ipc.emitted).toEqual([{ event: "wallpaper-viewer:update", payload: image }]);
    expect(ipc.module.invoke).toHaveBeenCalledWith("activate_window", { label: "wallpaper-viewer" });
    expect(ipc.module.invoke).not.toHaveBeenCalledWith("open_wallpaper_viewer", expect.anything());
  });
});
