import { expect, test, type Page } from "@playwright/test";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { SHOTS_FOLDER, shareBackendWithTargets } from "./targetFolderBackend";
import { selectInSelectionMode } from "./launchpadSelection";
import { expectOk, invokeIn, WindowPages } from "./windowPages";

// The paged grid against the real exe: imported icons laid out on pages of
// the measured grid, stored as the version 9 payload, paging, icon sizes, a
// seeded payload's folder and dock, the dock's scrolling, the page's
// background rules and the icon menu. One back end; the tests build on each
// other's library in order.
const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";
const COUNT = 80;
const names = Array.from({ length: COUNT }, (_, i) => `App ${String(i + 1).padStart(2, "0")}.txt`);

const { windows, targetsLinux, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-grid", names);

async function openLaunchpad(page: Page): Promise<void> {
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

async function storedLayout(page: Page): Promise<Record<string, unknown> | null> {
  const text = expectOk(await invokeIn(page, "get_layout_payload", { key: LAYOUT_KEY }));
  return typeof text === "string" ? (JSON.parse(text) as Record<string, unknown>) : null;
}

const tiles = (page: Page) => page.locator("[data-grid-entry]");
const grid = (page: Page) => page.locator("[data-paged-grid]");

async function shownKeys(page: Page): Promise<string[]> {
  return page.locator("[data-grid-entry]").evaluateAll((els) => els.map((el) => el.getAttribute("data-grid-entry")!));
}

async function backgroundMenu(page: Page, group: string, choice: string): Promise<void> {
  await page.mouse.click(30, 400, { button: "right" });
  await page.getByRole("menuitem", { name: group }).hover();
  await page.getByRole("menuitemradio", { name: choice }).click();
}

test("an empty library shows the empty state", async ({ page }) => {
  await openLaunchpad(page);
  await expect(page.getByTestId("launchpad-empty")).toContainText("启动台还是空的");
  await page.screenshot({ path: join(SHOTS_FOLDER, "empty.png") });
});

test("80 imported entries fill two pages of the measured grid, stored as version 9", async ({ page }) => {
  test.setTimeout(180_000);
  await openLaunchpad(page);
  const paths = names.map((name) => `${targetsWindows()}\\${name}`);
  expect(expectOk(await invokeIn(page, "import_dropped_paths", { paths }))).toMatchObject({ imported_count: COUNT });
  await page.reload();
  await expect(grid(page)).toHaveAttribute("data-page-count", "2", { timeout: 30_000 });
  const cells = await page.locator("[data-grid-item]").count();
  // 1280 × 720, medium icons, dock on: 13 columns of 76 px and 4 rows of 112 px.
  expect(cells).toBe(52);
  await expect(tiles(page)).toHaveCount(52);

  await expect.poll(async () => (await storedLayout(page))?.geometryKey, { timeout: 15_000 }).toBe("medium:medium:true");
  const layout = (await storedLayout(page))!;
  expect(layout).toMatchObject({ version: 9, pageSize: cells, columns: 13 });
  const slots = layout.slots as Array<string | null>;
  expect(slots.filter((s) => s !== null)).toHaveLength(COUNT);
  expect(await shownKeys(page)).toEqual(slots.slice(0, 52).filter((s) => s !== null));
  // The default wallpaper under its default overlay (11) and blur (21, 8.4 px); the white labels
  // carry their shadow and a dark outline under the glyphs that keeps them readable over its white clouds.
  const look = await page.evaluate(() => ({
    scrim: getComputedStyle(document.querySelector(".launchpad-scrim")!).opacity,
    blur: getComputedStyle(document.querySelector(".launchpad-wallpaper")!).filter,
    label: getComputedStyle(document.querySelector("[data-grid-entry] .launchpad-wallpaper-text")!).textShadow,
    outline: ((style) => [style.webkitTextStrokeWidth, style.webkitTextStrokeColor, style.paintOrder])(
      getComputedStyle(document.querySelector("[data-grid-entry] .launchpad-wallpaper-text")!),
    ),
    dot: getComputedStyle(document.querySelector("[data-pagination] button:not([aria-current])")!).boxShadow,
  }));
  expect(look).toMatchObject({ scrim: "0.11", blur: "blur(8.4px)" });
  expect(look.label).toBe("rgba(0, 0, 0, 0.75) 0px 1px 2px, rgba(0, 0, 0, 0.45) 0px 0px 3px");
  expect(look.outline).toEqual(["2px", "rgba(0, 0, 0, 0.35)", "stroke"]);
  // An inactive page dot has a dark rim, so that it shows over white.
  expect(look.dot).toContain("rgba(0, 0, 0, 0.16) 0px 0px 0px 1px");
  await page.screenshot({ path: join(SHOTS_FOLDER, "medium.png") });
});

test("three wheel steps of 20 show page 2; the dots name their pages", async ({ page }) => {
  await openLaunchpad(page);
  await expect(grid(page)).toHaveAttribute("data-page-count", "2", { timeout: 30_000 });
  await expect(tiles(page)).toHaveCount(52);
  await page.mouse.move(640, 300);
  for (let i = 0; i < 3; i += 1) await page.mouse.wheel(0, 20);
  await expect(grid(page)).toHaveAttribute("data-current-page", "1");
  await expect(tiles(page)).toHaveCount(COUNT - 52);
  await page.getByRole("button", { name: "Switch to page 1" }).click();
  await expect(grid(page)).toHaveAttribute("data-current-page", "0");
});

test("a reload and a larger viewport keep the grid; a viewport too small for it measures again", async ({ page }) => {
  test.setTimeout(180_000);
  await openLaunchpad(page);
  await expect(tiles(page)).toHaveCount(52, { timeout: 30_000 });
  const before = await storedLayout(page);
  await page.setViewportSize({ width: 1400, height: 800 });
  await page.waitForTimeout(500);
  await expect(page.locator("[data-grid-item]")).toHaveCount(52);
  await page.reload();
  await expect(tiles(page)).toHaveCount(52, { timeout: 30_000 });
  expect(await storedLayout(page)).toEqual(before);

  // 13 × 4 cells do not fit 1000 × 600: the grid becomes 10 × 3, every tile inside the window
  // and clear of the dock, and a reload keeps it.
  await page.setViewportSize({ width: 1000, height: 600 });
  await expect(page.locator("[data-grid-item]")).toHaveCount(30);
  await expect.poll(async () => (await storedLayout(page))?.columns, { timeout: 15_000 }).toBe(10);
  expect((await storedLayout(page))?.pageSize).toBe(30);
  const reachable = async () => {
    const dockTop = (await page.locator("[data-dock]").boundingBox())!.y;
    const boxes = await tiles(page).evaluateAll((els) => els.map((el) => el.getBoundingClientRect().toJSON() as DOMRect));
    return boxes.every((b) => b.left >= 0 && b.right <= 1000 && b.top >= 0 && b.bottom <= dockTop);
  };
  await expect(tiles(page)).toHaveCount(30);
  expect(await reachable()).toBe(true);
  await page.reload();
  await expect(tiles(page)).toHaveCount(30, { timeout: 30_000 });
  expect(await reachable()).toBe(true);

  // Back at 1280 × 720 the smaller grid fits and stays.
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.waitForTimeout(500);
  await expect(page.locator("[data-grid-item]")).toHaveCount(30);
  // The 13 × 4 arrangement again, for the tests after this one.
  expectOk(await invokeIn(page, "set_layout_payload", { key: LAYOUT_KEY, payload: JSON.stringify(before) }));
  await page.reload();
  await expect(tiles(page)).toHaveCount(52, { timeout: 30_000 });
});

test("the icon sizes from the background menu: small gives 60 px tiles and its own key", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(tiles(page)).toHaveCount(52, { timeout: 30_000 });
  await backgroundMenu(page, "图标大小", "小图标");
  await expect(page.getByTestId("launchpad")).toHaveAttribute("data-icon-size", "small");
  await expect.poll(async () => (await page.locator("[data-icon]").first().boundingBox())?.width).toBe(60);
  await expect.poll(async () => (await storedLayout(page))?.geometryKey, { timeout: 15_000 }).toBe("medium:small:true");
  await page.screenshot({ path: join(SHOTS_FOLDER, "small.png") });
  await backgroundMenu(page, "图标大小", "大图标");
  await expect.poll(async () => (await page.locator("[data-icon]").first().boundingBox())?.width).toBe(100);
  await page.screenshot({ path: join(SHOTS_FOLDER, "large.png") });
  await backgroundMenu(page, "图标大小", "中图标");
  await expect.poll(async () => (await page.locator("[data-icon]").first().boundingBox())?.width).toBe(76);
});

// The stored layout once the page has stopped writing it: a payload seeded before the page's
// own chained writes have landed would be overwritten by them.
async function settledLayout(page: Page): Promise<void> {
  let last = "";
  await expect
    .poll(
      async () => {
        const now = JSON.stringify(await storedLayout(page));
        const settled = now !== "null" && now === last;
        last = now;
        return settled;
      },
      { intervals: [700], timeout: 20_000 },
    )
    .toBe(true);
}

async function iconIds(page: Page): Promise<string[]> {
  const list = expectOk(await invokeIn(page, "get_icons", { iconSize: 48 })) as Array<{ id: string }>;
  return list.map((icon) => icon.id);
}

test("a seeded payload's folder and dock icons show where stored", async ({ page }) => {
  await openLaunchpad(page);
  const ids = await iconIds(page);
  await settledLayout(page);
  const payload = {
    version: 9,
    items: [
      { type: "folder", id: "tools", name: "Tools", size: "1x1", children: [ids[0], ids[1]] },
      ...ids.slice(2).map((key) => ({ type: "icon", key })),
    ],
    slots: [ids[5], "folder:tools", ...ids.slice(6, 20)],
    dockKeys: [ids[2], ids[3]],
  };
  expectOk(await invokeIn(page, "set_layout_payload", { key: LAYOUT_KEY, payload: JSON.stringify(payload) }));
  await page.reload();
  await expect(tiles(page).first()).toHaveAttribute("data-grid-entry", ids[5]!, { timeout: 30_000 });
  await expect(tiles(page).nth(1)).toHaveAttribute("data-grid-entry", "folder:tools");
  await expect(page.getByRole("button", { name: "Tools" })).toBeVisible();
  // The folder's title stands level with its neighbours' titles.
  const titleTop = (selector: string) => page.locator(selector).first().evaluate((el) => el.getBoundingClientRect().top);
  expect(await titleTop("[data-folder-tile] .launchpad-wallpaper-text")).toBe(
    await titleTop(`[data-grid-entry="${ids[5]}"] .launchpad-wallpaper-text`),
  );
  const dock = page.locator("[data-dock-item]");
  await expect(dock).toHaveCount(2);
  expect(await dock.evaluateAll((els) => els.map((el) => el.getAttribute("data-dock-key")))).toEqual([ids[2], ids[3]]);
});

test("a 30-icon dock scrolls by wheel and by its scrollbar's keys", async ({ page }) => {
  await openLaunchpad(page);
  const ids = await iconIds(page);
  await settledLayout(page);
  const payload = { version: 9, items: ids.map((key) => ({ type: "icon", key })), slots: [], dockKeys: ids.slice(0, 30) };
  expectOk(await invokeIn(page, "set_layout_payload", { key: LAYOUT_KEY, payload: JSON.stringify(payload) }));
  await page.reload();
  const bar = page.getByRole("scrollbar", { name: "滚动 Dock" });
  await expect(bar).toBeVisible({ timeout: 30_000 });
  await expect(bar).toHaveAttribute("aria-controls", "dock-scroller");
  const scrollLeft = () => page.locator("#dock-scroller").evaluate((el) => el.scrollLeft);
  const dockBox = (await page.locator("[data-dock]").boundingBox())!;
  await page.mouse.move(dockBox.x + dockBox.width / 2, dockBox.y + dockBox.height / 2);
  await page.mouse.wheel(0, 120);
  await expect.poll(scrollLeft).toBeGreaterThan(60);
  // The wheel inside the dock never turns the grid's page.
  await expect(grid(page)).toHaveAttribute("data-current-page", "0");
  await bar.focus();
  await page.keyboard.press("End");
  await expect(bar).toHaveAttribute("aria-valuenow", "100");
  await page.screenshot({ path: join(SHOTS_FOLDER, "dock-overflow.png") });
  await page.keyboard.press("Home");
  await expect(bar).toHaveAttribute("aria-valuenow", "0");
  await page.keyboard.press("ArrowRight");
  await expect.poll(scrollLeft).toBeGreaterThan(0);
  await page.keyboard.press("Home");
  await expect.poll(scrollLeft).toBe(0);

  // A dock item held near the scroller's right end scrolls the dock; Escape then changes nothing.
  const first = (await page.locator("[data-dock-item]").first().boundingBox())!;
  const scrollerBox = (await page.locator("#dock-scroller").boundingBox())!;
  await page.mouse.move(first.x + first.width / 2, first.y + first.height / 2);
  await page.mouse.down();
  await expect(page.locator("[data-drag-context]")).toHaveAttribute("data-drag-context", "dock", { timeout: 5_000 });
  await page.mouse.move(scrollerBox.x + scrollerBox.width - 20, first.y + first.height / 2, { steps: 12 });
  await expect.poll(scrollLeft, { timeout: 10_000 }).toBeGreaterThan(100);
  await page.keyboard.press("Escape");
  await page.mouse.up();
  await expect.poll(async () => JSON.parse(String(expectOk(await invokeIn(page, "get_layout_payload", { key: LAYOUT_KEY })))).dockKeys).toEqual(ids.slice(0, 30));
  // Back to a plain arrangement for the tests after this one.
  expectOk(await invokeIn(page, "set_layout_payload", { key: LAYOUT_KEY, payload: '{"version":9,"items":[],"slots":[],"dockKeys":[]}' }));
});

test("long press and rubber band select; a background click leaves selection mode", async ({ page }) => {
  await openLaunchpad(page);
  await expect(tiles(page).first()).toBeVisible({ timeout: 30_000 });
  const surface = page.getByTestId("launchpad");
  await selectInSelectionMode(page, windows(), async () => {
    const first = (await page.locator("[data-icon]").nth(0).boundingBox())!;
    const third = (await page.locator("[data-icon]").nth(2).boundingBox())!;
    await page.mouse.move(first.x - 20, first.y - 10);
    await page.mouse.down();
    await page.mouse.move(third.x + 10, third.y + 10, { steps: 5 });
    await page.mouse.up();
    await expect(page.locator("[data-selection-toolbar]")).toContainText("已选择：3", { timeout: 5_000 });
    // The band selects icons, not the text of the titles it passed over.
    expect(await page.evaluate(() => window.getSelection()?.toString() ?? "")).toBe("");
  });
  await page.screenshot({ path: join(SHOTS_FOLDER, "selection.png") });
  await page.mouse.click(30, 400);
  await expect(surface).toHaveAttribute("data-edit-mode", "false");
});

test("the icon menu of a new icon names the Recycle Bin in its delete question", async ({ page }) => {
  await openLaunchpad(page);
  writeFileSync(join(targetsLinux(), "Fresh.txt"), "fresh");
  const input = { displayName: "Fresh", targetPath: `${targetsWindows()}\\Fresh.txt`, origin: "new" };
  expectOk(await invokeIn(page, "create_icon_entry", { input }));
  await page.reload();
  await expect(tiles(page).first()).toBeVisible({ timeout: 30_000 });
  // The new icon lands after the others: find it on the last page.
  await page.getByRole("button", { name: "Switch to page 2" }).click();
  const fresh = page.locator('[data-icon][aria-label="Fresh"]');
  await fresh.click({ button: "right" });
  await expect(page.getByRole("menuitem", { name: "删除（同时删除源文件）" })).toBeVisible();
  // 14 rem wide, whatever its labels.
  expect((await page.locator('[data-icon-context-menu="true"]').boundingBox())?.width).toBe(224);
  await page.screenshot({ path: join(SHOTS_FOLDER, "icon-menu.png") });
  let question = "";
  page.once("dialog", (dialog) => {
    question = dialog.message();
    void dialog.dismiss();
  });
  await page.getByRole("menuitem", { name: "删除（同时删除源文件）" }).click();
  await expect.poll(() => question).toBe("确定要删除“Fresh”吗？其源文件将被移入回收站。");
  // Dismissed: the icon stays.
  await expect(fresh).toBeVisible();
  await page.mouse.click(30, 400, { button: "right" });
  await expect(page.getByRole("menuitem", { name: "设置" })).toBeVisible();
  await page.screenshot({ path: join(SHOTS_FOLDER, "background-menu.png") });
  await page.keyboard.press("Escape");
});

test("the launchpad surface clips the wallpaper's bleed and never scrolls, whatever asks it to", async ({ page }) => {
  await openLaunchpad(page);
  // The blurred wallpaper reaches past the window on every side; a surface that merely hid
  // its overflow could still be scrolled to that bleed (by focus moving, say), which pushed the
  // whole launchpad up and left with bare strips at its right and bottom.
  const bleed = (await page.getByTestId("launchpad-wallpaper-bleed").boundingBox())!;
  expect(bleed.x + bleed.width).toBeGreaterThan(page.viewportSize()!.width);
  const surface = page.locator(".launchpad-surface");
  const offsets = await surface.evaluate((el) => {
    el.scrollTo(50, 50);
    const afterScrollTo = [el.scrollLeft, el.scrollTop];
    document.querySelector('[data-testid="launchpad-wallpaper-bleed"]')!.scrollIntoView({ block: "end", inline: "end" });
    return [...afterScrollTo, el.scrollLeft, el.scrollTop];
  });
  expect(offsets).toEqual([0, 0, 0, 0]);
});

test("page turns leave the wallpaper's own compositor layer unpainted", async ({ page }) => {
  await openLaunchpad(page);
  await expect(grid(page)).toHaveAttribute("data-page-count", "2");
  // The blurred wallpaper costs a software-drawn frame dearly each time it is rasterised, so
  // it lies on a layer of its own that a page turn (dots widening, arrows coming and going,
  // pages sliding over it) never paints again.
  const cdp = await page.context().newCDPSession(page);
  type Layer = { layerId: string; backendNodeId?: number; paintCount: number };
  let layers: Layer[] = [];
  cdp.on("LayerTree.layerTreeDidChange", (e: { layers?: Layer[] }) => {
    if (e.layers) layers = e.layers;
  });
  const { root } = await cdp.send("DOM.getDocument", { depth: 0 });
  const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector: '[data-testid="launchpad-backdrop"]' });
  const { node } = await cdp.send("DOM.describeNode", { nodeId });
  await cdp.send("LayerTree.enable");
  // The layer tree is reported when it changes: a dot of a frame's life makes it change.
  await page.evaluate(
    () =>
      new Promise<void>((resolve) => {
        const dot = document.createElement("div");
        dot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px";
        document.body.append(dot);
        requestAnimationFrame(() => requestAnimationFrame(() => (dot.remove(), resolve())));
      }),
  );
  const backdropPaints = () => layers.find((l) => l.backendNodeId === node.backendNodeId)?.paintCount;
  await expect.poll(backdropPaints, { message: "the wallpaper has a layer of its own" }).toBeGreaterThan(0);
  const before = backdropPaints();
  for (const name of ["Next page", "Previous page"]) {
    await page.getByRole("button", { name, exact: true }).evaluate((button: HTMLElement) => button.click());
    await expect(grid(page)).toHaveAttribute("data-current-page", name === "Next page" ? "1" : "0");
    await page.waitForTimeout(450);
  }
  expect(backdropPaints()).toBe(before);
  await cdp.detach();
});

test("Escape hides the launchpad window; a background click in the medium window does not", async ({ page }) => {
  await openLaunchpad(page);
  expectOk(await invokeIn(page, "activate_main_window"));
  await expect.poll(() => windows().listed("main")?.visible, { timeout: 15_000 }).toBe(true);
  await page.mouse.click(30, 400);
  await page.waitForTimeout(500);
  expect(windows().listed("main")?.visible).toBe(true);
  await page.keyboard.press("Escape");
  await expect.poll(() => windows().listed("main")?.visible, { timeout: 15_000 }).toBe(false);
});
