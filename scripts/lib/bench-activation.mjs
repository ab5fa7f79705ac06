// The body of scripts/bench-activation: runs inside the Wine environment that the script set up.
//
// Each round hides the launchpad (its page calls toggle_window), waits out the shortcut's
// debounce, presses Ctrl+Space through the helper, lets it go, and takes two times from the
// release: the launchpad window visible and in the foreground (the helper polls for it), and
// the page hearing "launchpad:shown" (the page's wall clock against the helper's). The
// shortcut only ever shows the launchpad, and the launchpad hides itself on a lost focus
// only after its hide suppression; the page's own hide keeps every round a showing one.
//
// The back end's share is release -> visible and in the foreground: it raises the window and
// then at once emits the event, so the rest of the page's figure is the socket, Chromium and
// whatever the page was busy with (the show also sends it a script and a focus change).

import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

import { withLaunchpadPage, wholeNumberOption as option } from "./bench-backend.mjs";

const rounds = option("--rounds", 200);
// Rounds run first and not counted: the first show waits for the page's first render.
const warmup = option("--warmup", 3);
const holdMs = option("--hold-ms", 60);
// Above the 300 ms in which a second activation is ignored.
const spacingMs = option("--spacing-ms", 400);
const GOAL = { medianMs: 16, p95Ms: 33 };

function percentile(sorted, fraction) {
  const index = Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1);
  return sorted[Math.max(0, index)];
}

function summary(label, samples) {
  if (samples.length === 0) return { line: `${label.padEnd(40)} no samples`, median: NaN, p95: NaN };
  const sorted = [...samples].sort((a, b) => a - b);
  const ms = (value) => `${value.toFixed(2)} ms`;
  const median = percentile(sorted, 0.5);
  const p95 = percentile(sorted, 0.95);
  return {
    line:
      `${label.padEnd(40)} n=${sorted.length}  min ${ms(sorted[0])}  median ${ms(median)}  ` +
      `p95 ${ms(p95)}  max ${ms(sorted[sorted.length - 1])}`,
    median,
    p95,
  };
}

// The helper as a line-per-command child; `ask` sends one command and gives its JSON answer.
function startHelper(path) {
  const child = spawn("wine", [path], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => {
    const next = waiting.shift();
    if (next) next(line);
  });
  const ask = (command) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the helper did not answer ${command}`)), 30_000);
      waiting.push((line) => {
        clearTimeout(timer);
        resolve(JSON.parse(line));
      });
      child.stdin.write(`${command}\n`);
    });
  const stop = async () => {
    child.stdin.end("quit\n");
    await new Promise((resolve) => {
      if (child.exitCode !== null) resolve();
      else child.once("exit", resolve);
    });
  };
  return { ask, stop };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let helper;
try {
  await withLaunchpadPage(async (page) => {
    await page.evaluate(async () => {
      window.__benchShownAt = [];
      await window.__PINNACOVE__.listen("launchpad:shown", () => {
        window.__benchShownAt.push(performance.timeOrigin + performance.now());

      });
    });
    helper = startHelper(process.env.PINNACOVE_BENCH_KEYS);

    const mapped = [];
    const visible = [];
    const heard = [];
    const afterForeground = [];
    const lost = [];
    let lastRelease = 0;
    for (let round = -warmup; round < rounds; round++) {
      await page.evaluate(() => window.__PINNACOVE__.invoke("toggle_window"));
      const shownBefore = await page.evaluate(() => window.__benchShownAt.length);
      await sleep(Math.max(0, lastRelease + spacingMs - Date.now()));
      const pressed = await helper.ask("press");
      if (!pressed.pressed) throw new Error(`round ${round}: ${pressed.lost}`);
      // The hot key is handled on the press; the release is what the measurement starts from.
      await sleep(holdMs);
      lastRelease = Date.now();
      const released = await helper.ask("release");
      if (round < 0) {
        if (released.lost) await sleep(2000);
        continue;
      }
      if (released.lost) {
        lost.push(`round ${round}: ${released.lost}`);
        continue;
      }
      mapped.push(released.mappedMs);
      visible.push(released.visibleMs);
      const shownAt = await page
        .waitForFunction((count) => window.__benchShownAt.length > count && window.__benchShownAt[count], shownBefore, {
          timeout: 3000,
        })
        .then((handle) => handle.jsonValue())
        .catch(() => undefined);
      if (shownAt === undefined) {
        lost.push(`round ${round}: the page heard no launchpad:shown within 3 s`);
        continue;
      }
      heard.push(shownAt - released.releasedAtMs);
      afterForeground.push(shownAt - released.releasedAtMs - released.visibleMs);
    }

    console.log(`Ctrl+Space activations: ${rounds} rounds, keys held ${holdMs} ms, ${spacingMs} ms apart`);
    console.log(summary("release -> visible", mapped).line);
    const shown = summary("release -> visible and foreground", visible);
    console.log(shown.line);
    console.log(summary('release -> page hears "launchpad:shown"', heard).line);
    // The back end emits right after raising the window: what follows is the socket and the page.
    console.log(summary("  of which after visible and foreground", afterForeground).line);
    const met = shown.median < GOAL.medianMs && shown.p95 < GOAL.p95Ms && lost.length === 0;
    console.log(
      `goal for the back end's share (median under ${GOAL.medianMs} ms, p95 under ${GOAL.p95Ms} ms, none lost): ` +
        `${met ? "met" : "missed"}; ${lost.length} lost`,
    );
    for (const why of lost) console.log(`  lost: ${why}`);
  }, { bridgeTimeoutMs: 60_000 });
} finally {
  await helper?.stop();
}
