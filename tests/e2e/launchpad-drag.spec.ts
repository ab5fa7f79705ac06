import { expect, test, type Page } from "@playwright/test";
import { join } from "node:path";

import { SHOTS_FOLDER, shareBackendWithTargets } from "./targetFolderBackend";
import { selectInSelectionMode } from "./launchpadSelection";
import { expectOk, invokeIn, WindowPages } from "./windowPages";
import { pressUntilDragging } from "./pointerDrag";

// Dragging in the paged grid against the real exe, with real pointer events:
// moves between cells and pages, folders made by a drop, renamed and emptied,
// the dock, and Escape mid-drag. After each, the stored payload must match
// what the page shows. One back end; the tests build on each other in order.
const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";
const COUNT = 20;
const names = Array.from({ length: COUNT }, (_, i) => `Drag ${String(i + 1).padStart(2, "0")}.txt`);

const { windows, targetsLinux, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-drag", names);

interface Stored {
  items: Array<{ type: string; key?: string; id?: string; name?: string; children?: string[] }>;
  slots: Array<string | null>;
  dockKeys: string[];
  pageSize: number;
}

async function stored(page: Page): Promise<Stored> {
  const text = expectOk(await invokeIn(page, "get_layout_payload", { key: LAYOUT_KEY }));
  return JSON.parse(text as string) as Stored;
}

const grid = (page: Page) => page.locator("[data-paged-grid]");
const entries = (page: Page) => page.locator("[data-grid-entry]");

async function openLaunchpad(page: Page): Promise<void> {
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
  await expect(entries(page).first()).toBeVisible({ timeout: 30_000 });
}

async function shownKeys(page: Page): Promise<string[]> {
  return entries(page).evaluateAll((els) => els.map((el) => el.getAttribute("data-grid-entry")!));
}

async function dockKeys(page: Page): Promise<string[]> {
  return page.locator("[data-dock-item]").evaluateAll((els) => els.map((el) => el.getAttribute("data-dock-key")!));
}

/** Centre of the icon image of a grid entry or dock item. */
async function imageCentre(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const box = (await page.locator(selector).locator(".icon-image, [data-folder-icon-hitbox]").first().boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function cellCentre(page: Page, local: number): Promise<{ x: number; y: number }> {
  // The shown page's cells: right after a page turn the old page's sliding copy holds cells too,
  // first in the document, until it is taken away.
  const box = (await page.locator("[data-grid-page] [data-grid-item]").nth(local).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + 28 };
}

/** A press held until the drag begins, then a path in steps, a rest, and the release. */
async function drag(
  page: Page,
  from: { x: number; y: number },
  path: Array<{ x: number; y: number; rest?: number; steps?: number }>,
): Promise<void> {
  await pressUntilDragging(page, from);
  for (const point of path) {
    await page.mouse.move(point.x, point.y, { steps: point.steps ?? 8 });
    await page.waitForTimeout(point.rest ?? 120);
  }
  await page.mouse.up();
}

/** The stored slots of the shown page, in order, equal the page's tiles. */
async function expectStoredMatchesPage(page: Page): Promise<void> {
  await expect
    .poll(async () => {
      const layout = await stored(page);
      const current = Number(await grid(page).getAttribute("data-current-page"));
      const onPage = layout.slots.slice(current * layout.pageSize, (current + 1) * layout.pageSize).filter((s) => s !== null);
      return JSON.stringify(onPage) === JSON.stringify(await shownKeys(page)) && JSON.stringify(layout.dockKeys) === JSON.stringify(await dockKeys(page));
    })
    .toBe(true);
}

test("an icon dragged to an empty cell stays there after a reload", async ({ page }) => {
  test.setTimeout(180_000);
  await windows().open(page, "main");
  const paths = names.map((name) => `${targetsWindows()}\\${name}`);
  expect(expectOk(await invokeIn(page, "import_dropped_paths", { paths }))).toMatchObject({ imported_count: COUNT });
  await page.reload();
  await openLaunchpad(page);
  await expect(entries(page)).toHaveCount(COUNT);
  const first = (await shownKeys(page))[0]!;
  // On the way the dashed box marks the free cell under the pointer, and follows it from one
  // free cell to the next.
  const footprintAt = async (local: number) => {
    const cell = (await page.locator("[data-grid-page] [data-grid-item]").nth(local).boundingBox())!;
    await expect
      .poll(async () => {
        const box = await page.locator("[data-preview-footprint]").boundingBox();
        return box !== null && Math.abs(box.x - cell.x) < 2 && Math.abs(box.y - cell.y) < 2;
      })
      .toBe(true);
  };
  const from = await imageCentre(page, `[data-grid-entry="${first}"]`);
  await pressUntilDragging(page, from);
  for (const local of [31, 30]) {
    const to = await cellCentre(page, local);
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await footprintAt(local);
  }
  // Headless Chromium draws in software: there the glass drops its blur while the drag runs.
  const dockBlur = () => page.locator(".launchpad-dock").evaluate((el) => getComputedStyle(el).backdropFilter);
  expect(await page.evaluate(() => document.documentElement.dataset.drawing)).toBe("software");
  expect(await dockBlur()).toBe("none");
  await page.mouse.up();
  await expect.poll(dockBlur).toContain("blur");
  await expect.poll(async () => (await stored(page)).slots.indexOf(first)).toBe(30);
  await expectStoredMatchesPage(page);
  await page.reload();
  await expect(entries(page)).toHaveCount(COUNT, { timeout: 30_000 });
  expect((await stored(page)).slots.indexOf(first)).toBe(30);
  const tile = (await page.locator(`[data-grid-entry="${first}"]`).boundingBox())!;
  const cell = (await page.locator("[data-grid-item]").nth(30).boundingBox())!;
  expect(Math.abs(tile.x - cell.x)).toBeLessThan(2);
});

test("an icon held in the right edge band lands on a new page 2 and survives a reload", async ({ page }) => {
  await openLaunchpad(page);
  const key = (await shownKeys(page))[1]!;
  const band = (await page.locator("[data-grid-container]").boundingBox())!;
  const from = await imageCentre(page, `[data-grid-entry="${key}"]`);
  await pressUntilDragging(page, from);
  await page.mouse.move(band.x + band.width - 20, band.y + 150, { steps: 10 });
  await expect(page.locator('[data-edge-glow="right"]')).toHaveAttribute("data-active", "true");
  await page.waitForTimeout(800);
  await expect(grid(page)).toHaveAttribute("data-current-page", "1");
  // The pressed tile's page is gone, and the pointer capture with it unless the grid's container
  // holds it: without, every tile crossed gets boundary events and hover styles.
  expect(await page.locator("[data-grid-container]").evaluate((el) => el.hasPointerCapture(1))).toBe(true);
  await page.screenshot({ path: join(SHOTS_FOLDER, "drag-edge.png") });
  const target = await cellCentre(page, 0);
  await page.mouse.move(target.x, target.y, { steps: 10 });
  await page.waitForTimeout(150);
  await page.mouse.up();
  await expect.poll(async () => (await stored(page)).slots.indexOf(key)).toBeGreaterThanOrEqual((await stored(page)).pageSize);
  await expectStoredMatchesPage(page);
  await page.reload();
  await expect(grid(page)).toHaveAttribute("data-page-count", "2", { timeout: 30_000 });
  await page.getByRole("button", { name: "Switch to page 2" }).click();
  await expect(entries(page)).toHaveCount(1);
  expect(await shownKeys(page)).toEqual([key]);
  await page.getByRole("button", { name: "Switch to page 1" }).click();
});

test("an icon dropped on another makes 新文件夹 in the target's slot, target first", async ({ page }) => {
  await openLaunchpad(page);
  const [a, , target] = await shownKeys(page);
  const before = await stored(page);
  const slot = before.slots.indexOf(target!);
  const centre = await imageCentre(page, `[data-grid-entry="${target}"]`);
  // One quick jump: resting on the icon in between would make it step aside.
  await drag(page, await imageCentre(page, `[data-grid-entry="${a}"]`), [{ ...centre, rest: 200, steps: 1 }]);
  const folder = page.getByRole("button", { name: "新文件夹" });
  await expect(folder).toBeVisible();
  await expect
    .poll(async () => (await stored(page)).items.find((i) => i.type === "folder"))
    .toMatchObject({ name: "新文件夹", size: "1x1", children: [target, a] });
  const layout = await stored(page);
  const id = layout.items.find((i) => i.type === "folder")!.id!;
  expect(layout.slots.indexOf(`folder:${id}`)).toBe(slot);
  await expectStoredMatchesPage(page);
  await page.screenshot({ path: join(SHOTS_FOLDER, "drag-new-folder.png") });
});

test("the folder is renamed in its panel, and dragging one of its two icons out leaves the other in its slot", async ({ page }) => {
  await openLaunchpad(page);
  const layout = await stored(page);
  const folder = layout.items.find((i) => i.type === "folder")!;
  const slot = layout.slots.indexOf(`folder:${folder.id}`);
  await page.getByRole("button", { name: "新文件夹" }).click();
  const dialog = page.locator('[data-folder-modal="true"]');
  await expect(dialog).toBeVisible();
  await page.getByRole("button", { name: "重命名文件夹 新文件夹" }).click();
  await page.keyboard.press("Control+A");
  await page.keyboard.type("Tools");
  await page.keyboard.press("Enter");
  await expect(dialog).toHaveAttribute("aria-label", "Tools");
  await expect.poll(async () => (await stored(page)).items.find((i) => i.type === "folder")?.name).toBe("Tools");
  await page.screenshot({ path: join(SHOTS_FOLDER, "drag-folder-panel.png") });

  const [kept, moved] = folder.children!;
  const inside = await imageCentre(page, `[data-folder-child="${moved}"]`);
  const outside = await cellCentre(page, 40);
  await drag(page, inside, [{ x: outside.x, y: outside.y, rest: 400 }, outside]);
  await expect(dialog).toHaveCount(0);
  await expect.poll(async () => (await stored(page)).items.some((i) => i.type === "folder")).toBe(false);
  const after = await stored(page);
  expect(after.slots[slot]).toBe(kept);
  expect(after.slots.indexOf(moved!)).toBe(40);
  await expectStoredMatchesPage(page);
});

test("the empty dock takes an icon, and two dock icons change places", async ({ page }) => {
  await openLaunchpad(page);
  const [p, q] = await shownKeys(page);
  const slot = (await page.locator("[data-dock-slot]").first().boundingBox())!;
  await drag(page, await imageCentre(page, `[data-grid-entry="${p}"]`), [{ x: slot.x + slot.width / 2, y: slot.y + slot.height / 2 }]);
  await expect.poll(() => dockKeys(page)).toEqual([p]);
  const dockBox = (await page.locator("[data-dock-item]").first().boundingBox())!;
  await drag(page, await imageCentre(page, `[data-grid-entry="${q}"]`), [{ x: dockBox.x + dockBox.width + 30, y: dockBox.y + dockBox.height / 2 }]);
  await expect.poll(() => dockKeys(page)).toEqual([p, q]);
  const second = await imageCentre(page, `[data-dock-key="${q}"]`);
  const firstBox = (await page.locator(`[data-dock-key="${p}"]`).boundingBox())!;
  await drag(page, second, [{ x: firstBox.x - 20, y: second.y }]);
  await expect.poll(() => dockKeys(page)).toEqual([q, p]);
  await expectStoredMatchesPage(page);
  await expect.poll(async () => (await stored(page)).dockKeys).toEqual([q, p]);
});

test("Escape mid-drag changes nothing and the window stays shown", async ({ page }) => {
  await openLaunchpad(page);
  expectOk(await invokeIn(page, "activate_main_window"));
  await expect.poll(() => windows().listed("main")?.visible, { timeout: 15_000 }).toBe(true);
  const before = await stored(page);
  const [a] = await shownKeys(page);
  const from = await imageCentre(page, `[data-grid-entry="${a}"]`);
  const to = await cellCentre(page, 45);
  await pressUntilDragging(page, from);
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await expect(grid(page)).toHaveAttribute("data-drag-context", "outer");
  await page.keyboard.press("Escape");
  await expect(grid(page)).not.toHaveAttribute("data-drag-context", "outer");
  await page.mouse.up();
  await page.waitForTimeout(800);
  expect(windows().listed("main")?.visible).toBe(true);
  expect(await stored(page)).toEqual(before);
});

test("with reduced motion the ghost never rotates and nothing flies", async ({ page }) => {
  await page.emulateMedia({ reducedMotion: "reduce" });
  await openLaunchpad(page);
  const keys = await shownKeys(page);
  const [a, target] = [keys.find((k) => !k.startsWith("folder:"))!, keys.filter((k) => !k.startsWith("folder:"))[2]!];
  const from = await imageCentre(page, `[data-grid-entry="${a}"]`);
  await pressUntilDragging(page, from);
  const transforms: string[] = [];
  for (let i = 1; i <= 6; i += 1) {
    await page.mouse.move(from.x + i * 90, from.y + 140, { steps: 2 });
    // The ghost's place is held by an animation: its computed transform is what is drawn.
    transforms.push(await page.locator(".launchpad-drag-ghost").evaluate((el) => getComputedStyle(el).transform));
  }
  // No rotation and no scale: a plain translation matrix each time.
  expect(transforms).toHaveLength(6);
  for (const t of transforms) expect(t).toMatch(/^matrix\(1, 0, 0, 1, -?[\d.]+, -?[\d.]+\)$/);
  const centre = await imageCentre(page, `[data-grid-entry="${target}"]`);
  await page.mouse.move(centre.x, centre.y, { steps: 1 });
  await page.waitForTimeout(200);
  await page.mouse.up();
  await expect(page.locator(".launchpad-drop-flight")).toHaveCount(0);
  await expect.poll(async () => (await stored(page)).items.some((i) => i.type === "folder" && i.children?.[0] === target)).toBe(true);
  await expectStoredMatchesPage(page);
});

test("three selected icons fill consecutive cells, each flying from the pointer to its tile", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  const icons = (await shownKeys(page)).filter((k) => !k.startsWith("folder:")).slice(0, 3);
  await selectInSelectionMode(page, windows(), async () => {
    for (const key of icons) await page.locator(`[data-grid-entry="${key}"] [data-icon]`).click();
    await expect(page.locator("[data-selection-toolbar]")).toContainText("已选择：3", { timeout: 5_000 });
  });

  // Three free cells in a row on the shown page, below the icons.
  const before = await stored(page);
  let drop = 24;
  while (drop + 2 < before.pageSize && [0, 1, 2].some((i) => before.slots[drop + i] != null)) drop += 1;
  expect(drop + 2).toBeLessThan(before.pageSize);
  const from = await imageCentre(page, `[data-grid-entry="${icons[0]}"]`);
  const to = await cellCentre(page, drop);
  await pressUntilDragging(page, from);
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await expect(page.locator(".launchpad-drag-ghost-stack")).toHaveCount(2);
  await page.waitForTimeout(150);
  await page.mouse.up();

  // Each flight lands on its tile's icon image; the tiles show again once they have landed.
  await expect(page.locator("[data-drop-flight]")).toHaveCount(3);
  // Once sent on its way, a flight's transform is its end: the tile's icon image.
  const landing = await page.waitForFunction(
    (key) => {
      const flight = document.querySelector<HTMLElement>(`[data-drop-flight="${key}"]`);
      if (flight === null || flight.style.transition === "none") return null;
      const end = /translate3d\(([-\d.]+)px, ([-\d.]+)px/.exec(flight.style.transform);
      const image = document.querySelector(`[data-grid-entry="${key}"] .icon-image`)!.getBoundingClientRect();
      return end && { dx: Math.abs(Number(end[1]) - image.left), dy: Math.abs(Number(end[2]) - image.top) };
    },
    icons[2],
    { polling: "raf" },
  );
  const off = (await landing.jsonValue())!;
  expect(Math.max(off.dx, off.dy)).toBeLessThan(2);
  await expect(page.locator("[data-drop-flight]")).toHaveCount(0);
  await expect(page.locator(`[data-grid-entry="${icons[2]}"]`)).toHaveCSS("opacity", "1");

  await expect.poll(async () => (await stored(page)).slots.indexOf(icons[0]!)).toBe(drop);
  const after = await stored(page);
  expect(icons.map((k) => after.slots.indexOf(k))).toEqual([drop, drop + 1, drop + 2]);
  await expect(page.locator("[data-selection-toolbar]")).not.toContainText("已选择：3");
  await expectStoredMatchesPage(page);
  await page.mouse.click(30, 400);
  await expect(page.getByTestId("launchpad")).toHaveAttribute("data-edit-mode", "false");
});

test("an icon dropped on a dock icon makes a folder there, which turns back into the icon left when the other is dragged out", async ({ page }) => {
  await openLaunchpad(page);
  const dockBefore = await dockKeys(page);
  expect(dockBefore.length).toBeGreaterThanOrEqual(2);
  const target = dockBefore[dockBefore.length - 1]!;
  const dropped = (await shownKeys(page)).find((k) => !k.startsWith("folder:"))!;
  // The dock opens a gap as the icon comes in and its items move: follow the target until it holds still.
  const from = await imageCentre(page, `[data-grid-entry="${dropped}"]`);
  await pressUntilDragging(page, from);
  const first = await imageCentre(page, `[data-dock-key="${target}"]`);
  await page.mouse.move(first.x, first.y, { steps: 8 });
  for (let i = 0; i < 3; i += 1) {
    await page.waitForTimeout(300);
    const now = await imageCentre(page, `[data-dock-key="${target}"]`);
    await page.mouse.move(now.x, now.y, { steps: 3 });
  }
  await page.waitForTimeout(250);
  await page.mouse.up();
  await expect.poll(async () => (await stored(page)).dockKeys.at(-1)).toMatch(/^folder:/);
  const made = await stored(page);
  const folderKey = made.dockKeys.at(-1)!;
  expect(made.dockKeys.slice(0, -1)).toEqual(dockBefore.slice(0, -1));
  expect(made.items.find((i) => `folder:${i.id}` === folderKey)?.children).toEqual([target, dropped]);
  expect(made.slots).not.toContain(dropped);
  await expectStoredMatchesPage(page);

  // Clicks right after a drop are swallowed, and the dock's width still runs: click until it opens.
  const dialog = page.locator('[data-folder-modal="true"]');
  await expect(async () => {
    await page.locator(`[data-dock-key="${folderKey}"]`).click();
    await expect(dialog).toBeVisible({ timeout: 3_000 });
  }).toPass({ timeout: 20_000 });
  // The panel grows out of the dock folder: the icon is measured once the morph has ended (the
  // panel is drawn untransformed) and the icon stands still. A loaded host can stall frames for
  // longer than a sample's interval, so a still box alone is no proof.
  const child = page.locator(`[data-folder-child="${dropped}"] .icon-image`);
  await expect
    .poll(async () => {
      const before = await child.boundingBox();
      await page.waitForTimeout(100);
      const morphing = await dialog.evaluate((el) => !["none", "matrix(1, 0, 0, 1, 0, 0)"].includes(getComputedStyle(el).transform));
      return !morphing && JSON.stringify(before) === JSON.stringify(await child.boundingBox());
    })
    .toBe(true);
  let free = 0;
  while (made.slots[free] != null) free += 1;
  const inside = await imageCentre(page, `[data-folder-child="${dropped}"]`);
  const outside = await cellCentre(page, free);
  await drag(page, inside, [{ x: outside.x, y: outside.y, rest: 400 }, outside]);
  await expect(dialog).toHaveCount(0);
  await expect.poll(async () => (await stored(page)).dockKeys).toEqual(dockBefore);
  const after = await stored(page);
  expect(after.items.some((i) => `folder:${i.id}` === folderKey)).toBe(false);
  expect(after.slots.indexOf(dropped)).toBe(free);
  await expectStoredMatchesPage(page);
});

test("a folder in the last column made 2x2 moves one column left", async ({ page }) => {
  await openLaunchpad(page);
  const cells = await page.locator("[data-grid-item]").evaluateAll((els) => els.map((el) => el.getBoundingClientRect().top));
  const columns = cells.filter((top) => Math.abs(top - cells[0]!) < 1).length;
  const before = await stored(page);
  const folder = before.items.find((i) => i.type === "folder")!;
  const key = `folder:${folder.id}`;
  // A row whose last two cells are free, above a row whose last two are free too.
  const free = (i: number) => before.slots[i] == null || before.slots[i] === key;
  let row = 1;
  while ((row + 2) * columns <= before.pageSize && ![0, 1].every((c) => free(row * columns + columns - 1 - c) && free((row + 1) * columns + columns - 1 - c))) row += 1;
  expect((row + 2) * columns).toBeLessThanOrEqual(before.pageSize);
  const last = row * columns + columns - 1;
  await drag(page, await imageCentre(page, `[data-grid-entry="${key}"]`), [await cellCentre(page, last)]);
  await expect.poll(async () => (await stored(page)).slots.indexOf(key)).toBe(last);

  // A press right after a drop can be taken as the drop's own: open the menu again until the size is stored.
  const sizeItem = page.getByRole("menuitemradio", { name: "2x2" });
  await expect(async () => {
    if (!(await sizeItem.isVisible())) await page.locator(`[data-folder-tile="${folder.id}"]`).click({ button: "right" });
    await sizeItem.click({ timeout: 3_000 });
    await expect.poll(async () => (await stored(page)).items.find((i) => i.id === folder.id), { timeout: 3_000 }).toMatchObject({ size: "2x2" });
  }).toPass({ timeout: 30_000 });
  expect((await stored(page)).slots.indexOf(key)).toBe(last - 1);
  await expectStoredMatchesPage(page);
});

test("an icon dropped on the far side of the next icon in a folder's panel lands in that icon's cell", async ({ page }) => {
  await openLaunchpad(page);
  const folderOf = async (child: string) => (await stored(page)).items.find((i) => i.type === "folder" && i.children?.includes(child));
  // A folder of three icons: one dropped on another, then a third dropped on the folder.
  const [a, b, c] = (await shownKeys(page)).filter((k) => !k.startsWith("folder:"));
  await drag(page, await imageCentre(page, `[data-grid-entry="${a}"]`), [{ ...(await imageCentre(page, `[data-grid-entry="${b}"]`)), rest: 200, steps: 1 }]);
  await expect.poll(async () => (await folderOf(b!))?.children).toEqual([b, a]);
  const folder = (await folderOf(b!))!;
  const key = `folder:${folder.id}`;
  await expect(page.locator(`[data-grid-entry="${key}"]`)).toBeVisible();
  await page.waitForTimeout(400);
  await drag(page, await imageCentre(page, `[data-grid-entry="${c}"]`), [{ ...(await imageCentre(page, `[data-grid-entry="${key}"]`)), rest: 200, steps: 1 }]);
  await expect.poll(async () => (await folderOf(b!))?.children).toEqual([b, a, c]);

  const dialog = page.locator('[data-folder-modal="true"]');
  await expect(async () => {
    await page.locator(`[data-folder-tile="${folder.id}"]`).click();
    await expect(dialog).toBeVisible({ timeout: 3_000 });
  }).toPass({ timeout: 20_000 });
  await page.waitForTimeout(400);
  // Straight onto the right part of the second icon, the side the dragged icon moves toward.
  const tile = (await page.locator(`[data-folder-child="${a}"]`).boundingBox())!;
  await drag(page, await imageCentre(page, `[data-folder-child="${b}"]`), [{ x: tile.x + tile.width * 0.85, y: tile.y + tile.height / 2, rest: 200, steps: 1 }]);
  await expect.poll(async () => (await folderOf(b!))?.children).toEqual([a, b, c]);
  await expect.poll(() => page.locator("[data-folder-child]").evaluateAll((els) => els.map((el) => el.getAttribute("data-folder-child")))).toEqual([a, b, c]);
});
