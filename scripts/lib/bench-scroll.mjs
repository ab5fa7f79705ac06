// The body of scripts/bench-scroll: runs inside the Wine environment that the script set up.
// One group of N icons in the scroll view; the frame rate of wheel scrolling of the content
// column and of a drag of three selected icons held in the column's bottom band (auto-scroll),
// both with real input events, beside a trivial animation-frame page in the same browser as
// the ceiling, and the machine's load.

import { execFileSync } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { withLaunchpadPage, wholeNumberOption as option } from "./bench-backend.mjs";
import { describeFrames, frameRate, percentile, profileFunctions, traceFrames } from "./bench-frames.mjs";
import { importIconTargets, writeIconTargets } from "./bench-seed.mjs";

const iconCount = option("--icons", 500);
const sampleMs = option("--sample-ms", 3000);
const profile = process.argv.includes("--profile");
const traceFileAt = process.argv.indexOf("--trace-file");
const traceFile = traceFileAt < 0 ? null : process.argv[traceFileAt + 1];
if (traceFile === undefined) throw new Error("--trace-file needs a path");
const samples = process.argv.includes("--trace-samples");
const layers = process.argv.includes("--layers");
const LOADED_MS = 300_000;
const COLUMN = "[data-scroll-grid-container]";
const SCROLL_LAYOUT_KEY = "pinnacove.launchpad.layout.scroll.v1";
const TILES = "[data-scroll-grid-page] [data-scroll-sortable-id]";

const load = () => execFileSync("uptime", { encoding: "utf8" }).trim();

// Where the browser's processor time goes during a traced stretch: each thread's CPU time (the
// trace's thread clock, so time spent waiting for a core is not counted) per sampled frame, for
// the threads that take at least 0.3 ms a frame; and, when the trace has the "viz" category, the
// display compositor's drawings (in software: the whole frame's pixels) with their CPU time.
function threadCpuPerFrame(events, frames) {
  const threadNames = new Map();
  for (const e of events) if (e.ph === "M" && e.name === "thread_name") threadNames.set(`${e.pid}:${e.tid}`, e.args.name);
  const from = frames[0]?.from ?? 0;
  const to = frames[frames.length - 1]?.to ?? 0;
  const within = events.filter((e) => e.ph === "X" && typeof e.tdur === "number" && e.ts >= from && e.ts < to);
  const byThread = new Map();
  for (const e of within) {
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const perThread = new Map();
  for (const [key, list] of byThread) {
    // Outermost events only: nested ones are inside their parent's time.
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    let end = -Infinity;
    let cpu = 0;
    for (const e of list) {
      if (e.ts < end) continue;
      cpu += e.tdur;
      end = e.ts + e.dur;
    }
    const name = threadNames.get(key) ?? key;
    perThread.set(name, (perThread.get(name) ?? 0) + cpu / 1000);
  }
  const n = Math.max(1, frames.length);
  const threads = [...perThread.entries()]
    .map(([name, ms]) => [name, ms / n])
    .filter(([, ms]) => ms >= 0.3)
    .sort((a, b) => b[1] - a[1])
    .map(([name, ms]) => `${name} ${ms.toFixed(1)}`)
    .join(", ");
  const draws = within.filter((e) => e.name === "DirectRenderer::DrawFrame");
  const quads = within.filter((e) => e.name === "SoftwareRenderer::DoDrawQuad").length;
  const drawCpu = draws.reduce((sum, e) => sum + e.tdur, 0) / 1000 / Math.max(1, draws.length);
  const drawText = draws.length === 0 ? "" : `; ${draws.length} drawings of the display compositor, ${drawCpu.toFixed(1)} ms CPU and ${(quads / draws.length).toFixed(0)} quads each`;
  return `CPU ms per frame by thread: ${threads}${drawText}`;
}

// Animation-frame stamps over `body`, summed up: mean rate, 95th percentile and longest gap.
async function sampleFrames(page, body) {
  await page.evaluate(() => {
    const stamps = [];
    window.__benchFrames = stamps;
    const tick = (now) => {
      if (window.__benchFrames !== stamps) return;
      stamps.push(now);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await body();
  const stamps = await page.evaluate(() => {
    const s = window.__benchFrames;
    window.__benchFrames = null;
    return s;
  });
  const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
  return {
    fps: frameRate(stamps),
    p95: percentile(gaps, 95),
    max: Math.max(0, ...gaps),
    frames: stamps.length,
    stamps,
  };
}

const describe = (r) => `${r.fps.toFixed(1)} fps (p95 frame ${r.p95.toFixed(1)} ms, longest ${r.max.toFixed(1)} ms, ${r.frames} frames)`;
// A plain evaluate, not $eval: the wheel loop reads the offset twice a step inside the measured
// stretch, and $eval runs Playwright's selector engine in the page's own thread each time.
const scrollTop = (page) => page.evaluate((selector) => document.querySelector(selector).scrollTop, COLUMN);
const until = (ms) => {
  const end = Date.now() + ms;
  return () => Date.now() < end;
};

// The scroll view needs the setting before the page draws: the grid mode is written into the
// settings store and the page reloaded, then the wait is for the shown group's tiles (the
// paged view's first-paint mark never comes in this view), and for a frame painted after them.
// A scroll arrangement left in the prefix's data folder (by an earlier run or the end-to-end
// tests, which share it) would put the new icons into its last group, not the shown one: it is
// replaced by an unreadable payload, which the view treats as none.
async function openScrollView(page) {
  await page.evaluate(async (key) => {
    await window.__PINNACOVE__.invoke("set_layout_payload", { key, payload: "null" });
    const store = await window.__PINNACOVE__.loadStore("settings.json");
    await store.set("launchpadGridViewMode", "scroll");
    await store.save?.();
  }, SCROLL_LAYOUT_KEY);
  await page.reload();
  await page.waitForFunction(() => window.__PINNACOVE__ !== undefined, null, { timeout: 30_000 });
  await page.waitForSelector("[data-scroll-group-sidebar]", { timeout: LOADED_MS });
  await page
    .waitForFunction((n) => document.querySelectorAll("[data-scroll-grid-page] [data-scroll-sortable-id]").length >= n, iconCount, {
      timeout: LOADED_MS,
      polling: 500,
    })
    .catch(async (err) => {
      const seen = await page.evaluate(() => ({
        tiles: document.querySelectorAll("[data-scroll-grid-page] [data-scroll-sortable-id]").length,
        groups: [...document.querySelectorAll("[data-scroll-group-id]")].map((el) => el.textContent),
        view: document.querySelector("[data-grid-view]")?.getAttribute("data-grid-view"),
      }));
      throw new Error(`the scroll view did not show ${iconCount} tiles: ${JSON.stringify(seen)}\n${err.message}`);
    });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const shown = await page.$$eval(TILES, (els) => els.length);
  const groups = await page.$$eval("[data-scroll-group-id]", (els) => els.length);
  // The library may hold icons an earlier run left beside the seeded ones.
  if (groups !== 1 || shown < iconCount) throw new Error(`expected one group of ${iconCount} icons, found ${groups} groups and ${shown} tiles`);
  return shown;
}

async function measureScrolling(page) {
  const box = await page.locator(COLUMN).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const start = await scrollTop(page);
  let travelled = 0;
  let direction = 1;
  const result = await sampleFrames(page, async () => {
    for (const going = until(sampleMs); going(); ) {
      const before = await scrollTop(page);
      await page.mouse.wheel(0, direction * 100);
      await page.waitForTimeout(16);
      const after = await scrollTop(page);
      travelled += Math.abs(after - before);
      if (after === before) direction = -direction;
    }
  });
  if (travelled === 0) throw new Error(`the content column did not scroll (scrollTop stayed ${start})`);
  return { ...result, travelled };
}

// Selection mode by a long press on the column's top padding (background), three tiles chosen by clicks,
// then a press on one of them dragged past the move tolerance into the bottom band.
// `around(sample)` runs the sampled stretch (under a trace or the profiler with --profile).
async function measureAutoScrollDrag(page, around = (sample) => sample()) {
  const column = page.locator(COLUMN);
  await column.evaluate((el) => (el.scrollTop = 0));
  const box = await column.boundingBox();
  const surface = page.locator('[data-testid="launchpad"]');
  for (let attempt = 0; (await surface.getAttribute("data-edit-mode")) !== "true"; attempt += 1) {
    if (attempt === 5) throw new Error("selection mode did not start");
    // Below the window's drag strip (the top 56 px) and above the first row (96 px of padding).
    await page.mouse.move(box.x + box.width / 2, box.y + 76);
    await page.mouse.down();
    await page.waitForTimeout(700);
    await page.mouse.up();
    await page.waitForTimeout(200);
  }
  const ids = await page.$$eval(TILES, (els) => els.slice(0, 3).map((el) => el.getAttribute("data-scroll-sortable-id")));
  for (const id of ids) {
    // A repeated run finds them still selected; a click would unselect them.
    const tile = page.locator(`[data-scroll-sortable-id="${id}"]`);
    if ((await tile.locator("[data-icon]").getAttribute("aria-pressed")) === "true") continue;
    const b = await tile.boundingBox();
    await page.mouse.click(b.x + b.width / 2, b.y + 30);
  }
  const selected = await page.$$eval(TILES, (els) => els.filter((el) => el.querySelector("[data-icon][aria-pressed='true']")).length);
  if (selected !== ids.length) throw new Error(`${selected} tiles selected instead of ${ids.length}`);

  const tile = await page.locator(`[data-scroll-sortable-id="${ids[0]}"]`).boundingBox();
  const from = { x: tile.x + tile.width / 2, y: tile.y + 30 };
  // Left in the column, where a centred dock bar does not reach; 30 px above its bottom edge.
  const band = { x: box.x + Math.min(60, box.width / 4), y: box.y + box.height - 30 };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 12, from.y, { steps: 3 });
  // The selection is dragged: an outer drag of more than one item.
  await page.waitForFunction(
    () => {
      const root = document.querySelector("[data-scroll-grid]");
      return root?.getAttribute("data-drag-context") === "outer" && root.getAttribute("data-single-item-dragging") === "false";
    },
    null,
    { timeout: 10_000 },
  );
  await page.mouse.move(band.x, band.y, { steps: 10 });
  const start = await scrollTop(page);
  let wiggle = 0;
  const result = await around(() =>
    sampleFrames(page, async () => {
      // Small real moves inside the band keep the drag live, as a hand resting there does.
      for (const going = until(sampleMs); going(); ) {
        wiggle = (wiggle + 1) % 4;
        await page.mouse.move(band.x + wiggle, band.y);
        await page.waitForTimeout(50);
      }
    }),
  );
  const travelled = (await scrollTop(page)) - start;
  await page.keyboard.press("Escape");
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector("[data-scroll-grid]")?.hasAttribute("data-drag-context"), null, { timeout: 10_000 });
  if (travelled <= 0) throw new Error("the content column did not auto-scroll under the drag");
  return { ...result, travelled, dragged: ids.length };
}

// The page's composited layers now: count, then one line per layer (size, what it paints for,
// the compositor's reasons), grouped where the same element kind repeats.
async function describeLayers(page) {
  const session = await page.context().newCDPSession(page);
  try {
    await session.send("DOM.getDocument", { depth: -1 });
    const tree = new Promise((resolve) => session.on("LayerTree.layerTreeDidChange", (e) => e.layers && resolve(e.layers)));
    await session.send("LayerTree.enable");
    const list = await Promise.race([tree, new Promise((_, reject) => setTimeout(() => reject(new Error("no layer tree")), 10_000))]);
    const lines = new Map();
    for (const layer of list) {
      if (!layer.drawsContent) continue;
      let reasons = [];
      try {
        reasons = (await session.send("LayerTree.compositingReasons", { layerId: layer.layerId })).compositingReasonIds ?? [];
      } catch {
        reasons = ["?"];
      }
      let node = "-";
      if (layer.backendNodeId) {
        try {
          const { node: n } = await session.send("DOM.describeNode", { backendNodeId: layer.backendNodeId });
          const attrs = n.attributes ?? [];
          const pick = [];
          for (let i = 0; i < attrs.length; i += 2) {
            if (attrs[i].startsWith("data-") || attrs[i] === "class") pick.push(`${attrs[i]}=${attrs[i + 1].slice(0, 40)}`);
          }
          node = `${n.nodeName.toLowerCase()} ${pick.slice(0, 3).join(" ")}`;
        } catch {
          node = "?";
        }
      }
      const key = `${node} [${reasons.join(",")}]`;
      const seen = lines.get(key) ?? { count: 0, area: 0, paints: 0 };
      seen.count += 1;
      seen.area += Math.round(layer.width * layer.height);
      seen.paints += layer.paintCount ?? 0;
      lines.set(key, seen);
    }
    const rows = [...lines.entries()].map(([k, v]) => `  ${v.count}x ${k} area ${v.area} paints ${v.paints}`);
    return `layers drawing content: ${[...lines.values()].reduce((n, v) => n + v.count, 0)}\n${rows.join("\n")}`;
  } finally {
    await session.detach();
  }
}

async function measureCeiling(page) {
  const blank = await page.context().browser().newPage();
  try {
    await blank.setContent("<!doctype html><title>frames</title><body></body>");
    return await sampleFrames(blank, () => new Promise((resolve) => setTimeout(resolve, sampleMs)));
  } finally {
    await blank.close();
  }
}

const targets = writeIconTargets("pinnacove-bench-scroll", iconCount);
try {
  await withLaunchpadPage(
    async (page) => {
      page.on("pageerror", (err) => console.error(`page error: ${err.message}`));
      await importIconTargets(page, targets);
      const opened = Date.now();
      const shown = await openScrollView(page);
      console.log(`scroll view with one group of ${shown} icons drawn ${Date.now() - opened} ms after the reload`);
      // Hooks for trying a change without a build: a style sheet, and a script whose
      // window.__benchReport() (if it defines one) is printed after the measurements.
      if (process.env.BENCH_CSS) await page.addStyleTag({ content: process.env.BENCH_CSS });
      if (process.env.BENCH_JS) await page.evaluate(process.env.BENCH_JS);
      console.log(`load before: ${load()}`);
      const ceiling = await measureCeiling(page);
      const scrolling = await measureScrolling(page);
      const dragging = await measureAutoScrollDrag(page);
      const ceilingAfter = await measureCeiling(page);
      console.log(`load after:  ${load()}`);
      console.log(`ceiling (trivial animation-frame page, same browser): ${describe(ceiling)}; again after: ${describe(ceilingAfter)}`);
      console.log(`wheel scrolling: ${describe(scrolling)}, ${scrolling.travelled} px travelled (target 60)`);
      console.log(
        `drag of ${dragging.dragged} icons with auto-scroll: ${describe(dragging)}, scrolled ${dragging.travelled} px (target 60)`,
      );
      const base = Math.min(ceiling.fps, ceilingAfter.fps);
      console.log(`ratio to the ceiling: scrolling ${(scrolling.fps / base).toFixed(2)}, drag ${(dragging.fps / base).toFixed(2)}`);
      const report = await page.evaluate(() => (typeof window.__benchReport === "function" ? JSON.stringify(window.__benchReport()) : null));
      if (report !== null) console.log(`report: ${report}`);
      if (layers) {
        // Which elements the compositor keeps as layers while the drag auto-scrolls, and why.
        await measureAutoScrollDrag(page, async (sample) => {
          const running = sample();
          await page.waitForTimeout(1000);
          console.log(await describeLayers(page));
          return running;
        });
      }
      if (profile) {
        // Not counted above: the tracer and the sampling profiler slow the page themselves.
        // The trace is read back for the threads' CPU time; kept only where --trace-file asks.
        const saveTo = traceFile ?? join(tmpdir(), `pinnacove-bench-scroll-${process.pid}.json`);
        let cpu;
        try {
          const traced = await measureAutoScrollDrag(page, async (sample) => {
            let r;
            const frames = await traceFrames(page, async () => (r = await sample()).stamps, { saveTo, samples });
            return { ...r, frames };
          });
          console.log(`  traced drag (${traced.travelled} px scrolled), ${describeFrames(traced.frames)}`);
          cpu = threadCpuPerFrame(JSON.parse(readFileSync(saveTo, "utf8")).traceEvents ?? [], traced.frames);
        } finally {
          if (traceFile === null) {
            rmSync(saveTo, { force: true });
            rmSync(`${saveTo}.frames.json`, { force: true });
          }
        }
        console.log(`  traced drag, ${cpu}`);
        const { functions } = await profileFunctions(page, () => measureAutoScrollDrag(page));
        console.log(`  profiled drag, most self time: ${functions.map(([name, ms]) => `${name} ${ms.toFixed(1)} ms`).join("; ")}`);
        const wheel = await profileFunctions(page, () => measureScrolling(page));
        console.log(`  profiled scrolling, most self time: ${wheel.functions.map(([name, ms]) => `${name} ${ms.toFixed(1)} ms`).join("; ")}`);
      }
    },
    { viewport: { width: 1280, height: 720 }, backend: { timeoutMs: 120_000 } },
  );
} finally {
  targets.remove();
}
