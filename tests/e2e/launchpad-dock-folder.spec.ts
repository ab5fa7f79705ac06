import { expect, test, type Page } from "@playwright/test";
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { SHOTS_FOLDER, shareBackendWithTargets } from "./targetFolderBackend";
import { expectOk, invokeIn } from "./windowPages";
import { expectNoLiftWithReducedMotion, transformOf } from "./tileMotion";
import { pressUntilDragging } from "./pointerDrag";

// A folder in the paged view's dock against the real exe: it is drawn as the grid's folder
// body, lights its drop ring while an icon is held over it and takes the icon on release, and
// opens by morphing its surface into the panel and closes by morphing back, as a grid folder
// does (no morph under reduced motion). Screens in
// both themes and both languages go to build/e2e-shots/dock-folder. One back end; the tests
// build on each other in order.
const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";
const SHOTS = join(SHOTS_FOLDER, "dock-folder");
const COUNT = 10;
const names = Array.from({ length: COUNT }, (_, i) => `Dock ${String(i + 1).padStart(2, "0")}.txt`);
const FOLDER_ID = "dock-folder-e2e";
const FOLDER_KEY = `folder:${FOLDER_ID}`;
const GRID_FOLDER_ID = "grid-folder-e2e";

const { windows, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-dock-folder", names);

interface Stored {
  items: Array<{ type: string; key?: string; id?: string; children?: string[] }>;
  dockKeys: string[];
}

async function stored(page: Page): Promise<Stored> {
  return JSON.parse(expectOk(await invokeIn(page, "get_layout_payload", { key: LAYOUT_KEY })) as string) as Stored;
}

const dockFolder = (page: Page) => page.locator(`[data-dock-key="${FOLDER_KEY}"]`);
const dialog = (page: Page) => page.locator('[data-folder-modal="true"]');
let ids: string[] = [];

async function showLaunchpad(page: Page): Promise<void> {
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
  await expect(dockFolder(page)).toBeVisible({ timeout: 30_000 });
}

/**
 * The width of the element `selector` names on each animation frame it is there, from before
 * `act` runs until `frames` have been recorded.
 */
async function recordWidths(page: Page, selector: string, act: () => Promise<void>, frames = 40): Promise<number[]> {
  // Recorded from before the act until `frames` frames after it has been sent: on a loaded host
  // sending it can itself take many frames, which must not use up the recording.
  type Recorder = { __widths: number[]; __until: number };
  await page.evaluate(
    ({ selector }) => {
      const recorder = window as unknown as Recorder;
      const widths: number[] = [];
      recorder.__widths = widths;
      recorder.__until = Number.POSITIVE_INFINITY;
      let ticks = 0;
      const tick = () => {
        ticks += 1;
        const el = document.querySelector(selector);
        if (el !== null) widths.push(el.getBoundingClientRect().width);
        if (ticks < recorder.__until) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      (recorder as unknown as { __ticks: () => number }).__ticks = () => ticks;
    },
    { selector },
  );
  await act();
  const until = await page.evaluate((count) => {
    const recorder = window as unknown as Recorder & { __ticks: () => number };
    recorder.__until = recorder.__ticks() + count;
    return recorder.__until;
  }, frames);
  await expect.poll(() => page.evaluate(() => (window as unknown as { __ticks: () => number }).__ticks())).toBe(until);
  return page.evaluate(() => (window as unknown as Recorder).__widths);
}

const PANEL = '[data-folder-modal="true"]';

test("the dock's folder is the grid's folder body, lights its drop ring under a held icon and takes it on release", async ({ page }) => {
  test.setTimeout(180_000);
  mkdirSync(SHOTS, { recursive: true });
  await windows().open(page, "main");
  const paths = names.map((name) => `${targetsWindows()}\\${name}`);
  expect(expectOk(await invokeIn(page, "import_dropped_paths", { paths }))).toMatchObject({ imported_count: COUNT });
  ids = (expectOk(await invokeIn(page, "get_icons", { iconSize: 48 })) as Array<{ id: string }>).map((i) => i.id);
  const payload = {
    version: 9,
    items: [
      { type: "folder", id: FOLDER_ID, name: "新文件夹", size: "1x1", children: ids.slice(0, 4) },
      ...ids.slice(4, 8).map((key) => ({ type: "icon", key })),
      { type: "folder", id: GRID_FOLDER_ID, name: "网格", size: "1x1", children: ids.slice(8) },
    ],
    slots: [],
    dockKeys: [ids[4], FOLDER_KEY],
  };
  expectOk(await invokeIn(page, "set_layout_payload", { key: LAYOUT_KEY, payload: JSON.stringify(payload) }));
  await page.reload();
  await showLaunchpad(page);

  // The glass surface holds the small picture of the first four icons.
  const surface = dockFolder(page).locator(".launchpad-dock-folder-surface");
  await expect(dockFolder(page).locator("[data-folder-mini-cell]")).toHaveCount(4);
  expect(await surface.evaluate((el) => getComputedStyle(el).backdropFilter)).toContain("blur");
  const receiver = dockFolder(page).locator("[data-folder-drop-receiver]");
  expect(await receiver.evaluate((el) => getComputedStyle(el).opacity)).toBe("0");
  const visual = dockFolder(page).locator("[data-folder-icon-visual]");
  const idleWidth = await visual.evaluate((el) => el.getBoundingClientRect().width);

  // An icon held over the folder: the receiver shows, the ring is drawn, the picture's surface swells.
  const dropped = ids[6]!;
  const from = (await page.locator(`[data-grid-entry="${dropped}"] .icon-image`).boundingBox())!;
  await pressUntilDragging(page, { x: from.x + from.width / 2, y: from.y + from.height / 2 });
  // The dock opens a gap as the icon comes in and its items move: follow the folder until it holds still.
  for (const steps of [12, 3, 3, 3]) {
    const to = (await dockFolder(page).boundingBox())!;
    await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps });
    await page.waitForTimeout(300);
  }
  await expect(receiver).toHaveAttribute("data-folder-drop-receiver", "active");
  await expect.poll(() => receiver.evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
  await expect.poll(() => surface.evaluate((el) => getComputedStyle(el).boxShadow)).toContain("rgba(8, 126, 176");
  await expect.poll(() => visual.evaluate((el) => Math.round(el.getBoundingClientRect().width))).toBe(Math.round(idleWidth + 10));
  await page.screenshot({ path: join(SHOTS, "drop-ring-light-zh.png") });
  await page.locator("[data-dock]").screenshot({ path: join(SHOTS, "dock-drop-ring-light.png") });
  await page.mouse.up();
  await expect.poll(async () => (await stored(page)).items.find((i) => i.id === FOLDER_ID)?.children).toEqual([...ids.slice(0, 4), dropped]);
  await expect(receiver).toHaveAttribute("data-folder-drop-receiver", "idle");
  expect((await stored(page)).dockKeys).toEqual([ids[4], FOLDER_KEY]);
});

test("a folder of the grid a held icon would go into swells its picture's surface, and takes the icon on release", async ({ page }) => {
  await showLaunchpad(page);
  const tile = page.locator(`[data-folder-tile="${GRID_FOLDER_ID}"]`);
  const visual = tile.locator("[data-folder-icon-visual]");
  const idle = await visual.evaluate((el) => el.getBoundingClientRect().toJSON() as DOMRect);
  await tile.screenshot({ path: join(SHOTS, "grid-folder-idle-light.png") });
  const dropped = ids[7]!;
  const from = (await page.locator(`[data-grid-entry="${dropped}"] .icon-image`).boundingBox())!;
  await pressUntilDragging(page, { x: from.x + from.width / 2, y: from.y + from.height / 2 });
  const to = (await tile.locator("[data-folder-icon-hitbox]").boundingBox())!;
  await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 12 });
  // Read within the half second after which a folder under a held icon opens by itself.
  await expect(visual).toHaveAttribute("data-folder-icon-visual", "expanded");
  await page.waitForTimeout(240);
  const grown = await visual.evaluate((el) => el.getBoundingClientRect().toJSON() as DOMRect);
  const cell = (await tile.locator('[data-folder-mini-cell="0"]').boundingBox())!;
  const tint = await visual.evaluate((el) => getComputedStyle(el).backgroundColor);
  // The surface reaches 5 px past the picture on every side while the icons stay where they were.
  expect([grown.width - idle.width, idle.left - grown.left].map(Math.round)).toEqual([10, 5]);
  expect(Math.abs(cell.x - (idle.left + 4))).toBeLessThan(1.5);
  expect(tint).not.toBe("rgba(0, 0, 0, 0)");
  await tile.screenshot({ path: join(SHOTS, "grid-folder-receiving-light.png") });
  await page.mouse.up();
  // Released on the folder, or inside its panel had it opened meanwhile: the icon is in it either way.
  await expect.poll(async () => (await stored(page)).items.find((i) => i.id === GRID_FOLDER_ID)?.children?.sort()).toEqual([...ids.slice(8), dropped].sort());
  // (Escape with no folder open would hide the launchpad.)
  if ((await dialog(page).count()) > 0) await page.keyboard.press("Escape");
  await expect(dialog(page)).toHaveCount(0);
  await expect(visual).toHaveAttribute("data-folder-icon-visual", "idle");
});

test("opening the dock's folder morphs its surface into the panel and closing morphs it back; with reduced motion nothing moves", async ({ page }) => {
  await showLaunchpad(page);
  const surface = `[data-dock-key="${FOLDER_KEY}"] .launchpad-dock-folder-surface`;
  // The pointer stays off the dock between the clicks: a hovered dock item is lifted and grown.
  const away = () => page.mouse.move(5, 400);
  await away();
  const folderWidth = (await page.locator(surface).boundingBox())!.width;
  const widths = await recordWidths(page, PANEL, () => dockFolder(page).click());
  const final = widths.at(-1)!;
  expect(final).toBeGreaterThan(3 * folderWidth);
  // The panel grows out of the dock folder's surface: its first frames are far narrower.
  expect(widths[0]!).toBeLessThan(0.6 * final);
  await expect(page.locator(surface)).toHaveAttribute("data-ringed", "true");
  await page.screenshot({ path: join(SHOTS, "panel-open-light-zh.png") });
  // Closing: the surface shrinks back from the panel's size into the dock.
  const back = await recordWidths(page, surface, () => away().then(() => page.keyboard.press("Escape")), 30);
  await expect(dialog(page)).toHaveCount(0);
  expect(Math.max(...back)).toBeGreaterThan(2 * folderWidth);
  await expect.poll(async () => (await page.locator(surface).boundingBox())!.width).toBeCloseTo(folderWidth, 0);
  await expect(page.locator(surface)).toHaveAttribute("data-ringed", "false");

  // A folder of the grid opens the same way.
  const gridFolder = page.locator(`[data-folder-tile="${GRID_FOLDER_ID}"]`);
  const fromGrid = await recordWidths(page, PANEL, () => gridFolder.click());
  expect(fromGrid[0]!).toBeLessThan(0.6 * fromGrid.at(-1)!);
  await page.keyboard.press("Escape");
  await expect(dialog(page)).toHaveCount(0);

  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.waitForTimeout(400);
  const still = await recordWidths(page, PANEL, () => dockFolder(page).click(), 20);
  for (const width of still) expect(Math.abs(width - still.at(-1)!)).toBeLessThan(1);
  const stillBack = await recordWidths(page, surface, () => away().then(() => page.keyboard.press("Escape")), 20);
  for (const width of stillBack) expect(Math.abs(width - folderWidth)).toBeLessThan(1);
  await expect(dialog(page)).toHaveCount(0);
  await page.emulateMedia({ reducedMotion: null });
});

test("the dock's icon and folder lift under the pointer, and stand still with reduced motion", async ({ page }) => {
  await showLaunchpad(page);
  const away = { x: 5, y: 400 };
  for (const item of [page.locator(`[data-dock-key="${ids[4]}"]`), dockFolder(page)]) {
    await page.mouse.move(away.x, away.y);
    await expect.poll(() => transformOf(item)).toBe("none");
    const box = (await item.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await expect.poll(() => transformOf(item)).toBe("matrix(1.02, 0, 0, 1.02, 0, -2)");
    await expectNoLiftWithReducedMotion(page, item, away);
  }
});

test("screens of the dock's folder in the dark theme and in English, with its menu", async ({ page }) => {
  await showLaunchpad(page);
  await page.evaluate(async () => {
    const store = await window.__PINNACOVE__!.loadStore("settings.json");
    await store.set("themeMode", "dark");
    await store.set("language", "en");
  });
  await page.reload();
  await showLaunchpad(page);
  await expect(page.locator("html")).toHaveClass(/dark/);
  await dockFolder(page).click({ button: "right" });
  await expect(page.getByRole("menuitem", { name: "Open", exact: true })).toBeVisible();
  await expect(page.getByRole("menuitem", { name: "Remove from Dock" })).toBeVisible();
  await page.screenshot({ path: join(SHOTS, "menu-dark-en.png") });
  await page.locator("[data-dock]").screenshot({ path: join(SHOTS, "dock-dark.png") });
  await page.keyboard.press("Escape");
  await dockFolder(page).click();
  await expect(dialog(page)).toBeVisible();
  await expect(page.getByRole("button", { name: "Close folder" })).toBeVisible();
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(SHOTS, "panel-open-dark-en.png") });
  await page.keyboard.press("Escape");
  await expect(dialog(page)).toHaveCount(0);
});

test("the scroll view's dock draws the same folder and morphs it into the panel", async ({ page }) => {
  await showLaunchpad(page);
  const payload = {
    version: 9,
    items: [{ type: "folder", id: FOLDER_ID, name: "Tools", size: "1x1", children: ids.slice(0, 4) }, ...ids.slice(4).map((key) => ({ type: "icon", key }))],
    slots: [],
    dockKeys: [ids[4], FOLDER_KEY],
  };
  expectOk(await invokeIn(page, "set_layout_payload", { key: "pinnacove.launchpad.layout.scroll.v1", payload: JSON.stringify(payload) }));
  await page.evaluate(async () => {
    const store = await window.__PINNACOVE__!.loadStore("settings.json");
    await store.set("launchpadGridViewMode", "scroll");
  });
  await page.reload();
  await showLaunchpad(page);
  await expect(page.locator("[data-scroll-group-sidebar]")).toBeVisible();
  await expect(dockFolder(page).locator("[data-folder-mini-cell]")).toHaveCount(4);
  await page.mouse.move(5, 400);
  await page.locator("[data-dock]").screenshot({ path: join(SHOTS, "scroll-dock-dark-en.png") });
  const widths = await recordWidths(page, PANEL, () => dockFolder(page).click());
  expect(widths[0]!).toBeLessThan(0.6 * widths.at(-1)!);
  await page.waitForTimeout(300);
  // The panel stands centred on the content column beside the sidebar, as the dock does.
  const panel = (await dialog(page).boundingBox())!;
  const column = (await page.locator("[data-scroll-grid-container]").boundingBox())!;
  expect(column.x).toBeGreaterThan(100);
  expect(Math.abs(panel.x + panel.width / 2 - (column.x + column.width / 2))).toBeLessThan(2);
  await page.screenshot({ path: join(SHOTS, "scroll-panel-open-dark-en.png") });
  await page.keyboard.press("Escape");
  await expect(dialog(page)).toHaveCount(0);
  await page.evaluate(async () => {
    const store = await window.__PINNACOVE__!.loadStore("settings.json");
    await store.set("themeMode", "light");
    await store.set("language", "zh");
  });
  await page.reload();
  await showLaunchpad(page);
  await page.mouse.move(5, 400);
  await dockFolder(page).click();
  await expect(page.getByRole("button", { name: "关闭文件夹" })).toBeVisible();
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(SHOTS, "scroll-panel-open-light-zh.png") });
  await page.keyboard.press("Escape");
  await expect(dialog(page)).toHaveCount(0);
  await page.evaluate(async () => {
    const store = await window.__PINNACOVE__!.loadStore("settings.json");
    await store.set("launchpadGridViewMode", "paged");
  });
});
