// The body of scripts/bench-ipc: runs inside the Wine environment that the script set up.
// Each sample is one invoke awaited inside the page (performance.now() around it), so it
// covers the page module, the WebSocket, the routing on the back end's main thread and
// the answer's way back; the calls are sequential, never overlapping.

import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
// Playwright lives in the front end's packages; ES imports do not search NODE_PATH.
const require = createRequire(join(root, "frontend", "package.json"));
const { chromium } = require("playwright-core");

const ADDRESS_LINE = /^Launchpad page: (http:\/\/127\.0\.0\.1:\d+\/w\/[^/\s]+\/index\.html)\s*$/m;
const START_TIMEOUT_MS = 60_000;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0) return fallback;
  const value = Number(process.argv[at + 1]);
  if (!Number.isInteger(value) || value <= 0) throw new Error(`${name} needs a positive whole number`);
  return value;
}

const count = option("--count", 2000);
const warmup = option("--warmup", 100);

const BENCHMARKS = [
  { label: "get_layout_payload (missing key)", cmd: "get_layout_payload", args: { key: "bench.ipc.missing-key" } },
  { label: "plugin:app|version", cmd: "plugin:app|version", args: {} },
  { label: "get_main_window_always_on_top_enabled", cmd: "get_main_window_always_on_top_enabled", args: {} },
];

function startBackend() {
  const child = spawn("wine", [process.env.PINNACOVE_EXE], {
    env: { ...process.env, PINNACOVE_PRINT_PAGE_ADDRESS: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no page address within ${START_TIMEOUT_MS} ms:\n${output}`)), START_TIMEOUT_MS);
    child.stdout.setEncoding("utf8");
    child.stderr.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const match = ADDRESS_LINE.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    // Drained for the whole run, so the exe never blocks on a full pipe.
    child.stderr.on("data", (chunk) => (output += chunk));
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`pinnacove.exe exited (${code}) before serving:\n${output}`));
    });
  });
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill("SIGTERM");
    const inTime = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!inTime) {
      child.kill("SIGKILL");
      await exited;
    }
  };
  return { address, stop };
}

function percentile(sorted, fraction) {
  const index = Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1);
  return sorted[Math.max(0, index)];
}

function report(label, samples, failures) {
  const sorted = [...samples].sort((a, b) => a - b);
  const ms = (value) => `${value.toFixed(3)} ms`;
  const mean = sorted.reduce((sum, value) => sum + value, 0) / sorted.length;
  console.log(
    `${label.padEnd(34)} n=${sorted.length}  min ${ms(sorted[0])}  median ${ms(percentile(sorted, 0.5))}  ` +
      `p95 ${ms(percentile(sorted, 0.95))}  max ${ms(sorted[sorted.length - 1])}  mean ${ms(mean)}` +
      (failures > 0 ? `  (${failures} rejected)` : ""),
  );
}

const backend = startBackend();
let browser;
try {
  const url = await backend.address;
  browser = await chromium.launch({
    executablePath: process.env.PINNACOVE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
  });
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.__PINNACOVE__ !== undefined, null, { timeout: 30_000 });
  console.log(`IPC round trips, ${count} sequential invokes each after ${warmup} warm-up calls:`);
  for (const { label, cmd, args } of BENCHMARKS) {
    const { samples, failures } = await page.evaluate(
      async ({ cmd, args, count, warmup }) => {
        const invoke = window.__PINNACOVE__.invoke;
        let failures = 0;
        const once = async () => {
          try {
            await invoke(cmd, args);
          } catch {
            failures += 1;
          }
        };
        for (let i = 0; i < warmup; i++) await once();
        failures = 0;
        const samples = [];
        for (let i = 0; i < count; i++) {
          const start = performance.now();
          await once();
          samples.push(performance.now() - start);
        }
        return { samples, failures };
      },
      { cmd, args, count, warmup },
    );
    report(label, samples, failures);
  }
} finally {
  await browser?.close();
  await backend.stop();
}
