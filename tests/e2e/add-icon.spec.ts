import { expect, test, type Locator, type Page } from "@playwright/test";
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { SHOTS_FOLDER, shareBackendWithTargets } from "./targetFolderBackend";
import { expectOk, invokeIn } from "./windowPages";
import { expectHoverLiftAndPress, expectImportGlow, expectNoLiftWithReducedMotion } from "./tileMotion";

// The icon entry dialog and the launchpad's import flow against the real exe.
// The tests emit "pinnacove://native-file-drag" themselves, in the payload form
// of the native drop target, as its stand-in. One back end; the tests build on
// each other's library in order.
const NATIVE_FILE_DRAG = "pinnacove://native-file-drag";
const names = ["Notes.txt", "Beta.txt", "Gamma.txt"];
const { windows, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-add-icon", names);
const shots = process.env.PINNACOVE_E2E_SHOTS ?? SHOTS_FOLDER;

interface IconRecord {
  id: string;
  name: string;
  path: string;
  target_path?: string | null;
}

const target = (name: string) => `${targetsWindows()}\\${name}`;
const dialog = (page: Page) => page.getByTestId("add-icon-dialog");
const toast = (page: Page, key: string) => page.locator(`[data-toast-key="${key}"]`);
const tile = (page: Page, name: string) => page.locator(`[data-icon][aria-label="${name}"]`);

async function openLaunchpad(page: Page): Promise<void> {
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

async function icons(page: Page): Promise<IconRecord[]> {
  return expectOk(await invokeIn(page, "get_icons", { iconSize: 48 })) as IconRecord[];
}

function nativeDrag(page: Page, eventType: "enter" | "drop" | "leave", paths: string[] = []): Promise<void> {
  return page.evaluate(
    ([event, eventType, paths]) =>
      window.__PINNACOVE__!.emit(event, { eventType, items: paths.map((path) => ({ path })), paths }),
    [NATIVE_FILE_DRAG, eventType, paths] as const,
  );
}

async function backgroundMenu(page: Page): Promise<void> {
  await page.mouse.click(30, 400, { button: "right" });
  await expect(page.locator('[data-background-menu="true"]')).toBeVisible();
}

async function shot(target: Page | Locator, name: string): Promise<void> {
  mkdirSync(shots, { recursive: true });
  await target.screenshot({ path: join(shots, `${name}.png`) });
}

test("a one-file drop opens the entry dialog with its name, saves it and highlights the new tile", async ({ page }) => {
  await openLaunchpad(page);
  await expect(page.getByTestId("launchpad-empty")).toBeVisible();
  await nativeDrag(page, "drop", [target("Notes.txt")]);
  await expect(dialog(page).getByRole("heading", { name: "添加图标" })).toBeVisible();
  await expect(dialog(page).getByLabel("显示名称")).toHaveValue("Notes");
  await expect(dialog(page).getByLabel("选择目标")).toHaveValue(target("Notes.txt"));
  await expect(page.getByTestId("drop-import-overlay")).toHaveCount(0);
  await expect(dialog(page).getByText(/已识别目标并生成图标预览。|未能识别该路径或提取图标，仍可尝试添加。/)).toBeVisible();
  await shot(dialog(page), "dialog-app-zh-light");

  await dialog(page).getByTestId("add-icon-submit").click();
  await expect(toast(page, "add-icon-dialog-submit")).toContainText("“Notes”已添加到图标库。");
  await expect(dialog(page)).toHaveCount(0);
  await expectImportGlow(tile(page, "Notes"));
  await shot(page, "import-glow");
});

test("a paged tile lifts on hover and sinks when pressed, and stands still with reduced motion", async ({ page }) => {
  await openLaunchpad(page);
  await expect(tile(page, "Notes")).toBeVisible();
  await expectHoverLiftAndPress(page, tile(page, "Notes"), { x: 30, y: 400 });
  await expectNoLiftWithReducedMotion(page, tile(page, "Notes"), { x: 30, y: 400 });
});

test("the same drop delivered twice is handled once", async ({ page }) => {
  await openLaunchpad(page);
  await expect(tile(page, "Notes")).toBeVisible();
  const paths = [target("Beta.txt"), target("Gamma.txt"), target("Missing.txt")];
  // Both deliveries inside one second, with a choice made in between that a
  // second handling would reset.
  await page.evaluate(
    async ([event, paths]) => {
      const ipc = window.__PINNACOVE__!;
      const payload = { eventType: "drop", items: paths.map((path) => ({ path })), paths };
      await ipc.emit(event, payload);
      for (let i = 0; i < 200 && document.querySelectorAll("[data-drop-key]").length < 3; i++) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      document.querySelector<HTMLButtonElement>('[aria-label="取消选择 Gamma"]')!.click();
      await ipc.emit(event, payload);
    },
    [NATIVE_FILE_DRAG, paths] as const,
  );
  // Events arrive in order: once the drag that follows shows, the repeated drop was seen.
  await nativeDrag(page, "enter", paths);
  await expect(page.getByText("拖到这里准备导入")).toBeVisible();
  await shot(page, "drop-overlay-drag");
  await nativeDrag(page, "leave");
  const form = page.getByTestId("drop-import-form");
  await expect(form).toBeVisible();
  await expect(form.locator("[data-drop-key]")).toHaveCount(3);
  await expect(form.getByRole("button", { name: "选择 Gamma" })).toHaveAttribute("aria-pressed", "false");
  await expect(form.getByRole("button", { name: "确认导入（2）" })).toBeEnabled();
  await shot(page, "drop-overlay-form");
});

test("three dropped paths with one missing import two and keep the missing one listed", async ({ page }) => {
  await openLaunchpad(page);
  const paths = [target("Beta.txt"), target("Gamma.txt"), target("Missing.txt")];
  await nativeDrag(page, "drop", paths);
  const form = page.getByTestId("drop-import-form");
  await expect(form.locator("[data-drop-key]")).toHaveCount(3);
  await form.getByRole("button", { name: "确认导入（3）" }).click();
  await expect(toast(page, "launchpad-import-drop")).toContainText("导入完成：新增 2 项，重复 0 项，无效 1 项。");
  await expect(toast(page, "launchpad-import-drop-error")).toContainText("部分项目未能导入，未完成的项目已保留，请检查后重试。");
  await expect(form.locator("[data-drop-key]")).toHaveCount(1);
  await expect(form.locator(`[data-drop-key="${target("Missing.txt").replace(/\\/g, "\\\\")}"]`)).toBeVisible();
  await expect(tile(page, "Beta")).toHaveClass(/launchpad-import-highlight-edge/);
  await expect(tile(page, "Gamma")).toBeVisible();
  await form.getByRole("button", { name: "取消", exact: true }).click();
  await expect(form).toHaveCount(0);
  expect((await icons(page)).map((icon) => icon.name).sort()).toEqual(["Beta", "Gamma", "Notes"]);
});

test("a website typed without a scheme is saved with https in front", async ({ page }) => {
  await openLaunchpad(page);
  await backgroundMenu(page);
  await page.getByRole("menuitem", { name: "添加快捷入口" }).click();
  await dialog(page).getByRole("tab", { name: "网页" }).click();
  const address = dialog(page).getByLabel("网页地址");
  await expect(address).toBeFocused();
  await address.fill("docs.example.com/start");
  await dialog(page).getByLabel("显示名称").fill("Example Docs");
  await expect(dialog(page).getByLabel("网页地址")).toHaveValue("https://docs.example.com/start");
  await dialog(page).getByTestId("add-icon-submit").click();
  await expect(toast(page, "add-icon-dialog-submit")).toContainText("“Example Docs”已添加到图标库。");
  const site = (await icons(page)).find((icon) => icon.name === "Example Docs");
  expect(site?.target_path ?? site?.path).toBe("https://docs.example.com/start");
});

test("an edit from the icon menu renames the icon and drops its custom name", async ({ page }) => {
  await openLaunchpad(page);
  const notes = (await icons(page)).find((icon) => icon.name === "Notes")!;
  await page.evaluate(async (path) => {
    const store = await window.__PINNACOVE__!.loadStore("customNames.json");
    await store.set("customNames", { [path]: "My Notes" });
    await store.save();
  }, notes.path);
  await page.reload();
  await expect(tile(page, "My Notes")).toBeVisible();
  await tile(page, "My Notes").click({ button: "right" });
  await page.getByRole("menuitem", { name: "编辑图标信息" }).click();
  await expect(dialog(page).getByRole("heading", { name: "编辑图标信息" })).toBeVisible();
  await expect(dialog(page).getByLabel("显示名称")).toHaveValue("My Notes");
  await dialog(page).getByLabel("显示名称").fill("Renamed Notes");
  await dialog(page).getByRole("button", { name: "保存修改" }).click();
  await expect(toast(page, "edit-icon-dialog-submit")).toContainText("“Renamed Notes”已更新。");
  await expect(tile(page, "Renamed Notes")).toBeVisible();
  const renamed = (await icons(page)).find((icon) => icon.id === notes.id);
  expect(renamed?.name).toBe("Renamed Notes");
  const stored = await page.evaluate(async () => {
    const store = await window.__PINNACOVE__!.loadStore("customNames.json");
    return store.get<Record<string, string>>("customNames");
  });
  expect(stored ?? {}).not.toHaveProperty(notes.path);
});

test("a new Word document from the background menu is created and joins the library as a highlighted tile", async ({ page }) => {
  await openLaunchpad(page);
  const before = await icons(page);
  await backgroundMenu(page);
  await page.getByRole("menuitem", { name: "新建" }).hover();
  await page.getByRole("menuitem", { name: "Microsoft Word 文档" }).click();
  await expect.poll(async () => (await icons(page)).length).toBe(before.length + 1);
  const added = (await icons(page)).find((icon) => !before.some((old) => old.id === icon.id))!;
  expect(added.target_path ?? added.path).toMatch(/\\新建 Microsoft Word 文档( \(\d+\))?\.docx$/);
  await expect(tile(page, added.name)).toHaveClass(/launchpad-import-highlight-edge/);
  await expect(toast(page, "launchpad-create-new-file")).toHaveCount(0);
});

test("screenshots: the crop editor with rounded corners and a sampled colour, the dialog in both languages and themes", async ({ page }) => {
  await openLaunchpad(page);
  await backgroundMenu(page);
  await page.getByRole("menuitem", { name: "添加快捷入口" }).click();
  await dialog(page).getByLabel("选择目标").fill(target("Beta.txt"));
  await dialog(page).getByLabel("图标文字").fill("Beta");
  await dialog(page).getByRole("button", { name: "编辑 文字图标" }).click();
  const editor = page.getByTestId("icon-crop-editor");
  await expect(editor).toBeVisible();
  await expect(editor.locator("[data-crop-frame]")).toBeVisible();
  const handle = editor.locator('[data-radius-handle="nw"]');
  const box = (await handle.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 + 40, { steps: 4 });
  await page.mouse.up();
  await expect(editor.locator("[data-crop-frame]")).toHaveCSS("border-top-left-radius", "40px");
  await editor.getByRole("button", { name: "提取颜色" }).click();
  const view = (await editor.locator("[data-crop-view]").boundingBox())!;
  await page.mouse.click(view.x + view.width / 2, view.y + 30);
  await expect(editor.locator("[data-sampled-color]")).toHaveAttribute("data-sampled-color", "#2563EB");
  await shot(editor, "crop-editor");
  await editor.getByTestId("icon-crop-done").click();
  await expect(editor).toHaveCount(0);
  await shot(dialog(page), "dialog-app-cropped-zh-light");
  await dialog(page).getByRole("tab", { name: "网页" }).click();
  await dialog(page).getByLabel("网页地址").fill("example.com");
  await shot(dialog(page), "dialog-website-zh-light");
  await dialog(page).getByRole("button", { name: "取消", exact: true }).click();

  await page.evaluate(() => {
    void window.__PINNACOVE__!.emit("pinnacove://language-changed", { language: "en" });
    document.documentElement.classList.add("dark");
  });
  await expect(page.getByTestId("launchpad-title")).toHaveText("Launchpad");
  await backgroundMenu(page);
  await page.getByRole("menuitem", { name: "Add shortcut" }).click();
  await dialog(page).getByLabel("Display name").fill("Notes");
  // The crop editor's three image tools share one row in English too, their labels wrapping.
  await dialog(page).getByLabel("Choose target").fill(target("Beta.txt"));
  await dialog(page).getByLabel("Icon text").fill("Beta");
  await dialog(page).getByRole("button", { name: "Edit Text icon" }).click();
  const tools = page.getByTestId("icon-crop-editor").getByRole("group", { name: "Image tools" }).getByRole("button");
  await expect(tools).toHaveCount(3);
  const tops = await tools.evaluateAll((els) => els.map((el) => Math.round(el.getBoundingClientRect().top)));
  expect(new Set(tops).size, `tool rows ${JSON.stringify(tops)}`).toBe(1);
  await shot(page.getByTestId("icon-crop-editor"), "crop-editor-en-dark");
  await page.getByTestId("icon-crop-editor").getByTestId("icon-crop-done").click();
  await expect(page.getByTestId("icon-crop-editor")).toHaveCount(0);
  await dialog(page).getByRole("button", { name: "Expand options" }).click();
  await shot(dialog(page), "dialog-app-en-dark");
  await dialog(page).getByRole("tab", { name: "Website" }).click();
  await dialog(page).getByLabel("Website address").fill("ftp://example.com");
  await shot(dialog(page), "dialog-website-en-dark");
  await dialog(page).getByRole("button", { name: "Cancel", exact: true }).click();
  await page.evaluate(() => window.__PINNACOVE__!.emit("pinnacove://language-changed", { language: "zh" }));
});
