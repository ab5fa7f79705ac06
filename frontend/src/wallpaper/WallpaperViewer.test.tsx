import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
const { setTitle } = ipc.windowApi;
vi.mock("../ipc", () => ipc.module);

const { default: WallpaperViewer, viewerImageFromSearch } = await import("./WallpaperViewer");
const { resetWallpaperLibraryCache } = await import("./library");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

function openAt(search: string) {
  window.history.replaceState(null, "", `/index.html${search}`);
  render(
    <I18nProvider>
      <ToastProvider>
        <WallpaperViewer />
      </ToastProvider>
    </I18nProvider>,
  );
}

beforeEach(() => {
  resetWallpaperLibraryCache();
  ipc.storeFor("settings.json").data = { language: "zh" };
  ipc.handlers.clear();
  ipc.handlers.set("activate_window", () => null);
  ipc.handlers.set("fetch_wallpaper_image", () => "data:image/jpeg;base64,AAAA");
  ipc.module.invoke.mockClear();
  ipc.windowApi.show.mockClear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(cleanup);

describe("wallpaper viewer page", () => {
  it.each([
    ["?page=wallpaper-viewer&src=%2Fwallpapers%2Fcloud%2Epng&title=%E6%99%B4&subtitle=", { src: "/wallpapers/cloud.png", title: "晴", subtitle: "" }],
    ["?page=wallpaper-viewer&title=x", { src: "", title: "x", subtitle: "" }],
    ["", { src: "", title: "", subtitle: "" }],
  ])("reads its picture from %j", (search, expected) => {
    expect(viewerImageFromSearch(search)).toEqual(expected);
  });

  it("shows its window, brings it forward and fetches a remote picture through the back end", async () => {
    const src = "https://w.wallhaven.cc/full/xx/wallhaven-aaa111.jpg";
    openAt(`?page=wallpaper-viewer&src=${encodeURIComponent(src)}&title=Hills&subtitle=2560x1440`);
    const picture = await screen.findByTestId("wallpaper-viewer-image");
    expect(picture.getAttribute("src")).toBe("data:image/jpeg;base64,AAAA");
    expect(screen.getByTestId("wallpaper-viewer-title").textContent).toBe("Hills");
    expect(ipc.module.invoke).toHaveBeenCalledWith("fetch_wallpaper_image", { url: src });
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("activate_window", { label: "wallpaper-viewer" }));
    expect(ipc.windowApi.show).toHaveBeenCalledOnce();
    expect(setTitle).toHaveBeenCalledWith("壁纸预览");
  });

  it("loads a built-in picture from the page's assets without the back end", async () => {
    openAt("?page=wallpaper-viewer&src=%2Fwallpapers%2Fcloud%2Epng&title=&subtitle=");
    const picture = await screen.findByTestId("wallpaper-viewer-image");
    expect(picture.getAttribute("src")).toMatch(/\/wallpapers\/cloud\.png$/);
    expect(screen.getByTestId("wallpaper-viewer-title").textContent).toBe("壁纸预览");
    expect(ipc.module.invoke).not.toHaveBeenCalledWith("fetch_wallpaper_image", expect.anything());
  });

  it.each([
    ["no picture", "?page=wallpaper-viewer", "未指定要查看的图片。"],
    ["a picture that cannot be fetched", "?page=wallpaper-viewer&src=https%3A%2F%2Fcn.bing.com%2Fth", "图片加载失败。"],
  ])("says so for %s", async (_name, search, text) => {
    ipc.handlers.set("fetch_wallpaper_image", () => Promise.reject("下载壁纸返回异常状态：404 Not Found"));
    openAt(search);
    expect((await screen.findByRole("alert")).textContent).toBe(text);
  });

  it("takes the picture of a later update event, ignoring malformed ones", async () => {
    openAt("?page=wallpaper-viewer&src=%2Fwallpapers%2Fcloud%2Epng");
    await screen.findByTestId("wallpaper-viewer-image");
    await waitFor(() => expect(ipc.module.listen).toHaveBeenCalledWith("wallpaper-viewer:update", expect.any(Function)));
    act(() => ipc.deliver("wallpaper-viewer:update", { src: 42 }));
    expect(screen.getByTestId("wallpaper-viewer-image").getAttribute("src")).toMatch(/cloud\.png$/);
    act(() => ipc.deliver("wallpaper-viewer:update", { src: "/wallpapers/starry-sky.png", title: "Stars", subtitle: "night" }));
    await waitFor(() => expect(screen.getByTestId("wallpaper-viewer-image").getAttribute("src")).toMatch(/starry-sky\.png$/));
    expect(screen.getByTestId("wallpaper-viewer-title").textContent).toBe("Stars");
  });

  it("speaks English", async () => {
    ipc.storeFor("settings.json").data = { language: "en" };
    openAt("?page=wallpaper-viewer");
    expect((await screen.findByRole("alert")).textContent).toBe("No image was specified.");
    expect(screen.getByRole("button", { name: "Close window" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Fit to window" })).toBeTruthy();
  });
});
