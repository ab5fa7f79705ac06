// The drag part of scripts/bench-grid: a scripted drag of the first icon of the shown page
// with real pointer events, resting between tiles so that the others make room, then held
// in the right edge band until the page turns, then resting on the new page, for a fixed
// time. Reports the frame rate over the drag and the 95th percentile of the main thread's
// script time per frame, from a Chromium trace.

import { describeFrames, describeSlowFrames, percentile, profileFunctions, traceFrames } from "./bench-frames.mjs";

const REST_MS = 380; // longer than the evasion dwell (250 ms) and its cooldown
const SPEED = 0.9; // px per ms while gliding
const STEP_MS = 8; // one pointer move per this many ms, like a 120 Hz mouse

// The polls made while the drag is traced read the DOM with plain page.evaluate calls:
// page.$$eval and locators run Playwright's selector engine in the page, which the trace
// counts as the page's own script.
const shownOrder = (page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll("[data-grid-entry]"), (el) => `${el.getAttribute("data-grid-entry")}@${el.style.gridColumn}/${el.style.gridRow}`).join(","),
  );
const currentPage = (page) => page.evaluate(() => document.querySelector("[data-paged-grid]")?.getAttribute("data-current-page") ?? null);

async function cellRects(page) {
  return page.$$eval("[data-grid-page] [data-grid-item]", (els) =>
    els.map((el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }),
  );
}

/** Runs one drag of `seconds`; resolves with its figures. */
export async function benchDragOnce(page, { seconds = 5, trace = {} } = {}) {
  const grid = page.locator("[data-paged-grid]");
  // The grid's page boxes move while a page turn slides them: the cells are measured once it has
  // settled (the turn back at the end of a run is still sliding when the next run begins). A
  // build that slides a copy of the old page marks no slide, but the copy holds tiles too.
  await page.waitForFunction(
    () =>
      document.querySelector("[data-paged-grid][data-page-sliding]") === null &&
      document.querySelectorAll("[data-grid-entry]").length === document.querySelectorAll("[data-grid-page] [data-grid-entry]").length,
  );
  const cells = await cellRects(page);
  const columns = Number(
    await page.locator("[data-grid-page]").evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(" ").length),
  );
  const container = await page.locator("[data-grid-container]").boundingBox();
  const first = await page.locator("[data-grid-page] [data-grid-entry] .icon-image").first().boundingBox();
  if (cells.length < columns * 3 || container === null || first === null) throw new Error("the grid is too small to drag over");
  // The gap right of a cell, at the height of its picture: the dragged icon's side meets the
  // neighbour's, which asks for room rather than a folder.
  const gapAfter = (index) => ({ x: cells[index].right + 4, y: cells[index].top + 28 });
  const rests = [gapAfter(3), gapAfter(columns + 5), gapAfter(2 * columns + 2), gapAfter(columns + 1), gapAfter(6)];

  let pointer = { x: first.x + first.width / 2, y: first.y + first.height / 2 };
  await page.mouse.move(pointer.x, pointer.y);
  await page.mouse.down();
  await page.waitForFunction(() => document.querySelector("[data-paged-grid]")?.getAttribute("data-drag-context") === "outer", null, {
    timeout: 10_000,
  });

  const startedPage = await currentPage(page);
  const orders = new Set([await shownOrder(page)]);
  let evasions = 0;
  let switched = false;
  const until = Date.now() + seconds * 1000;
  let moves = 0;
  // The moves go to the browser's input as they are, with the left button held, as
  // page.mouse.move sends them. page.mouse.move also watches every move with the button down for
  // an HTML drag starting: two script evaluations in the page, a timer and a mousemove listener
  // per move, which the trace counted as the page's script (the grid uses pointer events only).
  const input = await page.context().newCDPSession(page);
  const move = async (x, y) => {
    moves += 1;
    await input.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y, button: "left", buttons: 1, force: 0.5 });
  };
  // The pointer follows the path in real time: when the page is slow to take a move, the next
  // one goes to where a hand would be by then, so a slow page gets fewer moves, not a slower hand.
  const glide = async (to) => {
    const from = pointer;
    const duration = Math.hypot(to.x - from.x, to.y - from.y) / SPEED;
    const begun = Date.now();
    for (;;) {
      const now = Date.now();
      if (now >= until) return;
      const f = Math.min(1, (now - begun) / Math.max(1, duration));
      pointer = { x: from.x + (to.x - from.x) * f, y: from.y + (to.y - from.y) * f };
      await move(pointer.x, pointer.y);
      if (f >= 1) return;
      const wait = STEP_MS - (Date.now() - now);
      if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    }
  };
  const rest = async (ms) => {
    const end = Math.min(until, Date.now() + ms);
    // A slight tremble keeps pointer events coming, as a hand does.
    let k = 0;
    while (Date.now() < end) {
      k += 1;
      await move(pointer.x + (k % 2), pointer.y);
      await new Promise((r) => setTimeout(r, 16));
    }
    const order = await shownOrder(page);
    if (!orders.has(order)) evasions += 1;
    orders.add(order);
  };

  const frames = await traceFrames(page, async () => {
    await page.evaluate(() => {
      const stamps = [];
      window.__benchDragFrames = { stamps, running: true };
      const tick = (now) => {
        stamps.push(now);
        if (window.__benchDragFrames.running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    let next = 0;
    while (Date.now() < until) {
      if (next === 1 && !switched) {
        // Into the edge band, held until the page turns (the switch takes 600 ms).
        await glide({ x: container.x + container.width - 24, y: (cells[columns].top + cells[columns].bottom) / 2 });
        const holdEnd = Math.min(until, Date.now() + 1500);
        let k = 0;
        while (Date.now() < holdEnd && (await currentPage(page)) === startedPage) {
          k += 1;
          await move(pointer.x - (k % 2), pointer.y);
          await new Promise((r) => setTimeout(r, 16));
        }
        switched = (await currentPage(page)) !== startedPage;
        orders.clear();
        orders.add(await shownOrder(page));
      }
      await glide(rests[next % rests.length]);
      await rest(REST_MS);
      next += 1;
    }
    return page.evaluate(() => {
      window.__benchDragFrames.running = false;
      return window.__benchDragFrames.stamps;
    });
  }, trace);

  await input.detach();
  await page.keyboard.press("Escape");
  // Where the last move went: page.mouse did not see the moves sent past it.
  await page.mouse.move(pointer.x, pointer.y);
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector("[data-paged-grid]")?.hasAttribute("data-drag-context"), null, { timeout: 10_000 });
  // Back to where the drag began, for the next run.
  if (switched) await grid.locator(`button[aria-label="Switch to page ${Number(startedPage) + 1}"]`).click();
  await page.waitForFunction((p) => document.querySelector("[data-paged-grid]")?.getAttribute("data-current-page") === p, startedPage);

  const elapsed = frames.reduce((sum, f) => sum + f.ms, 0);
  return {
    fps: frames.length / (elapsed / 1000),
    scriptP95: percentile(frames.map((f) => f.script), 95),
    evasions,
    switched,
    moves,
    frames,
  };
}

/**
 * The drag benchmark's lines. With `traceFile`, each counted run's raw trace is kept in
 * `<traceFile>.<run>` (see traceFrames; `samples` adds the sampler's stacks to it).
 */
export async function benchDrag(page, { seconds = 5, runs = 2, profile = false, traceFile = null, samples = false } = {}) {
  for (let run = 0; run < runs + (profile ? 1 : 0); run += 1) {
    if (run === runs) {
      // One more drag under the sampling profiler (it slows the page, so it is not counted).
      const { functions, inclusive } = await profileFunctions(page, () => benchDragOnce(page, { seconds }));
      console.log(`  profiled drag, most self time: ${functions.map(([name, ms]) => `${name} ${ms.toFixed(1)} ms`).join("; ")}`);
      console.log(`  profiled drag, most time with callees: ${inclusive.map(([name, ms]) => `${name} ${ms.toFixed(1)} ms`).join("; ")}`);
      continue;
    }
    const trace = { saveTo: traceFile === null ? null : `${traceFile}.${run + 1}`, samples };
    const result = await benchDragOnce(page, { seconds, trace });
    console.log(
      `drag ${seconds} s (${result.moves} pointer moves, ${result.evasions} evasions, page switch ${result.switched ? "yes" : "NO"}): ` +
        `${result.fps.toFixed(1)} fps, script p95 ${result.scriptP95.toFixed(2)} ms per frame (target 60 fps, at most 4 ms)`,
    );
    console.log(`  ${describeFrames(result.frames)}`);
    if (profile) for (const line of describeSlowFrames(result.frames)) console.log(`    slow frame: ${line}`);
  }
}
