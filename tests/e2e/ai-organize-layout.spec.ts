import { expect, test, type Page } from "@playwright/test";
import { join } from "node:path";

import { SHOTS_FOLDER, shareBackendWithTargets } from "./targetFolderBackend";
import { expectOk, invokeIn } from "./windowPages";

// The launchpad's assistant mode with its pane open, in a page whose view keeps its size (as
// any window that cannot grow by the pane): the mode's toolbar and the grid lay out in the
// column beside the pane, so no button and no icon sits behind it.
const names = Array.from({ length: 14 }, (_, i) => `Layout ${String(i + 1).padStart(2, "0")}.txt`);
const { windows, targetsWindows } = shareBackendWithTargets("pinnacove-e2e-ai-layout", names);

const shots = process.env.PINNACOVE_E2E_SHOTS ?? SHOTS_FOLDER;
const LAYOUT_KEY = "pinnacove.launchpad.layout.v1";

// The stored layout once the page has stopped writing it.
async function settledLayout(page: Page): Promise<string> {
  let last: unknown = "";
  await expect
    .poll(
      async () => {
        const now = expectOk(await invokeIn(page, "get_layout_payload", { key: LAYOUT_KEY }));
        const settled = typeof now === "string" && now === last;
        last = now;
        return settled;
      },
      { intervals: [700], timeout: 20_000 },
    )
    .toBe(true);
  return last as string;
}

/** The tiles' entries in the order they are read: row by row, left to right. */
function readingOrder(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    [...document.querySelectorAll("[data-grid-entry]")]
      .map((t) => ({ key: t.getAttribute("data-grid-entry") ?? "", r: t.getBoundingClientRect() }))
      .sort((a, b) => Math.round(a.r.top - b.r.top) || a.r.left - b.r.left)
      .map((t) => t.key),
  );
}

interface Box {
  label: string;
  left: number;
  right: number;
  clipped: boolean;
}

/** The toolbar's buttons and the grid's tiles on screen, and where the pane begins. */
function measure(page: Page) {
  return page.evaluate(() => {
    const pane = document.querySelector(".launchpad-ai-organize-pane")!.getBoundingClientRect();
    const box = (el: Element, label: string) => {
      const r = el.getBoundingClientRect();
      return { label, left: r.left, right: r.right, clipped: (el as HTMLElement).scrollWidth > (el as HTMLElement).clientWidth + 1 };
    };
    const buttons = [...document.querySelectorAll("[data-ai-organize-toolbar] button")].map((b) => box(b, b.textContent ?? ""));
    // Only the shown page draws its tiles.
    const tiles = [...document.querySelectorAll("[data-grid-entry]")].map((t) => box(t, t.getAttribute("data-grid-entry") ?? ""));
    const toolbar = document.querySelector("[data-ai-organize-toolbar]")!.getBoundingClientRect();
    const windowButtons = document.querySelector('[aria-label="收起 AI 整理"]')!.parentElement!.getBoundingClientRect();
    return { paneLeft: pane.left, toolbarRight: toolbar.right, windowButtonsLeft: windowButtons.left, buttons, tiles };
  });
}

function outside(boxes: Box[], paneLeft: number): string[] {
  return boxes.filter((b) => b.left < 0 || b.right > paneLeft + 0.5).map((b) => `${b.label} ${b.left}-${b.right}`);
}

test("the assistant mode's toolbar and grid stay beside its pane", async ({ context }) => {
  test.setTimeout(240_000);
  const page = await context.newPage();
  await windows().open(page, "main");
  const paths = names.map((name) => `${targetsWindows()}\\${name}`);
  expect(expectOk(await invokeIn(page, "import_dropped_paths", { paths }))).toMatchObject({ imported_count: names.length });

  for (const size of [
    { width: 1180, height: 760 },
    { width: 1440, height: 900 },
  ]) {
    await page.setViewportSize(size);
    await page.reload();
    await expect(page.locator("[data-grid-entry]")).toHaveCount(names.length, { timeout: 30_000 });
    const before = await settledLayout(page);
    const order = await readingOrder(page);

    await page.getByRole("button", { name: "打开 AI 整理" }).click();
    await expect(page.getByTestId("ai-organize-panel")).toBeVisible();
    const exit = page.locator("[data-ai-organize-toolbar]").getByRole("button", { name: "不保存退出" });
    await expect(exit).toBeVisible();

    // The grid reflows once it sees its narrower column.
    await expect
      .poll(async () => {
        const m = await measure(page);
        return [...outside(m.buttons, m.paneLeft), ...outside(m.tiles, m.paneLeft)];
      }, { timeout: 10_000 })
      .toEqual([]);
    const m = await measure(page);
    expect(m.paneLeft).toBe(size.width - 460);
    expect(m.buttons.map((b) => b.label)).toEqual(["收起侧栏", "保存预览", "不保存退出"]);
    expect(m.buttons.filter((b) => b.clipped)).toEqual([]);
    // The window buttons stay beside the toolbar, not under it.
    expect(m.toolbarRight).toBeLessThanOrEqual(m.windowButtonsLeft);
    // The narrower pages show the icons in the order they are read without the pane.
    expect(await readingOrder(page)).toEqual(order.slice(0, m.tiles.length));
    await page.screenshot({ path: join(shots, `ai-organize-layout-${size.width}x${size.height}.png`) });

    await exit.click();
    await expect(page.getByTestId("ai-organize-panel")).toBeHidden();
    // What the column showed was never written: the grid and the stored layout are as before.
    await expect.poll(() => readingOrder(page)).toEqual(order);
    expect(await settledLayout(page)).toBe(before);
  }
});
