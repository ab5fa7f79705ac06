import { expect, test, type Page } from "@playwright/test";
import { join } from "node:path";

import { shareBackendWithTargets } from "./targetFolderBackend";
import { expectOk, invokeIn } from "./windowPages";
import { expectHoverLiftAndPress, expectImportGlow } from "./tileMotion";

// The scroll view against the real exe: switching to it, groups made, edited,
// reordered and deleted in the sidebar, icons dragged onto a group, keyboard
// moves, the migration of a stored version 8 payload, and what a reload keeps.
// One back end; the tests build on each other in order.
const SCROLL_KEY = "pinnacove.launchpad.layout.scroll.v1";
const SHOTS = process.env.PINNACOVE_SCROLL_SHOTS ?? join(__dirname, "..", "..", "build", "e2e-shots", "scroll");
const COUNT = 24;
const names = Array.from({ length: COUNT }, (_, i) => `Scroll ${String(i + 1).padStart(2, "0")}.txt`);

const { windows, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-scroll", names);

interface StoredGroup {
  id: string;
  name: string;
  icon: string;
  itemIds: string[];
}
interface Stored {
  version: number;
  slots: Array<string | null>;
  geometryKey: string;
  scrollGroups: StoredGroup[];
}

async function stored(page: Page): Promise<Stored | null> {
  const text = expectOk(await invokeIn(page, "get_layout_payload", { key: SCROLL_KEY }));
  return typeof text === "string" ? (JSON.parse(text) as Stored) : null;
}

/** Waits until the page has stopped storing its arrangement: two reads half a second apart agree. */
async function storeSettled(page: Page): Promise<void> {
  let previous: unknown = undefined;
  await expect
    .poll(
      async () => {
        const text = expectOk(await invokeIn(page, "get_layout_payload", { key: SCROLL_KEY }));
        const same = text === previous;
        previous = text;
        return same;
      },
      { intervals: [500], timeout: 30_000 },
    )
    .toBe(true);
}

const sidebar = (page: Page) => page.locator("[data-scroll-group-sidebar]");
const entry = (page: Page, name: string) => sidebar(page).locator("[data-scroll-group-id]").filter({ hasText: name });
const tiles = (page: Page) => page.locator("[data-scroll-grid-page] [data-scroll-sortable-id]");

async function shownIds(page: Page): Promise<string[]> {
  return tiles(page).evaluateAll((els) => els.map((el) => el.getAttribute("data-scroll-sortable-id")!));
}

async function groupNames(page: Page): Promise<string[]> {
  return sidebar(page)
    .locator("[data-scroll-group-id]")
    .evaluateAll((els) => els.map((el) => el.querySelector("[title]")?.getAttribute("title") ?? el.textContent ?? ""));
}

async function storedGroup(page: Page, name: string): Promise<StoredGroup | undefined> {
  return (await stored(page))?.scrollGroups.find((g) => g.name === name);
}

async function centre(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const box = (await page.locator(selector).first().boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + Math.min(box.height / 2, 40) };
}

/** A grid drag: press, move past the 7 px tolerance, then a path with rests, and the release. */
async function gridDrag(page: Page, from: { x: number; y: number }, path: Array<{ x: number; y: number; rest?: number }>): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 12, from.y, { steps: 3 });
  for (const point of path) {
    await page.mouse.move(point.x, point.y, { steps: 10 });
    await page.waitForTimeout(point.rest ?? 150);
  }
  await page.mouse.up();
}

async function openLaunchpad(page: Page): Promise<void> {
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

async function storeOrder(page: Page): Promise<string[]> {
  const icons = expectOk(await invokeIn(page, "get_icons", { iconSize: 48 })) as Array<{ id: string }>;
  return icons.map((i) => i.id);
}

async function addGroup(page: Page, icon: string, expectedName: string, shot?: string): Promise<void> {
  await sidebar(page).getByRole("button", { name: "添加分组" }).click();
  const dialog = page.getByRole("dialog", { name: "创建分组" });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByRole("textbox")).toHaveValue("工作");
  await dialog.getByRole("button", { name: icon, exact: true }).click();
  await expect(dialog.getByRole("textbox")).toHaveValue(expectedName);
  if (shot) await page.screenshot({ path: join(SHOTS, shot) });
  await dialog.getByRole("button", { name: "创建" }).click();
  await expect(dialog).toBeHidden();
  await expect(entry(page, expectedName)).toHaveAttribute("aria-current", "page");
}

test("the background menu switches to the scroll view: one group holding every icon in store order", async ({ page }) => {
  test.setTimeout(180_000);
  await openLaunchpad(page);
  const paths = names.map((name) => `${targetsWindows()}\\${name}`);
  expect(expectOk(await invokeIn(page, "import_dropped_paths", { paths }))).toMatchObject({ imported_count: COUNT });
  await page.reload();
  await expect(page.locator("[data-grid-entry]")).toHaveCount(COUNT, { timeout: 30_000 });
  // A menu that closes under a late re-render is opened again.
  await expect(async () => {
    await page.mouse.click(30, 400, { button: "right" });
    await page.getByRole("menuitem", { name: "网格模式" }).click({ timeout: 5_000 });
    await page.getByRole("menuitemradio", { name: "侧栏滚动" }).click({ timeout: 5_000 });
    await expect(sidebar(page)).toBeVisible({ timeout: 15_000 });
  }).toPass({ timeout: 90_000 });
  await expect(sidebar(page).locator("[data-scroll-group-id]")).toHaveCount(1);
  await expect(entry(page, "网格 1")).toHaveAttribute("aria-current", "page");
  await expect(entry(page, "网格 1").locator("[data-scroll-group-count]")).toHaveText(`${COUNT} 项`);
  const order = await storeOrder(page);
  await expect.poll(() => shownIds(page)).toEqual(order);
  await expect
    .poll(async () => (await stored(page))?.scrollGroups)
    .toEqual([{ id: "scroll-group-migrated-1", name: "网格 1", icon: "grid", itemIds: order }]);
  expect((await stored(page))!.geometryKey).toMatch(/:scroll$/);
  await page.screenshot({ path: join(SHOTS, "sidebar-wide-light.png") });
});

test("a group made after picking “code” is named 开发; icons dragged onto its entry land last there", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(sidebar(page)).toBeVisible({ timeout: 30_000 });
  await addGroup(page, "开发", "开发", "editor-light.png");
  await expect(tiles(page)).toHaveCount(0);
  await entry(page, "网格 1").click();
  await expect(entry(page, "网格 1")).toHaveAttribute("aria-current", "page");
  await expect(tiles(page)).toHaveCount(COUNT);

  for (const round of [0, 1]) {
    const id = (await shownIds(page))[0]!;
    const from = await centre(page, `[data-scroll-sortable-id="${id}"]`);
    const target = await centre(page, `[data-scroll-group-id]:has-text("开发")`);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 12, from.y, { steps: 3 });
    await page.mouse.move(target.x, target.y, { steps: 12 });
    await expect(entry(page, "开发")).toHaveAttribute("aria-current", "page");
    await expect(entry(page, "开发")).toHaveAttribute("data-drop-target", "true");
    if (round === 0) await page.screenshot({ path: join(SHOTS, "drag-over-sidebar-light.png") });
    await page.mouse.up();
    await expect.poll(async () => (await storedGroup(page, "开发"))?.itemIds.at(-1)).toBe(id);
    await expect(entry(page, "开发").locator("[data-scroll-group-count]")).toHaveText(`${round + 1} 项`);
    await expect(entry(page, "网格 1").locator("[data-scroll-group-count]")).toHaveText(`${COUNT - round - 1} 项`);
    await expect.poll(() => shownIds(page).then((ids) => ids.at(-1))).toBe(id);
    await entry(page, "网格 1").click();
  }
});

test("dragging the third entry above the first keeps the shown group shown; deleting hands items on", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(sidebar(page)).toBeVisible({ timeout: 30_000 });
  await addGroup(page, "游戏", "游戏");
  await entry(page, "开发").click();
  await expect(entry(page, "开发")).toHaveAttribute("aria-current", "page");
  const third = await centre(page, `[data-scroll-group-id]:has-text("游戏")`);
  const first = (await entry(page, "网格 1").boundingBox())!;
  await page.mouse.move(third.x, third.y);
  await page.mouse.down();
  await page.mouse.move(third.x, third.y - 10, { steps: 3 });
  await page.mouse.move(third.x, first.y + 4, { steps: 12 });
  await page.waitForTimeout(200);
  await page.mouse.up();
  await expect.poll(() => groupNames(page)).toEqual(["游戏", "网格 1", "开发"]);
  await expect(entry(page, "开发")).toHaveAttribute("aria-current", "page");
  await expect.poll(async () => (await stored(page))?.scrollGroups.map((g) => g.name)).toEqual(["游戏", "网格 1", "开发"]);

  // Deleting 开发 (third) hands its two icons to 网格 1, which is shown next.
  const moved = (await storedGroup(page, "开发"))!.itemIds;
  await entry(page, "开发").click({ button: "right" });
  await page.getByRole("menuitem", { name: "删除分组" }).click();
  await expect.poll(() => groupNames(page)).toEqual(["游戏", "网格 1"]);
  await expect(entry(page, "网格 1")).toHaveAttribute("aria-current", "page");
  await expect.poll(async () => (await storedGroup(page, "网格 1"))?.itemIds.slice(-2)).toEqual(moved);
  await expect(entry(page, "网格 1").locator("[data-scroll-group-count]")).toHaveText(`${COUNT} 项`);
  // The last group left cannot be deleted.
  await entry(page, "游戏").click({ button: "right" });
  await page.getByRole("menuitem", { name: "删除分组" }).click();
  await expect.poll(() => groupNames(page)).toEqual(["网格 1"]);
  await entry(page, "网格 1").click({ button: "right" });
  await expect(page.getByRole("menuitem", { name: "删除分组" })).toHaveAttribute("data-disabled", "");
  await page.keyboard.press("Escape");
});

test("Space, ArrowLeft, Space reorders; a pointer drag afterwards keeps that order; both survive a reload", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(tiles(page)).toHaveCount(COUNT, { timeout: 30_000 });
  const before = await shownIds(page);
  await page.locator(`[data-scroll-sortable-id="${before[1]}"]`).focus();
  await page.keyboard.press("Space");
  const grid = page.locator("[data-scroll-grid-page]");
  await expect(grid).toHaveAttribute("data-keyboard-moving", before[1]!);
  // The sensor starts listening for moves a tick after the pick-up; a move to the left edge cannot overshoot.
  const swapped = [before[1]!, before[0]!, ...before.slice(2)];
  await expect(async () => {
    await page.keyboard.press("ArrowLeft");
    expect(await shownIds(page)).toEqual(swapped);
  }).toPass({ timeout: 15_000 });
  await page.keyboard.press("Space");
  await expect(grid).not.toHaveAttribute("data-keyboard-moving", /./);
  await expect.poll(() => shownIds(page)).toEqual(swapped);
  await expect.poll(async () => (await storedGroup(page, "网格 1"))?.itemIds).toEqual(swapped);

  // Drag the fourth icon onto the right quarter of the fifth: only those two trade places.
  const fourth = await centre(page, `[data-scroll-sortable-id="${swapped[3]}"]`);
  const fifthBox = (await page.locator(`[data-scroll-sortable-id="${swapped[4]}"]`).boundingBox())!;
  await gridDrag(page, fourth, [{ x: fifthBox.x + fifthBox.width * 0.88, y: fourth.y, rest: 400 }]);
  const expected = [...swapped.slice(0, 3), swapped[4]!, swapped[3]!, ...swapped.slice(5)];
  await expect.poll(() => shownIds(page)).toEqual(expected);
  await expect.poll(async () => (await storedGroup(page, "网格 1"))?.itemIds).toEqual(expected);

  await page.reload();
  await expect(tiles(page)).toHaveCount(COUNT, { timeout: 30_000 });
  expect(await shownIds(page)).toEqual(expected);
});

test("a stored version 8 payload with two groups and page size 20 is split by its pages", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(tiles(page)).toHaveCount(COUNT, { timeout: 30_000 });
  // A write of the page's own arrangement landing after the seeded text would replace it.
  await storeSettled(page);
  const order = await storeOrder(page);
  const payload = {
    version: 8,
    items: order.map((key) => ({ type: "icon", key })),
    slots: order,
    dockKeys: [],
    pageSize: 20,
    columns: 5,
    scrollGroups: [
      { id: "old-a", name: "Old A", icon: "briefcase", itemIds: [] },
      { id: "old-b", name: "Old B", icon: "code", itemIds: [] },
    ],
  };
  expectOk(await invokeIn(page, "set_layout_payload", { key: SCROLL_KEY, payload: JSON.stringify(payload) }));
  await page.reload();
  await expect(sidebar(page).locator("[data-scroll-group-id]")).toHaveCount(2, { timeout: 30_000 });
  await expect(entry(page, "Old A").locator("[data-scroll-group-count]")).toHaveText("20 项");
  await expect(entry(page, "Old B").locator("[data-scroll-group-count]")).toHaveText(`${COUNT - 20} 项`);
  await expect.poll(() => shownIds(page)).toEqual(order.slice(0, 20));
  await expect.poll(async () => (await stored(page))?.version).toBe(9);
  const groups = (await stored(page))!.scrollGroups;
  expect(groups.map((g) => g.itemIds)).toEqual([order.slice(0, 20), order.slice(20)]);
  await page.reload();
  await expect(entry(page, "Old B").locator("[data-scroll-group-count]")).toHaveText(`${COUNT - 20} 项`, { timeout: 30_000 });
});

test("the add-icon tile's new icon lands last in the shown group and glows; a reload keeps it there", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(entry(page, "Old B")).toBeVisible({ timeout: 30_000 });
  await entry(page, "Old B").click();
  await expect(entry(page, "Old B")).toHaveAttribute("aria-current", "page");
  await expect(tiles(page)).toHaveCount(COUNT - 20);
  await page.locator("[data-scroll-add-icon]").click();
  const dialog = page.getByTestId("add-icon-dialog");
  await expect(dialog.getByRole("heading", { name: "添加图标" })).toBeVisible();
  await dialog.getByRole("tab", { name: "网页" }).click();
  await dialog.getByLabel("网页地址").fill("https://docs.example.com/scroll");
  await dialog.getByLabel("显示名称").fill("Scroll Site");
  await dialog.getByTestId("add-icon-submit").click();
  await expect(dialog).toHaveCount(0);
  const icons = expectOk(await invokeIn(page, "get_icons", { iconSize: 48 })) as Array<{ id: string; name: string }>;
  const added = icons.find((icon) => icon.name === "Scroll Site")?.id;
  expect(added).toBeTruthy();
  await expect(entry(page, "Old B")).toHaveAttribute("aria-current", "page");
  await expect.poll(() => shownIds(page).then((ids) => ids.at(-1))).toBe(added);
  await expectImportGlow(page.locator(`[data-scroll-sortable-id="${added}"] [data-icon]`));
  await expect.poll(async () => (await storedGroup(page, "Old B"))?.itemIds.at(-1)).toBe(added);
  await expect(entry(page, "Old B").locator("[data-scroll-group-count]")).toHaveText(`${COUNT - 20 + 1} 项`);
  await expect(entry(page, "Old A").locator("[data-scroll-group-count]")).toHaveText("20 项");

  await page.reload();
  await expect(entry(page, "Old B").locator("[data-scroll-group-count]")).toHaveText(`${COUNT - 20 + 1} 项`, { timeout: 30_000 });
  expect((await storedGroup(page, "Old B"))?.itemIds.at(-1)).toBe(added);
});

test("the column scrolls on the compositor; drawn in software, the header glass drops its blur while it scrolls and the sidebar keeps it", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(tiles(page).first()).toBeVisible({ timeout: 30_000 });
  const column = page.locator("[data-scroll-grid-container]");
  expect(await column.evaluate((el) => getComputedStyle(el).willChange)).toBe("scroll-position");
  // A short window, so that the group's rows overflow the column.
  await page.setViewportSize({ width: 1280, height: 400 });
  const drawing = await page.evaluate(() => document.documentElement.dataset.drawing ?? null);
  try {
    await expect.poll(() => column.evaluate((el) => el.scrollHeight - el.clientHeight)).toBeGreaterThan(40);
    const search = page.getByPlaceholder(/搜索应用/);
    const blurOf = (locator: typeof search) => locator.evaluate((el) => getComputedStyle(el).backdropFilter);
    const settled = { search: await blurOf(search), sidebar: await blurOf(page.locator(".launchpad-scroll-sidebar")) };
    expect(settled.search).toMatch(/blur/);
    expect(settled.sidebar).toMatch(/blur/);
    // Read inside the scroll event, after the view's own listener ran: no timing involved.
    const during = await page.evaluate(async () => {
      document.documentElement.dataset.drawing = "software";
      const el = document.querySelector<HTMLElement>("[data-scroll-grid-container]")!;
      const input = document.querySelector<HTMLElement>("input[placeholder^='搜索应用']")!;
      const side = document.querySelector<HTMLElement>(".launchpad-scroll-sidebar")!;
      const seen = new Promise<{ search: string; sidebar: string }>((resolve) =>
        el.addEventListener("scroll", () => resolve({ search: getComputedStyle(input).backdropFilter, sidebar: getComputedStyle(side).backdropFilter }), { once: true }),
      );
      el.scrollTop = 40;
      return seen;
    });
    expect(during).toEqual({ search: "none", sidebar: settled.sidebar });
    // Still again: the blur comes back.
    await expect.poll(() => blurOf(search)).toBe(settled.search);
  } finally {
    await page.evaluate((was) => {
      if (was === null) delete document.documentElement.dataset.drawing;
      else document.documentElement.dataset.drawing = was;
    }, drawing);
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

test("a scroll tile lifts on hover over a soft surface and sinks when pressed", async ({ page }) => {
  await openLaunchpad(page);
  const first = page.locator("[data-scroll-sortable-id] [data-icon]").first();
  await expect(first).toBeVisible({ timeout: 30_000 });
  const away = { x: 1250, y: 60 };
  await page.mouse.move(away.x, away.y);
  const surface = () => first.evaluate((el) => getComputedStyle(el).backgroundColor);
  await expect.poll(surface).toBe("rgba(0, 0, 0, 0)");
  const box = (await first.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await expect.poll(surface).not.toBe("rgba(0, 0, 0, 0)");
  await expectHoverLiftAndPress(page, first, away);
});

test("screenshots: the compact sidebar, and the view in the dark theme", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(sidebar(page)).toBeVisible({ timeout: 30_000 });
  await sidebar(page).getByRole("button", { name: "收起侧栏" }).click();
  await expect(page.locator(".launchpad-scroll-sidebar-compact")).toBeVisible();
  await expect(sidebar(page).getByRole("button", { name: "展开侧栏" })).toHaveAttribute("aria-pressed", "true");
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(SHOTS, "sidebar-compact-light.png") });
  await page.evaluate(async () => {
    const store = await window.__PINNACOVE__!.loadStore("settings.json");
    await store.set("themeMode", "dark");
  });
  await page.reload();
  await expect(sidebar(page)).toBeVisible({ timeout: 30_000 });
  await expect(page.locator("html")).toHaveClass(/dark/);
  await page.screenshot({ path: join(SHOTS, "sidebar-wide-dark.png") });
  await sidebar(page).getByRole("button", { name: "收起侧栏" }).click();
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(SHOTS, "sidebar-compact-dark.png") });
  await sidebar(page).getByRole("button", { name: "展开侧栏" }).click();
  await expect(page.locator(".launchpad-scroll-sidebar-compact")).toHaveCount(0);

  // A drag held over the other group's entry, in the dark theme; the drop moves the icon there.
  await entry(page, "Old A").click();
  await expect(entry(page, "Old A")).toHaveAttribute("aria-current", "page");
  const other = "Old B";
  const first = (await shownIds(page))[0]!;
  const from = await centre(page, `[data-scroll-sortable-id="${first}"]`);
  const over = await centre(page, `[data-scroll-group-id]:has-text("${other}")`);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 12, from.y, { steps: 3 });
  await page.mouse.move(over.x, over.y, { steps: 12 });
  await expect(entry(page, other)).toHaveAttribute("data-drop-target", "true");
  await page.screenshot({ path: join(SHOTS, "drag-over-sidebar-dark.png") });
  await page.mouse.up();
  await expect.poll(async () => (await storedGroup(page, other))?.itemIds.at(-1)).toBe(first);
  await sidebar(page).getByRole("button", { name: "添加分组" }).click();
  await page.getByRole("dialog", { name: "创建分组" }).getByRole("button", { name: "设计", exact: true }).click();
  await page.screenshot({ path: join(SHOTS, "editor-dark.png") });
  await page.keyboard.press("Escape");
  await expect(page.getByRole("dialog")).toBeHidden();
});

test("the shrunken ghost over an entry's glyph leaves that entry's name and count readable, wide and compact", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(sidebar(page)).toBeVisible({ timeout: 30_000 });
  const overlaps = (a: { x: number; y: number; width: number; height: number }, b: typeof a) =>
    a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  for (const compact of [false, true]) {
    if (compact) {
      await sidebar(page).getByRole("button", { name: "收起侧栏" }).click();
      await expect(page.locator(".launchpad-scroll-sidebar-compact")).toBeVisible();
    }
    const entries = sidebar(page).locator("[data-scroll-group-id]");
    await entries.first().click();
    await expect(entries.first()).toHaveAttribute("aria-current", "page");
    const target = entries.nth(1);
    const id = (await shownIds(page))[0]!;
    const from = await centre(page, `[data-scroll-sortable-id="${id}"]`);
    // The sidebar settles its width after a toggle: the glyph is measured once it stands still.
    let glyph = (await target.locator("span").first().boundingBox())!;
    await expect
      .poll(async () => {
        const before = glyph;
        glyph = (await target.locator("span").first().boundingBox())!;
        return glyph.x === before.x && glyph.y === before.y;
      })
      .toBe(true);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 12, from.y, { steps: 3 });
    await page.mouse.move(glyph.x + glyph.width / 2, glyph.y + glyph.height / 2, { steps: 12 });
    await expect(target).toHaveAttribute("data-drop-target", "true");
    const ghost = page.locator(".launchpad-drag-ghost");
    // The ghost eases after the pointer: read it once it has come to rest.
    let box = (await ghost.boundingBox())!;
    await expect
      .poll(async () => {
        const before = box;
        box = (await ghost.boundingBox())!;
        return box.width === (compact ? 47 : 37) && box.x === before.x && box.y === before.y;
      })
      .toBe(true);
    const labels = await target.locator("span.truncate, [data-scroll-group-count]").evaluateAll((els) =>
      els.map((el) => {
        const r = el.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      }),
    );
    expect(labels.length).toBeGreaterThan(0);
    for (const label of labels) expect(overlaps(box, label), `ghost ${JSON.stringify(box)} over label ${JSON.stringify(label)}`).toBe(false);
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await expect(page.locator("[data-scroll-grid]")).not.toHaveAttribute("data-drag-context", /.+/);
  }
  await sidebar(page).getByRole("button", { name: "展开侧栏" }).click();
  await expect(page.locator(".launchpad-scroll-sidebar-compact")).toHaveCount(0);
});

test("an overflowing dock stays inside the content column beside the sidebar, wide and compact", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  await expect(sidebar(page)).toBeVisible({ timeout: 30_000 });
  await storeSettled(page);
  const before = expectOk(await invokeIn(page, "get_layout_payload", { key: SCROLL_KEY })) as string;
  const ids = await storeOrder(page);
  const payload = { version: 9, items: ids.map((key) => ({ type: "icon", key })), slots: [], dockKeys: ids.slice(0, 20) };
  expectOk(await invokeIn(page, "set_layout_payload", { key: SCROLL_KEY, payload: JSON.stringify(payload) }));
  await page.reload();
  await expect(page.locator("[data-dock-item]")).toHaveCount(20, { timeout: 30_000 });
  await expect(page.getByRole("scrollbar", { name: "滚动 Dock" })).toBeVisible();
  for (const compact of [false, true]) {
    if (compact) {
      await sidebar(page).getByRole("button", { name: "收起侧栏" }).click();
      await expect(page.locator(".launchpad-scroll-sidebar-compact")).toBeVisible();
    }
    // The sidebar's width eases after a toggle: read both once the column and the dock stand still.
    const boxes = async () => ({
      dock: (await page.locator("[data-dock]").boundingBox())!,
      column: (await page.locator("[data-scroll-grid-container]").boundingBox())!,
    });
    let now = await boxes();
    await expect
      .poll(async () => {
        const last = now;
        now = await boxes();
        return JSON.stringify(now) === JSON.stringify(last);
      }, { intervals: [400] })
      .toBe(true);
    const { dock } = now;
    const column = { left: now.column.x, right: now.column.x + now.column.width };
    expect(column.right).toBe(1280);
    expect(dock.x).toBeGreaterThanOrEqual(column.left + 31);
    expect(dock.x + dock.width).toBeLessThanOrEqual(column.right - 31);
    // Centred in the column.
    expect(Math.abs(dock.x + dock.width / 2 - (column.left + column.right) / 2)).toBeLessThan(2);
    await page.screenshot({ path: join(SHOTS, `dock-overflow-${compact ? "compact" : "wide"}.png`) });
  }
  await sidebar(page).getByRole("button", { name: "展开侧栏" }).click();
  expectOk(await invokeIn(page, "set_layout_payload", { key: SCROLL_KEY, payload: before }));
  await page.reload();
});
