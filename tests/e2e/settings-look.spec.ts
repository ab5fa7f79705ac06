import { expect, test, type BrowserContext, type Locator, type Page } from "@playwright/test";
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { shareWindowPages } from "./sharedBackend";
import { expectOk, invokeIn, rootVariable } from "./windowPages";

// What the user sees of the settings window and the launchpad: colours,
// geometry and texts measured in the rendered pages, in both themes and both
// languages.
const windows = shareWindowPages();

// The settings window is created at 832 x 632 logical pixels; its page is measured at that size.
const SETTINGS_VIEWPORT = { width: 832, height: 632 };

async function openBoth(context: BrowserContext, tab: string): Promise<{ main: Page; settings: Page }> {
  const opened = await windows().openLaunchpadAndSettings(context, tab);
  await opened.settings.setViewportSize(SETTINGS_VIEWPORT);
  return opened;
}

function radio(page: Page, group: string | RegExp, name: string): Locator {
  return page.getByRole("radiogroup", { name: group }).getByRole("radio", { name, exact: true });
}

async function showTab(settings: Page, key: string): Promise<void> {
  await settings.locator(`[data-settings-tab="${key}"]`).click();
  await expect(settings.getByTestId(`settings-tab-${key}`)).toBeVisible();
}

/** Waits for the element's transitions to finish, so that what is read is what stays on screen. */
async function settle(locator: Locator): Promise<void> {
  await locator.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished.catch(() => undefined))));
}

/** A computed colour property as [r, g, b, a] (0-255), whatever syntax the style sheet used. */
async function computedColour(locator: Locator, property: string): Promise<number[]> {
  await settle(locator);
  return locator.evaluate((el, property) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d", { willReadFrequently: true })!;
    context.fillStyle = getComputedStyle(el).getPropertyValue(property);
    context.fillRect(0, 0, 1, 1);
    return [...context.getImageData(0, 0, 1, 1).data];
  }, property);
}

function luminance([r, g, b]: number[]): number {
  return (0.2126 * r! + 0.7152 * g! + 0.0722 * b!) / 255;
}

/** Computed properties once the element's transitions have finished. */
async function computed(locator: Locator, properties: string[]): Promise<Record<string, string>> {
  await settle(locator);
  return locator.evaluate(
    (el, properties) => Object.fromEntries(properties.map((p) => [p, getComputedStyle(el).getPropertyValue(p)])),
    properties,
  );
}

async function setStoredSettings(page: Page, values: Record<string, unknown>): Promise<void> {
  await page.evaluate(async (values) => {
    const store = await window.__PINNACOVE__!.loadStore("settings.json");
    for (const [key, value] of Object.entries(values)) await store.set(key, value);
  }, values);
}

test("the chosen theme rules over the system's colour scheme on both pages", async ({ context }) => {
  test.setTimeout(180_000);
  const { main, settings } = await openBoth(context, "settings");
  const shell = settings.getByTestId("settings");
  const surface = main.getByTestId("launchpad");
  const scrim = main.getByTestId("launchpad-scrim");

  for (const scheme of ["light", "dark"] as const) {
    await main.emulateMedia({ colorScheme: scheme });
    await settings.emulateMedia({ colorScheme: scheme });
    for (const mode of ["dark", "light"] as const) {
      const what = `"${mode}" under a ${scheme} system`;
      await radio(settings, "主题模式", mode === "dark" ? "深色模式" : "浅色模式").click();
      await expect
        .poll(() => main.evaluate(() => document.documentElement.classList.contains("dark")), { message: what })
        .toBe(mode === "dark");
      const dark = (colour: number[]) => luminance(colour) < 0.25;
      const light = (colour: number[]) => luminance(colour) > 0.75;
      const expected = mode === "dark" ? dark : light;
      expect(expected(await computedColour(shell, "background-color")), `settings window, ${what}`).toBe(true);
      expect(expected(await computedColour(surface, "background-color")), `launchpad surface, ${what}`).toBe(true);
      expect(expected(await computedColour(scrim, "background-color")), `launchpad scrim, ${what}`).toBe(true);
      // Text stays readable: it sits at the other end of the scale from the background.
      const title = luminance(await computedColour(settings.getByTestId("settings-title"), "color"));
      expect(mode === "dark" ? title > 0.6 : title < 0.5, `settings title, ${what}`).toBe(true);
    }
  }
  await radio(settings, "主题模式", "跟随系统").click();
  await windows().closeSettings(main);
});

test("the blurred wallpaper reaches every edge of the launchpad without a dark band", async ({ context }) => {
  test.setTimeout(120_000);
  const main = await context.newPage();
  await windows().open(main, "main");
  // A flat orange picture: blurred, it must stay the same orange up to the edges.
  await main.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 160;
    canvas.height = 90;
    const context = canvas.getContext("2d")!;
    context.fillStyle = "rgb(230, 120, 40)";
    context.fillRect(0, 0, canvas.width, canvas.height);
    const store = await window.__PINNACOVE__!.loadStore("settings.json");
    await store.set("launchpadBackgroundImage", canvas.toDataURL("image/png"));
    await store.set("launchpadBackgroundSource", "custom");
    await store.set("launchpadBackgroundOverlay", 0);
    await store.set("launchpadBackgroundBlur", 100);
  });
  for (const mode of ["light", "dark"] as const) {
    await setStoredSettings(main, { themeMode: mode });
    await main.reload();
    await expect(main.getByTestId("launchpad")).toBeVisible();
    await expect.poll(() => rootVariable(main, "--launchpad-background-blur")).toBe("40px");
    await expect(main.locator("html")).toHaveAttribute("data-launchpad-background", "custom");

    const shot = (await main.screenshot()).toString("base64");
    const samples = await main.evaluate(async (png) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext("2d", { willReadFrequently: true })!;
      context.drawImage(image, 0, 0);
      const w = canvas.width;
      const h = canvas.height;
      const points: Array<[string, number, number]> = [
        ["left edge", 0, h >> 1],
        ["right edge", w - 1, h >> 1],
        ["top edge", w >> 1, 0],
        ["bottom edge", w >> 1, h - 1],
        ["top-left corner", 0, 0],
        ["bottom-right corner", w - 1, h - 1],
        ["5 px in from the left", 5, h >> 2],
      ];
      return points.map(([name, x, y]) => ({ name, rgb: [...context.getImageData(x, y, 1, 1).data].slice(0, 3) }));
    }, shot);
    for (const { name, rgb } of samples) {
      const off = Math.max(...rgb.map((c, i) => Math.abs(c - [230, 120, 40][i]!)));
      expect(off, `${mode}: ${name} is ${rgb.join(", ")}`).toBeLessThanOrEqual(8);
    }

    // The bleed layer reaches three radii (120 px) past every edge.
    const surface = (await main.getByTestId("launchpad").boundingBox())!;
    const bleed = (await main.getByTestId("launchpad-wallpaper-bleed").boundingBox())!;
    expect(surface.x - bleed.x).toBeGreaterThanOrEqual(119);
    expect(surface.y - bleed.y).toBeGreaterThanOrEqual(119);
    expect(bleed.x + bleed.width - (surface.x + surface.width)).toBeGreaterThanOrEqual(119);
    expect(bleed.y + bleed.height - (surface.y + surface.height)).toBeGreaterThanOrEqual(119);
  }
  await setStoredSettings(main, {
    themeMode: "system",
    launchpadBackgroundImage: "/wallpapers/cloud.png",
    launchpadBackgroundSource: "builtin:sunny-clouds",
    launchpadBackgroundOverlay: 11,
    launchpadBackgroundBlur: 21,
  });
});

test("help texts show their quoted parts as inline code in both languages", async ({ context }) => {
  test.setTimeout(120_000);
  const { main, settings } = await openBoth(context, "settings");
  const help = settings.getByTestId("shortcut-editor").locator("p").last();
  const codes = (locator: Locator) => locator.locator("code").allTextContents();
  const monospace = async (locator: Locator) =>
    (await computed(locator.locator("code").first(), ["font-family"]))["font-family"]!.includes("monospace");

  await expect(help).toHaveText("支持手动输入 Ctrl+Space、Ctrl+Alt+K、Alt+Shift+P。录制模式只识别 Ctrl / Alt / Shift。");
  expect(await codes(help)).toEqual(["Ctrl+Space", "Ctrl+Alt+K", "Alt+Shift+P", "Ctrl / Alt / Shift"]);
  expect(await monospace(help)).toBe(true);

  await radio(settings, "界面语言", "English").click();
  await expect(help).toHaveText(
    "Manual input supports Ctrl+Space, Ctrl+Alt+K, and Alt+Shift+P. Recording mode only recognizes Ctrl / Alt / Shift.",
  );
  expect(await codes(help)).toEqual(["Ctrl+Space", "Ctrl+Alt+K", "Alt+Shift+P", "Ctrl / Alt / Shift"]);

  await showTab(settings, "about");
  const note = settings.getByText("The updater is currently designed to read");
  await expect(note).not.toContainText("`");
  expect(await codes(note)).toEqual(["latest.json"]);
  expect(await monospace(note)).toBe(true);

  await showTab(settings, "settings");
  await radio(settings, "Language", "Simplified Chinese").click();
  await expect(help).toContainText("支持手动输入");
  await windows().closeSettings(main);
});

test("the background framing dialog crops to the launchpad window's shape", async ({ context }) => {
  test.setTimeout(120_000);
  const { main, settings } = await openBoth(context, "settings");
  const mainSize = expectOk(await invokeIn(main, "plugin:window|inner_size")) as { width: number; height: number };
  const ownSize = expectOk(await invokeIn(settings, "plugin:window|inner_size")) as { width: number; height: number };
  // The settings page may read the launchpad's size, and nothing else of it.
  expect(expectOk(await invokeIn(settings, "plugin:window|inner_size", { label: "main" }))).toEqual(mainSize);
  expect(await invokeIn(settings, "plugin:window|outer_size", { label: "main" })).toEqual({
    ok: false,
    error: "Failed to run `outer_size` on window `main`: window `settings` may only change itself",
  });
  const launchpadRatio = mainSize.width / mainSize.height;
  const ownRatio = ownSize.width / ownSize.height;
  expect(Math.abs(launchpadRatio - ownRatio), "the two windows have different shapes").toBeGreaterThan(0.1);

  const picture = readFileSync(join(resolve(__dirname, "..", ".."), "frontend", "public", "wallpapers", "cloud.png"));
  await settings.locator('input[type="file"]').setInputFiles({ name: "cloud.png", mimeType: "image/png", buffer: picture });
  const dialog = settings.getByRole("dialog", { name: "调整背景取景" });
  await expect(dialog).toBeVisible();
  await expect(dialog).toContainText("源图 640×360");
  const frame = dialog.locator(".reactEasyCrop_CropArea");
  await expect(frame).toBeVisible();
  const box = (await frame.boundingBox())!;
  expect(box.width / box.height).toBeCloseTo(launchpadRatio, 1);
  await dialog.getByRole("button", { name: "关闭" }).click();
  await expect(dialog).toBeHidden();
  await windows().closeSettings(main);
});

test("controls of one kind look alike: filters, text fields, check boxes, sliders and the identity block", async ({
  context,
}) => {
  test.setTimeout(180_000);
  const main = await context.newPage();
  await windows().open(main, "main");
  for (const [displayName, targetPath] of [
    ["记事本", "C:\\windows\\notepad.exe"],
    ["注册表编辑器", "C:\\windows\\regedit.exe"],
  ] as const) {
    expectOk(await invokeIn(main, "create_icon_entry", { input: { displayName, targetPath } }));
  }
  const { settings } = await openBoth(context, "settings");
  const accent = [8, 126, 176];

  // Sliders: all four start and end on the same lines.
  const sliders = await Promise.all(
    ["图标圆角", "图标不透明度", "蒙版浓度", "背景模糊"].map(async (name) => {
      const box = (await settings.getByRole("slider", { name, exact: true }).boundingBox())!;
      return { name, left: Math.round(box.x), right: Math.round(box.x + box.width) };
    }),
  );
  for (const slider of sliders) {
    expect(slider, `${slider.name} lines up with ${sliders[0]!.name}`).toMatchObject({ left: sliders[0]!.left, right: sliders[0]!.right });
  }

  // Focused text fields show the accent, never the browser's outline.
  const shortcutField = settings.getByRole("textbox", { name: "启动台快捷键" });
  await shortcutField.click();
  const fieldLook = ["outline-style", "border-top-color", "box-shadow", "border-radius", "height"];
  const focusedShortcut = await computed(shortcutField, fieldLook);
  expect(focusedShortcut["outline-style"]).toBe("none");
  expect(await computedColour(shortcutField, "border-top-color")).toEqual([...accent, 255]);

  await showTab(settings, "iconManager");
  const search = settings.getByRole("textbox", { name: "搜索图标名称或路径" });
  await search.click();
  expect(await computed(search, fieldLook)).toEqual(focusedShortcut);

  // The visibility filter is a segmented control like the view switch beside it.
  const filters = settings.getByRole("radiogroup", { name: "显示状态" });
  await filters.getByRole("radio", { name: "未隐藏", exact: true }).click();
  const selectedFilter = filters.getByRole("radio", { checked: true });
  await expect(selectedFilter).toHaveAccessibleName("未隐藏");
  const segmentLook = ["background-color", "box-shadow", "border-radius", "outline-style", "font-weight"];
  const viewSelected = settings.getByRole("radiogroup", { name: "视图" }).getByRole("radio", { checked: true });
  expect(await computed(selectedFilter, segmentLook)).toEqual(await computed(viewSelected, segmentLook));
  const unselected = await computed(filters.getByRole("radio", { name: "全部", exact: true }), segmentLook);
  expect(unselected["background-color"]).not.toBe((await computed(selectedFilter, segmentLook))["background-color"]);
  await filters.getByRole("radio", { name: "全部", exact: true }).click();

  // Check boxes: drawn by the page, all alike, filled with the accent when checked.
  await expect(settings.locator("li", { hasText: "记事本" })).toBeVisible();
  const selectAll = settings.getByRole("checkbox", { name: "全选" });
  const rowBox = settings.locator("li", { hasText: "记事本" }).getByRole("checkbox");
  const boxLook = ["appearance", "width", "height", "border-radius", "border-top-color", "background-color"];
  expect((await computed(selectAll, boxLook)).appearance).toBe("none");
  expect(await computed(rowBox, boxLook)).toEqual(await computed(selectAll, boxLook));
  await rowBox.check();
  await expect(selectAll).toHaveJSProperty("indeterminate", true);
  expect(await computedColour(rowBox, "background-color")).toEqual([...accent, 255]);
  expect(await computedColour(selectAll, "background-color")).toEqual([...accent, 255]);
  await selectAll.click();
  await expect(selectAll).toBeChecked();
  expect(await computed(rowBox, boxLook)).toEqual(await computed(selectAll, boxLook));
  await selectAll.click();

  // The about page's identity block: translated labels, each value right beside its label.
  await showTab(settings, "about");
  for (const [language, identifierLabel] of [
    ["zh", "标识符"],
    ["en", "Identifier"],
  ] as const) {
    if (language === "en") {
      await showTab(settings, "settings");
      await radio(settings, "界面语言", "English").click();
      await showTab(settings, "about");
    }
    const identity = settings.getByTestId("about-identity");
    await expect(identity.locator("dt")).toHaveText([identifierLabel, "Pinnacove Framework"]);
    for (const [label, value] of [
      [identity.locator("dt").nth(0), settings.getByTestId("about-identifier")],
      [identity.locator("dt").nth(1), settings.getByTestId("about-framework-version")],
    ] as const) {
      const l = (await label.boundingBox())!;
      const v = (await value.boundingBox())!;
      expect(Math.abs(l.y - v.y), `${language}: value on its label's line`).toBeLessThan(4);
      expect(v.x - (l.x + l.width), `${language}: gap after ${await label.textContent()}`).toBeLessThanOrEqual(120);
    }
    const values = [settings.getByTestId("about-identifier"), settings.getByTestId("about-framework-version")];
    expect(Math.round((await values[0]!.boundingBox())!.x)).toBe(Math.round((await values[1]!.boundingBox())!.x));
  }
  await showTab(settings, "settings");
  await radio(settings, "Language", "Simplified Chinese").click();
  await windows().closeSettings(main);
});

test("every settings tab fits its window in both themes and both languages", async ({ context }, testInfo) => {
  test.setTimeout(300_000);
  const { main, settings } = await openBoth(context, "settings");
  const tabs = ["settings", "search", "iconManager", "ai", "update", "about"];
  for (const [language, languageRadio, themeGroup, dark, light] of [
    ["zh", "简体中文", "主题模式", "深色模式", "浅色模式"],
    ["en", "English", "Theme", "Dark", "Light"],
  ] as const) {
    await showTab(settings, "settings");
    await radio(settings, /^(界面语言|Language)$/, languageRadio).click();
    for (const [mode, modeRadio] of [
      ["light", light],
      ["dark", dark],
    ] as const) {
      await showTab(settings, "settings");
      await radio(settings, themeGroup, modeRadio).click();
      for (const tab of tabs) {
        await showTab(settings, tab);
        // Nothing sticks out sideways: no horizontal scrolling anywhere in the window
        // (clipped boxes, such as truncated paths, are meant to clip).
        const overflow = await settings.evaluate(() =>
          Array.from(document.querySelectorAll<HTMLElement>("html, body, [data-testid=settings], [data-testid=settings] *"))
            .filter((el) => {
              const style = getComputedStyle(el);
              const scrolls = el === document.documentElement || ["auto", "scroll"].includes(style.overflowX);
              return scrolls && el.scrollWidth > el.clientWidth + 1;
            })
            .map((el) => `${el.tagName}.${el.className}`),
        );
        expect(overflow, `${language} ${mode} ${tab}`).toEqual([]);
        // The tab scrolls inside the window: for the picture, the window is made tall enough to show all of it.
        const height = await settings.evaluate(() => {
          const content = document.querySelector("[data-testid=settings] main")!;
          return content.scrollHeight + content.getBoundingClientRect().top;
        });
        await settings.setViewportSize({ width: SETTINGS_VIEWPORT.width, height: Math.max(SETTINGS_VIEWPORT.height, Math.ceil(height)) });
        const png = await settings.screenshot({ path: testInfo.outputPath(`${language}-${mode}-${tab}.png`) });
        await testInfo.attach(`${language}-${mode}-${tab}`, { body: png, contentType: "image/png" });
        await settings.setViewportSize(SETTINGS_VIEWPORT);
      }
    }
  }
  await showTab(settings, "settings");
  await radio(settings, "Theme", "System").click();
  await radio(settings, "Language", "Simplified Chinese").click();
  await windows().closeSettings(main);
});
