import { expect, test, type Page } from "@playwright/test";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { Backend, dataFolderPath, resetDataFolder } from "./backend";

// A settings file as an older version left it: schema 7, a focus target that
// version 8 resets, an out-of-range radius, a retired window style and keys
// this version no longer knows.
const VERSION_7_SETTINGS = {
  settingsVersion: 7,
  language: "zh",
  launchpadOpenFocusTarget: "search",
  iconCornerRadius: 60,
  windowStyle: "nativeAcrylic",
  iconSize: "small",
  legacyGlassEffect: true,
  searchPanelWidth: 420,
};

let backend: Backend | undefined;

test.beforeAll(async () => {
  test.setTimeout(90_000);
  const dir = resetDataFolder();
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "settings.json"), JSON.stringify(VERSION_7_SETTINGS));
  backend = await Backend.start();
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await backend?.stop();
  backend = undefined;
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
  }
});

function pageUrl(query: string): string {
  if (backend === undefined) throw new Error("back end not running");
  return backend.address.url + query;
}

function readSettingsFile(): Record<string, unknown> {
  return JSON.parse(readFileSync(join(dataFolderPath(), "settings.json"), "utf8")) as Record<string, unknown>;
}

async function openSettings(page: Page, tab: string): Promise<void> {
  await page.goto(pageUrl(`?page=settings&tab=${tab}`));
  await expect(page.getByTestId("settings")).toBeVisible();
}

test("a version 7 settings file is migrated to version 15 and loses its unknown keys", async ({ page }) => {
  await page.goto(pageUrl(""));
  await expect(page.getByTestId("launchpad")).toBeVisible();
  // The store plug-in writes the file shortly after the change.
  await expect.poll(() => readSettingsFile().settingsVersion, { timeout: 10_000 }).toBe(15);
  const settings = readSettingsFile();
  expect(settings.launchpadOpenFocusTarget).toBe("launchpad");
  expect(settings.iconCornerRadius).toBe(25);
  expect(settings.windowStyle).toBe("default");
  expect(settings.iconSize).toBe("small");
  expect(settings).not.toHaveProperty("legacyGlassEffect");
  expect(settings).not.toHaveProperty("searchPanelWidth");
});

test("each page value shows its page", async ({ page }) => {
  for (const [query, testId] of [
    ["", "launchpad"],
    ["?page=", "launchpad"],
    ["?page=bogus", "launchpad"],
    ["?page=settings", "settings"],
    ["?page=wallpaper-viewer", "wallpaper-viewer"],
  ] as const) {
    await page.goto(pageUrl(query));
    await expect(page.getByTestId(testId), `query ${JSON.stringify(query)}`).toBeVisible();
  }
});

test("a settings page whose code cannot load shows the reload panel", async ({ page }) => {
  const errors: string[] = [];
  page.on("console", (msg) => {
    if (msg.type() === "error") errors.push(msg.text());
  });
  await page.route(/\/assets\/Settings-[^/]+\.js$/, (route) => route.abort());
  await page.goto(pageUrl("?page=settings"));
  const panel = page.getByRole("alert");
  await expect(panel).toContainText("界面暂时无法显示");
  await expect(panel).toContainText("重新加载 Pinnacove 后通常可以恢复，当前数据不会被修改。");
  expect(errors.some((text) => text.startsWith("Pinnacove render failed:"))).toBe(true);

  // Reload brings the page back once its code can be fetched again.
  await page.unroute(/\/assets\/Settings-[^/]+\.js$/);
  await panel.getByRole("button", { name: "重新加载" }).click();
  await expect(page.getByTestId("settings")).toBeVisible();
});

test("the about tab shows the running program's identity", async ({ page }) => {
  await openSettings(page, "about");
  await expect(page.getByTestId("about-name")).toHaveText("Pinnacove");
  await expect(page.getByTestId("about-version")).toHaveText("v1.0.9");
  await expect(page.getByTestId("about-identifier")).toHaveText("com.zorvik.pinnacove");
  await expect(page.getByTestId("about-framework-version")).not.toHaveText("2");
});

test("switching the language relabels the window and is stored", async ({ page }) => {
  await openSettings(page, "settings");
  await expect(page.getByTestId("settings-title")).toHaveText("设置");
  await page.getByRole("radio", { name: "English" }).click();
  await expect(page.getByTestId("settings-title")).toHaveText("Settings");
  await expect.poll(() => readSettingsFile().language, { timeout: 10_000 }).toBe("en");
  await expect(page.locator("html")).toHaveAttribute("lang", "en");

  // A fresh page starts in the stored language; switch back for the tests after this one.
  await page.reload();
  await expect(page.getByTestId("settings-title")).toHaveText("Settings");
  await page.getByRole("radio", { name: "Simplified Chinese" }).click();
  await expect.poll(() => readSettingsFile().language, { timeout: 10_000 }).toBe("zh");
});

test("general tab changes are written to the settings file", async ({ page }) => {
  await openSettings(page, "settings");
  await page.getByRole("radio", { name: "大图标" }).click();
  await page.getByRole("radio", { name: "深色模式" }).click();
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
  await page.getByRole("radio", { name: "搜索栏" }).click();
  await expect
    .poll(() => {
      const s = readSettingsFile();
      return [s.iconSize, s.themeMode, s.launchpadOpenFocusTarget];
    })
    .toEqual(["large", "dark", "search"]);
});

test("the icon library tab resets both stored layouts", async ({ page }) => {
  await openSettings(page, "iconManager");
  const write = (key: string) =>
    page.evaluate((key) => window.__PINNACOVE__!.invoke("set_layout_payload", { key, payload: '{"version":9,"items":["x"]}' }), key);
  await write("pinnacove.launchpad.layout.v1");
  await write("pinnacove.launchpad.layout.scroll.v1");
  page.once("dialog", (dialog) => void dialog.accept());
  await page.getByRole("button", { name: "重置布局" }).click();
  await expect(page.getByRole("status").filter({ hasText: "图标布局已重置。" })).toBeVisible();
  const read = (key: string) => page.evaluate((key) => window.__PINNACOVE__!.invoke("get_layout_payload", { key }), key);
  const empty = '{"version":9,"items":[],"slots":[],"dockKeys":[]}';
  expect(await read("pinnacove.launchpad.layout.v1")).toBe(empty);
  expect(await read("pinnacove.launchpad.layout.scroll.v1")).toBe(empty);
});

test("the built-in wallpapers are served and decode", async ({ page }) => {
  await page.goto(pageUrl(""));
  const sizes = await page.evaluate(async () => {
    const names = ["cloud.png", "starry-sky.png", "Cartoon-Apple.jpg", "Two-dimensional.jpg", "Grassland-trees.jpg", "Ocean-Highway.jpg"];
    return Promise.all(
      names.map(async (name) => {
        const image = new Image();
        image.src = new URL(`wallpapers/${name}`, document.baseURI).href;
        await image.decode();
        return `${name} ${image.naturalWidth}x${image.naturalHeight}`;
      }),
    );
  });
  expect(sizes).toEqual([
    "cloud.png 640x360",
    "starry-sky.png 640x360",
    "Cartoon-Apple.jpg 640x360",
    "Two-dimensional.jpg 640x360",
    "Grassland-trees.jpg 640x360",
    "Ocean-Highway.jpg 640x360",
  ]);
  // The default wallpaper is applied to the page root.
  await expect(page.locator("html")).toHaveAttribute("data-launchpad-background", "custom");
});
