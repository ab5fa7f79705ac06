// The body of scripts/bench-grid: runs inside the Wine environment that the script set up.
// The page marks "launchpad:icons-loaded" when an icon list arrives and
// "launchpad:page-painted" on the first frame that shows tiles; the slide's frame rate is
// counted with animation frames over the 320 ms a page change takes, beside the same count
// on a trivial page of the same browser (its ceiling), and the slides are traced to tell
// where each frame's time goes. Then the drag benchmark (bench-drag.mjs) runs.

import { withLaunchpadPage, wholeNumberOption as option } from "./bench-backend.mjs";
import { benchDrag } from "./bench-drag.mjs";
import { describeFrames, measureCeiling, profileFunctions, traceFrames } from "./bench-frames.mjs";
import { importIconTargets, writeIconTargets } from "./bench-seed.mjs";


const iconCount = option("--icons", 500);
const slides = option("--slides", 6);
const dragSeconds = option("--drag-seconds", 5);
const drags = option("--drags", 2);
const skipDrag = process.argv.includes("--no-drag");
const profile = process.argv.includes("--profile");
const traceFileAt = process.argv.indexOf("--trace-file");
const traceFile = traceFileAt < 0 ? null : process.argv[traceFileAt + 1];
if (traceFile === undefined) throw new Error("--trace-file needs a path");
const samples = process.argv.includes("--trace-samples");
const viewport = { width: 1280, height: 720 };
const fpsList = (rates) => `${rates.map((r) => r.toFixed(1)).join(", ")} fps (mean ${(rates.reduce((a, b) => a + b, 0) / Math.max(1, rates.length)).toFixed(1)})`;
const targets = writeIconTargets("pinnacove-bench-grid", iconCount);

try {
  await withLaunchpadPage(async (page) => {
    await importIconTargets(page, targets);

    const firstPaint = [];
    for (let run = 0; run < 3; run += 1) {
      await page.reload();
      await page.waitForFunction(() => performance.getEntriesByName("launchpad:page-painted").length > 0, null, { timeout: 300_000 });
      firstPaint.push(
        await page.evaluate(() => {
          const loaded = performance.getEntriesByName("launchpad:icons-loaded")[0].startTime;
          return performance.getEntriesByName("launchpad:page-painted")[0].startTime - loaded;
        }),
      );
    }
    console.log(`icon list -> first painted page: ${firstPaint.map((ms) => `${ms.toFixed(1)} ms`).join(", ")}`);
    // A hook for trying a style change without a build, as in bench-scroll.
    if (process.env.BENCH_CSS) await page.addStyleTag({ content: process.env.BENCH_CSS });

    const ceiling = await measureCeiling(page.context().browser(), { viewport, runs: slides });
    console.log(`ceiling (trivial page, same browser): animation frames ${fpsList(ceiling.raf)}; with a CSS transform animation ${fpsList(ceiling.css)}`);
    console.log(
      `shown: ${await page.evaluate(() => {
        const count = (selector) => document.querySelectorAll(selector).length;
        return `${count("[data-grid-page]")} page(s), ${count("[data-grid-entry]")} tiles, ${count("img")} images, ${count("*")} elements`;
      })}`,
    );

    const rates = [];
    const traced = [];
    for (let i = 0; i < slides; i += 1) {
      const forward = i % 2 === 0;
      const name = forward ? "Next page" : "Previous page";
      const slide = () =>
        page.evaluate(async (name) => {
          const button = document.querySelector(`button[aria-label="${name}"]`);
          if (!button) return null;
          const stamps = [];
          const done = performance.now() + 320;
          await new Promise((resolve) => {
            const tick = (now) => {
              stamps.push(now);
              if (now < done) requestAnimationFrame(tick);
              else resolve();
            };
            button.click();
            requestAnimationFrame(tick);
          });
          return stamps;
        }, name);
      // Every other slide is traced; the untraced ones give the frame rate without the
      // tracer's own cost.
      let stamps;
      if (i % 2 === 1) {
        const frames = await traceFrames(page, async () => (stamps = await slide()) ?? []);
        traced.push(...frames);
      } else {
        stamps = await slide();
      }
      if (stamps) rates.push(((stamps.length - 1) * 1000) / (stamps[stamps.length - 1] - stamps[0]));
      await page.waitForTimeout(400);
    }
    console.log(`page slide: ${fpsList(rates)}, target 60`);
    console.log(`  traced slides, ${describeFrames(traced)}`);
    if (profile) {
      const { functions } = await profileFunctions(page, async () => {
        for (const name of ["Next page", "Previous page"]) {
          await page.locator(`button[aria-label="${name}"]`).click();
          await page.waitForTimeout(400);
        }
      });
      console.log(`  profiled slides, most self time: ${functions.map(([name, ms]) => `${name} ${ms.toFixed(1)} ms`).join("; ")}`);
    }

    if (!skipDrag) await benchDrag(page, { seconds: dragSeconds, runs: drags, profile, traceFile, samples });
  }, { viewport });
} finally {
  targets.remove();
}
