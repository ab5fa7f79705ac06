import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);
// The settings page's content is beside the point here; one that throws while
// rendering stands in for any failing page.
const settingsMode = { throwOnRender: false };
vi.mock("../settings/Settings", () => ({
  default: () => {
    if (settingsMode.throwOnRender) throw new Error("broken tab");
    return <div data-testid="settings" />;
  },
}));

const { AppRoot, pageFromSearch } = await import("./AppRoot");

beforeEach(() => {
  ipc.handlers.set("get_layout_payload", () => null);
  settingsMode.throwOnRender = false;
});
afterEach(cleanup);

describe("AppRoot", () => {
  it.each([
    ["", "launchpad"],
    ["?page=", "launchpad"],
    ["?page=settings&tab=about", "settings"],
    ["?page=wallpaper-viewer", "wallpaper-viewer"],
    ["?page=Settings", "launchpad"],
    ["?x=1&page=unknown", "launchpad"],
  ])("%j shows the %s page", async (search, testId) => {
    expect(pageFromSearch(search)).toBe(testId);
    render(<AppRoot search={search} />);
    expect(await screen.findByTestId(testId)).toBeTruthy();
  });

  it("renders in the stored language and follows language events", async () => {
    ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "en" };
    settingsMode.throwOnRender = true;
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(<AppRoot search="?page=settings" />);
    expect(await screen.findByText("The interface could not be displayed")).toBeTruthy();
    expect(document.documentElement.lang).toBe("en");
    ipc.deliver("pinnacove://language-changed", { language: "fr" });
    ipc.deliver("pinnacove://language-changed", { language: "zh" });
    expect(await screen.findByText("界面暂时无法显示")).toBeTruthy();
    expect(document.documentElement.lang).toBe("zh-CN");
    ipc.storeFor("settings.json").data.language = "zh";
  });

  it("replaces a page that throws with the reload panel and logs the failure", async () => {
    settingsMode.throwOnRender = true;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<AppRoot search="?page=settings" />);
    const panel = await screen.findByRole("alert");
    expect(panel.textContent).toContain("重新加载 Pinnacove 后通常可以恢复，当前数据不会被修改。");
    expect(screen.getByRole("button", { name: "重新加载" })).toBeTruthy();
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith("Pinnacove render failed:", expect.any(Error), expect.any(String)),
    );
  });
});
