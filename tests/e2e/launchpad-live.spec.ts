import { expect, test, type BrowserContext, type Locator, type Page } from "@playwright/test";

import { resetDataFolder } from "./backend";
import { expectOk, invokeIn, readSettingsFile, rootVariable, WindowPages } from "./windowPages";

// Settings changed in the settings window show on the launchpad's page
// without reloading it.
let pages: WindowPages | undefined;

test.beforeAll(async () => {
  test.setTimeout(90_000);
  resetDataFolder();
  pages = await WindowPages.start();
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await pages?.stop();
  pages = undefined;
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && pages !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: pages.backend.log(), contentType: "text/plain" });
    await testInfo.attach("window list", { body: JSON.stringify(pages.windows(), null, 2), contentType: "application/json" });
  }
});

function windows(): WindowPages {
  if (pages === undefined) throw new Error("back end not running");
  return pages;
}

function radio(page: Page, group: string, name: string): Locator {
  return page.getByRole("radiogroup", { name: group }).getByRole("radio", { name, exact: true });
}

async function slideTo(page: Page, name: string, key: "Home" | "End"): Promise<void> {
  const slider = page.getByRole("slider", { name, exact: true });
  await slider.focus();
  await slider.press(key);
}

/** The launchpad reads the settings that are not pushed to it when its window gains focus. */
async function refocusLaunchpad(settings: Page): Promise<void> {
  expectOk(await invokeIn(settings, "activate_main_window"));
}

async function reopenLaunchpad(context: BrowserContext, settings: Page): Promise<Page> {
  await refocusLaunchpad(settings);
  const page = await context.newPage();
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
  return page;
}

test("switching the language in the settings window relabels the launchpad", async ({ context }) => {
  test.setTimeout(120_000);
  const { main, settings } = await windows().openLaunchpadAndSettings(context, "settings");
  await expect(main.getByTestId("launchpad-title")).toHaveText("启动台");

  await radio(settings, "界面语言", "English").click();
  await expect(main.getByTestId("launchpad-title")).toHaveText("Launchpad");
  await expect(main.getByTestId("launchpad-search")).toHaveAttribute("placeholder", "Search apps, shortcuts, files, and folders...");
  await expect(main.locator("html")).toHaveAttribute("lang", "en");

  await radio(settings, "Language", "Simplified Chinese").click();
  await expect(main.getByTestId("launchpad-title")).toHaveText("启动台");
  await expect(main.locator("html")).toHaveAttribute("lang", "zh-CN");
  await expect.poll(() => readSettingsFile().language, { timeout: 10_000 }).toBe("zh");
  await windows().closeSettings(main);
});

test("each general-tab control shows on the launchpad page", async ({ context }) => {
  test.setTimeout(180_000);
  const { main, settings } = await windows().openLaunchpadAndSettings(context, "settings");
  const launchpad = main.getByTestId("launchpad");
  const html = main.locator("html");

  // Theme: pushed to the launchpad as an appearance notice.
  await radio(settings, "主题模式", "深色模式").click();
  await expect(html).toHaveClass(/\bdark\b/);
  await radio(settings, "主题模式", "浅色模式").click();
  await expect(html).not.toHaveClass(/\bdark\b/);

  // Accent colour and the foreground drawn on it.
  await settings.getByRole("button", { name: "使用主题色 #be123c" }).click();
  await expect.poll(() => rootVariable(main, "--appearance-accent")).toBe("#be123c");
  await expect.poll(() => rootVariable(main, "--primary")).toBe("#be123c");
  await radio(settings, "选中态前景色", "黑色").click();
  await expect.poll(() => rootVariable(main, "--primary-foreground")).toBe("#111827");

  // Wallpaper tuning: overlay and blur are written together after the last change.
  await slideTo(settings, "蒙版浓度", "End");
  await expect.poll(() => rootVariable(main, "--launchpad-background-overlay")).toBe("0.9");
  await slideTo(settings, "背景模糊", "Home");
  await expect.poll(() => rootVariable(main, "--launchpad-background-blur")).toBe("0px");
  await radio(settings, "图标标题颜色", "黑色").click();
  await expect.poll(() => rootVariable(main, "--launchpad-label-color")).toBe("#111827");

  // Icon picture: corner radius and opacity travel in the notice itself.
  await slideTo(settings, "图标圆角", "End");
  await expect.poll(() => rootVariable(main, "--launchpad-icon-corner-radius")).toBe("50%");
  await slideTo(settings, "图标不透明度", "Home");
  await expect.poll(() => rootVariable(main, "--launchpad-icon-opacity")).toBe("0.3");

  // Icon size, title lines, the Dock and the focus target are read again when
  // the launchpad gains focus.
  await radio(settings, "图标大小", "大图标").click();
  await radio(settings, "标题行数", "一行标题").click();
  await settings.getByRole("switch", { name: "显示 Dock 栏" }).click();
  await radio(settings, "打开启动台时默认焦点", "搜索栏").click();
  await expect
    .poll(() => {
      const s = readSettingsFile();
      return [s.iconSize, s.titleLineCount, s.dockEnabled, s.launchpadOpenFocusTarget];
    })
    .toEqual(["large", "one", false, "search"]);
  await refocusLaunchpad(settings);
  await expect(launchpad).toHaveAttribute("data-icon-size", "large");
  await expect(launchpad).toHaveAttribute("data-title-lines", "one");
  await expect(launchpad).toHaveAttribute("data-dock-enabled", "false");
  await expect(launchpad).toHaveAttribute("data-focus-target", "search");

  // Removing the wallpaper takes the wallpaper variables off the launchpad.
  await expect(html).toHaveAttribute("data-launchpad-background", "custom");
  await settings.getByRole("button", { name: "移除背景" }).click();
  await expect(html).not.toHaveAttribute("data-launchpad-background", "custom");
  await expect.poll(() => rootVariable(main, "--launchpad-background-image")).toBe("");

  // Turning persistence off drops the launchpad window; the next activation
  // builds it without persistence, and turning it on again is announced live.
  await expect(launchpad).toHaveAttribute("data-window-persistent", "true");
  await settings.getByRole("switch", { name: "窗口常驻" }).click();
  await expect.poll(() => windows().listed("main"), { timeout: 30_000 }).toBeUndefined();
  const unpinned = await reopenLaunchpad(context, settings);
  await expect(unpinned.getByTestId("launchpad")).toHaveAttribute("data-window-persistent", "false");
  await settings.getByRole("switch", { name: "窗口常驻" }).click();
  await expect(unpinned.getByTestId("launchpad")).toHaveAttribute("data-window-persistent", "true");

  // A new window size closes the launchpad; its next activation rebuilds it at that size.
  await radio(settings, "窗口大小", "大窗口").click();
  await expect.poll(() => windows().listed("main"), { timeout: 30_000 }).toBeUndefined();
  const rebuilt = await reopenLaunchpad(context, settings);
  await expect(rebuilt.getByTestId("launchpad")).toHaveAttribute("data-window-mode", "large");
  // The rebuilt page starts from the stored appearance.
  await expect.poll(() => rootVariable(rebuilt, "--appearance-accent")).toBe("#be123c");
  await expect.poll(() => rootVariable(rebuilt, "--launchpad-icon-corner-radius")).toBe("50%");
  await windows().closeSettings(rebuilt);
});
