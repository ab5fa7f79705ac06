// What the benchmark scripts share: starting pinnacove.exe under Wine on a fresh data folder
// until it prints the launchpad page's address, stopping it, a headless Chromium, and
// whole-number options.

import { spawn } from "node:child_process";
import { existsSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { homedir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
// Playwright lives in the front end's packages; ES imports do not search NODE_PATH.
const require = createRequire(join(root, "frontend", "package.json"));
const { chromium } = require("playwright-core");

const ADDRESS_LINE = /^Launchpad page: (http:\/\/127\.0\.0\.1:\d+\/w\/[^/\s]+\/index\.html)\s*$/m;

// The value after `name` as a positive whole number, or `fallback` when it is not given.
export function wholeNumberOption(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0) return fallback;
  const value = Number(process.argv[at + 1]);
  if (!Number.isInteger(value) || value <= 0) throw new Error(`${name} needs a positive whole number`);
  return value;
}

// Deletes %LOCALAPPDATA%\com.zorvik.pinnacove in the prefix, so that a run starts without the
// icons, layout and settings (the grid mode among them) that earlier runs left. `--reuse`
// (bench-icons) keeps them on purpose.
function resetDataFolder() {
  const prefix = process.env.WINEPREFIX || join(homedir(), ".wine");
  const user = process.env.USER || "root";
  const dir = join(prefix, "drive_c", "users", user, "AppData", "Local", "com.zorvik.pinnacove");
  rmSync(dir, { recursive: true, force: true });
  if (existsSync(dir)) throw new Error(`could not delete ${dir}`);
}

// Starts the exe; `address` settles with the page address, `stop` ends the process. Its
// standard error is drained for the whole run (so the exe never blocks on a full pipe) and
// kept for the failure text, or echoed when `echoStderr`.
export function startBackend({ timeoutMs = 60_000, echoStderr = false } = {}) {
  if (!process.argv.includes("--reuse")) resetDataFolder();
  const child = spawn("wine", [process.env.PINNACOVE_EXE], {
    env: { ...process.env, PINNACOVE_PRINT_PAGE_ADDRESS: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no page address within ${timeoutMs} ms:\n${output}`)), timeoutMs);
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
    child.stderr.on("data", (chunk) => {
      if (echoStderr) process.stderr.write(chunk);
      else output += chunk;
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`pinnacove.exe exited (${code}) before serving:\n${output}`));
    });
  });
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      const inTime = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
      if (!inTime) {
        child.kill("SIGKILL");
        await exited;
      }
    }
    // A program the exe started (the search engine) inherits its output pipes and outlives
    // it; left open, they would keep this script running after its work is done.
    child.stdout.destroy();
    child.stderr.destroy();
  };
  return { address, stop };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.PINNACOVE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
  });
}

// Starts the back end, opens its launchpad page in headless Chromium and waits for the page's
// bridge, runs `body(page)`, and closes both whatever happens.
// `initScript` runs in the page before its own scripts (a function or its source).
export async function withLaunchpadPage(
  body,
  { viewport, bridgeTimeoutMs = 30_000, backend: backendOptions, initScript } = {},
) {
  const backend = startBackend(backendOptions);
  let browser;
  try {
    const url = await backend.address;
    browser = await launchChromium();
    const page = await browser.newPage(viewport ? { viewport } : undefined);
    if (initScript) await page.addInitScript(initScript);
    await page.goto(url);
    await page.waitForFunction(() => window.__PINNACOVE__ !== undefined, null, { timeout: bridgeTimeoutMs });
    return await body(page);
  } finally {
    await browser?.close();
    await backend.stop();
  }
}
