// The body of scripts/bench-icons: runs inside the fresh Wine prefix that the script set up.
// For each count it seeds text files up to that count through import_dropped_paths (from the
// launchpad page, in calls of 100 paths), times get_icons from the page (one warm-up, then
// sequential calls; median), and runs the floor helper in the same prefix over the same
// picture files. Prints the ratio floor / get_icons per count.

import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { userInfo } from "node:os";
import { join } from "node:path";

import { withLaunchpadPage } from "./bench-backend.mjs";

const START_TIMEOUT_MS = 120_000;
const IMPORT_BATCH = 100;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}

const counts = option("--counts", "1000")
  .split(",")
  .map((text) => Number(text))
  .sort((a, b) => a - b);
const calls = Number(option("--calls", "5"));
if (counts.some((n) => !Number.isInteger(n) || n <= 0) || !Number.isInteger(calls) || calls <= 0) {
  throw new Error("--counts takes positive whole numbers separated by commas, --calls one positive number");
}

const prefix = process.env.WINEPREFIX;
const user = process.env.USER || userInfo().username || "root";
const targetsLinux = join(prefix, "drive_c", "bench-icons", "targets");
const targetsWindows = "C:\\bench-icons\\targets";
const iconFolderWindows = `C:\\users\\${user}\\AppData\\Local\\com.zorvik.pinnacove\\icons\\library`;
const floorExe = process.env.PINNACOVE_BENCH_FLOOR;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}


async function invoke(page, cmd, args) {
  return page.evaluate(
    async ({ cmd, args }) => {
      const start = performance.now();
      const value = await window.__PINNACOVE__.invoke(cmd, args);
      return { ms: performance.now() - start, value };
    },
    { cmd, args },
  );
}

// Seeds files `from` .. `to` - 1 and imports them; answers the milliseconds per item.
async function seed(page, from, to) {
  mkdirSync(targetsLinux, { recursive: true });
  const name = (i) => `item-${String(i).padStart(5, "0")}.txt`;
  for (let i = from; i < to; i++) writeFileSync(join(targetsLinux, name(i)), `benchmark item ${i}\n`);
  let total = 0;
  for (let start = from; start < to; start += IMPORT_BATCH) {
    const paths = [];
    for (let i = start; i < Math.min(to, start + IMPORT_BATCH); i++) paths.push(`${targetsWindows}\\${name(i)}`);
    const { ms, value } = await invoke(page, "import_dropped_paths", { paths });
    if (value.imported_count !== paths.length) throw new Error(`import answered ${JSON.stringify(value)}`);
    total += ms;
  }
  return total / (to - from);
}

// Runs in the page before its own code: each large text frame the page's IPC socket hands
// over is noted with the moment its message event began and how long the page's own handler
// (which parses it) took, so a round trip splits into receiving and parsing. An answer the
// page fetches instead is noted with the moment its fetch began and when its body was read.
function watchLargeFrames() {
  const LARGE = 1 << 20;
  const frames = [];
  window.__benchFrames = frames;
  const fetches = [];
  window.__benchFetches = fetches;
  const pageFetch = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await pageFetch(input, init);
    if (typeof input !== "string" || !input.includes("/answers/")) return response;
    const record = { at: performance.now(), bodyMs: NaN };
    fetches.push(record);
    const text = response.text.bind(response);
    response.text = async () => {
      const body = await text();
      record.bodyMs = performance.now() - record.at;
      return body;
    };
    return response;
  };
  const add = WebSocket.prototype.addEventListener;
  WebSocket.prototype.addEventListener = function (type, listener, options) {
    if (type !== "message" || typeof listener !== "function") return add.call(this, type, listener, options);
    return add.call(
      this,
      type,
      (event) => {
        const start = performance.now();
        listener(event);
        if (typeof event.data === "string" && event.data.length >= LARGE) {
          frames.push({ at: start, handleMs: performance.now() - start, chars: event.data.length });
        }
      },
      options,
    );
  };
}

async function timeGetIcons(page, expected) {
  return page.evaluate(
    async ({ calls, expected }) => {
      const invoke = window.__PINNACOVE__.invoke;
      const first = await invoke("get_icons", { iconSize: 48 });
      if (first.length !== expected) throw new Error(`get_icons listed ${first.length} items, not ${expected}`);
      const bytes = new TextEncoder().encode(JSON.stringify(first)).length;
      const samples = [];
      const phases = [];
      for (let i = 0; i < calls; i++) {
        const start = performance.now();
        await invoke("get_icons", { iconSize: 48 });
        const end = performance.now();
        samples.push(end - start);
        // The call settles in its own frame's handler; the page's own list calls may add
        // frames of their own before and after it.
        const frame = window.__benchFrames.findLast((f) => f.at >= start && f.at <= end);
        const fetched = window.__benchFetches.findLast((f) => f.at >= start && f.at <= end);
        if (fetched) {
          phases.push({ fetched: true, answered: fetched.at - start, body: fetched.bodyMs, after: end - fetched.at - fetched.bodyMs });
        } else if (frame) {
          phases.push({ receive: frame.at - start, parse: frame.handleMs, after: end - frame.at - frame.handleMs });
        }
      }
      return { samples, bytes, phases };
    },
    { calls, expected },
  );
}

function floor() {
  const run = spawnSync("wine", [floorExe, iconFolderWindows, "C:\\bench-icons\\floor.json", String(calls)], {
    encoding: "utf8",
  });
  const samples = [...run.stdout.matchAll(/floor_ms=([\d.]+) items=(\d+) bytes=(\d+)/g)];
  if (samples.length === 0) throw new Error(`floor helper failed:\n${run.stdout}${run.stderr}`);
  return { ms: median(samples.map((m) => Number(m[1]))), items: Number(samples[0][2]), bytes: Number(samples[0][3]) };
}

await withLaunchpadPage(async (page) => {

  console.log(`get_icons from the launchpad page, median of ${calls} sequential calls after one warm-up:`);
  // A reused prefix already holds items 0 .. n - 1.
  let seeded = (await invoke(page, "get_icons", { iconSize: 48 })).value.length;
  const rows = [];
  for (const count of counts) {
    const perItem = count > seeded ? await seed(page, seeded, count) : NaN;
    seeded = Math.max(seeded, count);
    const { samples, bytes, phases } = await timeGetIcons(page, seeded);
    const base = floor();
    const ms = median(samples);
    const row = { count, perItem, ms, bytes, floor: base.ms, ratio: base.ms / ms };
    rows.push(row);
    for (const p of phases) {
      if (p.fetched) {
        console.log(
          `  page: answer id and response head ${p.answered.toFixed(0)} ms after the call, body ${p.body.toFixed(0)} ms, ` +
            `then ${p.after.toFixed(0)} ms (parse) to the caller`,
        );
        continue;
      }
      console.log(
        `  page: receive ${p.receive.toFixed(0)} ms (call sent to message event), ` +
          `parse ${p.parse.toFixed(0)} ms (message handler), then ${p.after.toFixed(0)} ms to the caller`,
      );
    }
    console.log(
      `${String(count).padStart(5)} icons: import ${perItem.toFixed(1)} ms/item; get_icons median ${ms.toFixed(1)} ms ` +
        `(${samples.map((s) => s.toFixed(0)).join(", ")}), answer ${(bytes / 1e6).toFixed(2)} MB; ` +
        `floor ${base.ms.toFixed(1)} ms (${base.items} files, ${(base.bytes / 1e6).toFixed(2)} MB); ` +
        `ratio floor/get_icons ${row.ratio.toFixed(2)}`,
    );
  }
  if (rows.length > 1) {
    console.log("get_icons per icon: " + rows.map((r) => `${r.count}: ${((r.ms / r.count) * 1000).toFixed(0)} µs`).join(", "));
    // Linear growth: from one count to the next the time grows no faster than the count
    // (a quarter over it is allowed for the machine's noise; fixed costs make it grow slower).
    const steps = rows.slice(1).map((r, i) => ({ from: rows[i], to: r, icons: r.count / rows[i].count, time: r.ms / rows[i].ms }));
    for (const step of steps) {
      console.log(
        `  ${step.from.count} -> ${step.to.count} icons: x${step.icons.toFixed(1)} icons, x${step.time.toFixed(2)} time`,
      );
    }
    const linear = steps.every((step) => step.time <= step.icons * 1.25);
    console.log(`get_icons cost grows ${linear ? "linearly (or slower)" : "faster than linearly"} with the icon count`);
  }
}, {
  backend: { timeoutMs: START_TIMEOUT_MS, echoStderr: Boolean(process.env.PINNACOVE_BENCH_STDERR) },
  initScript: watchLargeFrames,
});
