// The body of scripts/bench-search-typing: runs inside the Wine environment that the script set up.
// The search panel marks "search:first-page-painted" (detail: the input's keyword and the
// first row's path) on the frame that first shows a result page. Each run uses a keyword of
// its own, so that no run is answered from the engine worker's cached first page.

import { writeFileSync } from "node:fs";

import { launchChromium, startBackend, wholeNumberOption as option } from "./bench-backend.mjs";

const runs = option("--runs", 5);
const interval = option("--interval", 80);
const MATCHES = 120000;
// Twelve letters each: a typed and a pasted word per run, and one for the warm-up.
const words = Array.from({ length: runs * 2 + 1 }, (_, i) => `benchword${String.fromCharCode(97 + Math.floor(i / 26))}${String.fromCharCode(97 + (i % 26))}x`);

const fixtureAt = process.argv.indexOf("--write-fixture");
if (fixtureAt >= 0) {
  writeFileSync(process.argv[fixtureAt + 1], words.map((word) => `set ${word} ${MATCHES}\n`).join(""));
  process.exit(0);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const backend = startBackend();
let browser;
try {
  const url = await backend.address;
  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(url);
  const input = page.getByTestId("launchpad-search");
  await input.waitFor({ timeout: 60_000 });
  await input.click();
  await page.getByTestId("search-panel").waitFor();
  // The last input event's time, on the page's clock.
  await page.evaluate(() => {
    document.addEventListener("input", () => (window.__lastInput = performance.now()), true);
  });

  // Warm up: the engine is started and the first query paid for before measuring.
  await input.fill(words[runs * 2]);
  await page.waitForFunction(() => performance.getEntriesByName("search:first-page-painted").length > 0, null, { timeout: 120_000 });

  const measure = async (word, typed) => {
    await input.fill("");
    await page.evaluate(() => performance.clearMarks("search:first-page-painted"));
    if (typed) await input.pressSequentially(word, { delay: interval });
    else await input.fill(word);
    return page.evaluate(
      (word) =>
        new Promise((resolve, reject) => {
          const deadline = performance.now() + 60_000;
          const check = () => {
            const mark = performance
              .getEntriesByName("search:first-page-painted")
              .find((m) => m.startTime >= window.__lastInput && m.detail?.firstPath?.includes(`\\${word}-`));
            if (mark) resolve(mark.startTime - window.__lastInput);
            else if (performance.now() > deadline) reject(new Error(`no first page for ${word}`));
            else requestAnimationFrame(check);
          };
          check();
        }),
      word,
    );
  };

  const typed = [];
  const pasted = [];
  for (let run = 0; run < runs; run += 1) {
    typed.push(await measure(words[run * 2], true));
    pasted.push(await measure(words[run * 2 + 1], false));
  }
  const ratio = median(typed) / median(pasted);
  console.log(`typed (${interval} ms apart), last key -> first page: ${typed.map((ms) => ms.toFixed(1)).join(", ")} ms (median ${median(typed).toFixed(1)})`);
  console.log(`pasted at once, input -> first page: ${pasted.map((ms) => ms.toFixed(1)).join(", ")} ms (median ${median(pasted).toFixed(1)})`);
  console.log(`ratio typed/pasted: ${ratio.toFixed(2)} (target at most 1.2), ${MATCHES} matches per keyword`);
} finally {
  await browser?.close();
  await backend.stop();
}
