// The body of scripts/bench-scroll: runs inside the Wine environment that the script set up.
// Frame rates are counted with animation frames: over one second of scrolling the content
// column by 24 px a frame, and over the auto-scroll of a three-icon drag held at the
// column's bottom edge.

import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { launchChromium, startBackend, wholeNumberOption as option } from "./bench-backend.mjs";

const iconCount = option("--icons", 500);
const prefix = process.env.WINEPREFIX;
if (!prefix) throw new Error("WINEPREFIX is not set (run through scripts/bench-scroll)");
const targets = join(prefix, "drive_c", "pinnacove-bench-scroll");
const names = Array.from({ length: iconCount }, (_, i) => `Bench ${String(i + 1).padStart(4, "0")}.txt`);

rmSync(targets, { recursive: true, force: true });
mkdirSync(targets, { recursive: true });
for (const name of names) writeFileSync(join(targets, name), name);

/** Animation frames per second while `during` runs in the page for `ms`. */
const frameRate = (page, ms, script) =>
  page.evaluate(
    async ({ ms, script }) => {
      const step = new Function("el", script);
      const el = document.querySelector("[data-scroll-grid-container]");
      const stamps = [];
      const done = performance.now() + ms;
      await new Promise((resolve) => {
        const tick = (now) => {
          stamps.push(now);
          step(el);
          if (now < done) requestAnimationFrame(tick);
          else resolve();
        };
        requestAnimationFrame(tick);
      });
      return { fps: ((stamps.length - 1) * 1000) / (stamps[stamps.length - 1] - stamps[0]), scrollTop: el.scrollTop };
    },
    { ms, script },
  );

const backend = startBackend();
let browser;
try {
  const url = await backend.address;
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(url);
  await page.waitForFunction(() => window.__PINNACOVE__ !== undefined, null, { timeout: 30_000 });
  const paths = names.map((name) => `C:\\pinnacove-bench-scroll\\${name}`);
  const stats = await page.evaluate((paths) => window.__PINNACOVE__.invoke("import_dropped_paths", { paths }), paths);
  console.log(`imported ${stats.imported_count} of ${iconCount} icons`);
  await page.evaluate(async () => {
    const store = await window.__PINNACOVE__.loadStore("settings.json");
    await store.set("launchpadGridViewMode", "scroll");
  });
  await page.reload();
  await page.waitForFunction((n) => document.querySelectorAll("[data-scroll-sortable-id]").length >= n, iconCount, { timeout: 300_000 });

  const scrolling = [];
  for (let run = 0; run < 3; run += 1) {
    await page.evaluate(() => document.querySelector("[data-scroll-grid-container]").scrollTo(0, 0));
    scrolling.push((await frameRate(page, 1000, "el.scrollTop += 24;")).fps);
  }
  console.log(`scrolling: ${scrolling.map((r) => r.toFixed(1)).join(", ")} fps (target 60)`);

  // Three selected icons dragged to the column's bottom edge: the column scrolls under the drag.
  await page.evaluate(() => document.querySelector("[data-scroll-grid-container]").scrollTo(0, 0));
  await page.mouse.click(1200, 690, { button: "right" });
  await page.getByRole("menuitem", { name: "批量选择图标" }).click();
  const ids = await page.evaluate(() => [...document.querySelectorAll("[data-scroll-sortable-id]")].slice(0, 3).map((el) => el.getAttribute("data-scroll-sortable-id")));
  for (const id of ids) await page.locator(`[data-scroll-sortable-id="${id}"] [data-icon]`).click();
  const box = await page.locator(`[data-scroll-sortable-id="${ids[0]}"]`).boundingBox();
  const column = await page.locator("[data-scroll-grid-container]").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 30);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 12, box.y + 30, { steps: 3 });
  await page.mouse.move(column.x + column.width / 2, column.y + column.height - 10, { steps: 10 });
  const drag = await frameRate(page, 1500, "");
  await page.mouse.up();
  console.log(`three-icon drag with auto-scroll: ${drag.fps.toFixed(1)} fps, column scrolled to ${drag.scrollTop} px (target 60)`);
} finally {
  await browser?.close();
  await backend.stop();
  rmSync(targets, { recursive: true, force: true });
}
