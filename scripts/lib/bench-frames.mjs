// Frame measurements shared by the grid benchmarks: the frame rate of a list of animation
// frame times, the ceiling of the browser itself (a trivial page in the same Chromium), and a
// Chromium trace of a scripted stretch cut into those frames, with the main thread's script,
// style, layout and paint time and the image decodes of each.

import { writeFileSync } from "node:fs";

/** Frames per second between the first and the last of `stamps` (ms). */
export function frameRate(stamps) {
  if (stamps.length < 2) return 0;
  return ((stamps.length - 1) * 1000) / (stamps[stamps.length - 1] - stamps[0]);
}

export function percentile(values, p) {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

/**
 * What the browser gives a page that does nothing: animation frames counted on an empty page,
 * and counted while one box runs a CSS transform animation, each over `windowMs` like a slide.
 */
export async function measureCeiling(browser, { viewport, windowMs = 320, runs = 6 } = {}) {
  const page = await browser.newPage(viewport ? { viewport } : undefined);
  try {
    await page.setContent('<div id="box" style="width:200px;height:200px;background:#4a8"></div>');
    const raf = [];
    const css = [];
    for (let i = 0; i < runs; i += 1) {
      for (const withAnimation of [false, true]) {
        const stamps = await page.evaluate(
          ({ windowMs, withAnimation }) =>
            new Promise((resolve) => {
              const box = document.getElementById("box");
              if (withAnimation) box.animate([{ transform: "translateX(0)" }, { transform: "translateX(800px)" }], { duration: windowMs });
              const stamps = [];
              const done = performance.now() + windowMs;
              const tick = (now) => {
                stamps.push(now);
                if (now < done) requestAnimationFrame(tick);
                else resolve(stamps);
              };
              requestAnimationFrame(tick);
            }),
          { windowMs, withAnimation },
        );
        (withAnimation ? css : raf).push(frameRate(stamps));
      }
    }
    return { raf, css };
  } finally {
    await page.close();
  }
}

const SCRIPT = new Set(["EventDispatch", "FunctionCall", "TimerFire", "FireAnimationFrame", "RunMicrotasks", "EvaluateScript", "v8.callFunction", "v8.run"]);
const STYLE = new Set(["UpdateLayoutTree", "RecalculateStyles", "ScheduleStyleRecalculation"]);
const LAYOUT = new Set(["Layout"]);
const PAINT = new Set(["Paint", "PrePaint", "Layerize", "Commit", "UpdateLayer", "CompositeLayers"]);
const DECODE = new Set(["Decode Image", "ImageDecodeTask", "Decode LazyPixelRef", "Draw LazyPixelRef"]);

// Sorted, merged [start, end) intervals (µs), so nested events count once.
function merged(intervals) {
  const out = [];
  for (const [start, end] of [...intervals].sort((a, b) => a[0] - b[0])) {
    const last = out[out.length - 1];
    if (last !== undefined && start <= last[1]) last[1] = Math.max(last[1], end);
    else out.push([start, end]);
  }
  return out;
}

function overlap(intervals, from, to) {
  let sum = 0;
  for (const [start, end] of intervals) {
    if (end <= from) continue;
    if (start >= to) break;
    sum += Math.min(end, to) - Math.max(start, from);
  }
  return sum;
}

/**
 * Runs `body()` under a Chromium trace. `body` resolves with the page's animation frame times
 * (performance.now(), ms); the result gives, per frame between two of them, the main thread's
 * script, style, layout and paint time (ms) and the number of image decodes in the page's process.
 * With `saveTo`, the raw trace is written there and the frame times beside it (`.frames.json`),
 * for a closer look (framesOfTrace reads them back); `samples` adds the V8 sampler's stacks to
 * the trace, which slows the page, so such a run is for reading, not for the figures.
 */
export async function traceFrames(page, body, { saveTo = null, samples = false } = {}) {
  const browser = page.context().browser();
  const categories = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing", "v8.execute"];
  if (samples) categories.push("disabled-by-default-v8.cpu_profiler");
  // BENCH_TRACE_CATEGORIES (comma-separated) adds categories, such as "cc,viz" for the
  // compositor's raster tasks and the drawing of each frame.
  categories.push(...(process.env.BENCH_TRACE_CATEGORIES ?? "").split(",").filter((c) => c !== ""));
  await browser.startTracing(page, { categories });
  let stamps;
  let anchor;
  let buffer;
  try {
    anchor = await page.evaluate(() => performance.mark("bench:trace-anchor").startTime);
    stamps = await body();
  } finally {
    buffer = await browser.stopTracing();
  }
  if (saveTo !== null) {
    writeFileSync(saveTo, buffer);
    writeFileSync(`${saveTo}.frames.json`, JSON.stringify({ anchor, stamps }));
  }
  return framesOfTrace(JSON.parse(buffer.toString("utf8")).traceEvents ?? [], stamps, anchor);
}

/**
 * The frames of a trace's `events` between the animation frame times `stamps` (performance.now(),
 * ms; `anchor` is the time of the trace's "bench:trace-anchor" mark), as traceFrames gives them.
 */
export function framesOfTrace(events, stamps, anchor) {
  const mark = events.find((e) => e.name === "bench:trace-anchor");
  if (mark === undefined) throw new Error("the trace holds no anchor mark");
  const toTrace = (ms) => mark.ts + (ms - anchor) * 1000;
  const kinds = { script: [], style: [], layout: [], paint: [] };
  const decodes = [];
  const scriptEvents = [];
  for (const e of events) {
    if (e.pid !== mark.pid) continue;
    if (DECODE.has(e.name) && (e.ph === "X" || e.ph === "B")) decodes.push(e.ts);
    if (e.tid !== mark.tid || e.ph !== "X" || typeof e.dur !== "number") continue;
    const kind = SCRIPT.has(e.name) ? "script" : STYLE.has(e.name) ? "style" : LAYOUT.has(e.name) ? "layout" : PAINT.has(e.name) ? "paint" : null;
    if (kind !== null) kinds[kind].push([e.ts, e.ts + e.dur]);
    if (kind === "script") scriptEvents.push(e);
  }
  for (const kind of Object.keys(kinds)) kinds[kind] = merged(kinds[kind]);
  decodes.sort((a, b) => a - b);
  const tops = outermost(scriptEvents);
  const frames = [];
  for (let i = 0; i + 1 < stamps.length; i += 1) {
    const from = toTrace(stamps[i]);
    const to = toTrace(stamps[i + 1]);
    const frame = { ms: stamps[i + 1] - stamps[i], from, to, decodes: decodes.filter((ts) => ts >= from && ts < to).length };
    for (const kind of Object.keys(kinds)) frame[kind] = overlap(kinds[kind], from, to) / 1000;
    // The script tasks of the frame, each with the style and layout it forced (ran inside it).
    frame.tasks = tops
      .filter((e) => e.ts < to && e.ts + e.dur > from)
      .map((e) => ({
        what: taskName(e),
        ts: e.ts,
        ms: e.dur / 1000,
        forced: (overlap(kinds.style, e.ts, e.ts + e.dur) + overlap(kinds.layout, e.ts, e.ts + e.dur)) / 1000,
      }));
    frames.push(frame);
  }
  return frames;
}

// Script events that no other script event contains, in time order.
function outermost(events) {
  const sorted = [...events].sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const out = [];
  let end = -Infinity;
  for (const e of sorted) {
    if (e.ts >= end) {
      out.push(e);
      end = e.ts + e.dur;
    }
  }
  return out;
}

function taskName(e) {
  const data = e.args?.data ?? {};
  if (e.name === "EventDispatch") return `event ${data.type ?? "?"}`;
  if (e.name === "FireAnimationFrame") return "animation frame";
  if (e.name === "TimerFire") return "timer";
  if (e.name === "FunctionCall" && data.functionName !== undefined) return `call ${data.functionName || "(anonymous)"} ${String(data.url ?? "").split("/").pop()}:${(data.lineNumber ?? 0) + 1}`;
  return e.name;
}

/** The `count` frames with the most script time, each with its largest script tasks. */
export function describeSlowFrames(frames, { count = 12, tasks = 3 } = {}) {
  return [...frames]
    .sort((a, b) => b.script - a.script)
    .slice(0, count)
    .map((f) => {
      const top = [...f.tasks].sort((a, b) => b.ms - a.ms).slice(0, tasks);
      const list = top.map((t) => `${t.what} ${t.ms.toFixed(1)}${t.forced >= 0.05 ? ` (forced style+layout ${t.forced.toFixed(1)})` : ""}`).join("; ");
      return `${f.ms.toFixed(1)} ms frame, script ${f.script.toFixed(1)}, style ${f.style.toFixed(1)}, layout ${f.layout.toFixed(1)}, decodes ${f.decodes}: ${list}`;
    });
}

/** One line about traced frames: the mean of each kind per frame, the worst frame, decodes. */
export function describeFrames(frames) {
  const mean = (key) => frames.reduce((sum, f) => sum + f[key], 0) / Math.max(1, frames.length);
  const worst = frames.reduce((a, f) => (a === null || f.ms > a.ms ? f : a), null);
  const parts = ["script", "style", "layout", "paint"].map((k) => `${k} ${mean(k).toFixed(2)}`);
  const worstText =
    worst === null
      ? "none"
      : `${worst.ms.toFixed(1)} ms (script ${worst.script.toFixed(1)}, style ${worst.style.toFixed(1)}, layout ${worst.layout.toFixed(1)}, paint ${worst.paint.toFixed(1)})`;
  const decodes = frames.reduce((sum, f) => sum + f.decodes, 0);
  return `per frame ms: ${parts.join(", ")}; longest frame ${worstText}; image decodes ${decodes}`;
}

/**
 * Runs `body()` under the V8 sampling profiler of the page; resolves with body's result and
 * the functions with the most self time (ms), for `--profile`.
 */
export async function profileFunctions(page, body, { top = 25 } = {}) {
  const session = await page.context().newCDPSession(page);
  await session.send("Profiler.enable");
  await session.send("Profiler.setSamplingInterval", { interval: 200 });
  await session.send("Profiler.start");
  let result;
  let profile;
  try {
    result = await body();
  } finally {
    ({ profile } = await session.send("Profiler.stop"));
    await session.detach();
  }
  const self = new Map();
  const interval = (profile.endTime - profile.startTime) / 1000 / Math.max(1, profile.samples.length);
  for (const node of profile.nodes) {
    const { functionName, url, lineNumber } = node.callFrame;
    if (functionName === "(idle)" || functionName === "(program)") continue;
    const name = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
    self.set(name, (self.get(name) ?? 0) + (node.hitCount ?? 0) * interval);
  }
  const functions = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, top);
  // Inclusive time: each function's samples with those of everything it called, counted once
  // per sample however deep the recursion.
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
  const total = new Map();
  for (const node of profile.nodes) {
    if (!node.hitCount) continue;
    const seen = new Set();
    for (let id = node.id; id !== undefined; id = parent.get(id)) {
      const { functionName, url, lineNumber } = byId.get(id).callFrame;
      if (functionName === "(root)" || functionName === "(idle)" || functionName === "(program)") continue;
      const name = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
      if (seen.has(name)) continue;
      seen.add(name);
      total.set(name, (total.get(name) ?? 0) + node.hitCount * interval);
    }
  }
  const inclusive = [...total.entries()].sort((a, b) => b[1] - a[1]).slice(0, top);
  return { result, functions, inclusive };
}
