// The body of scripts/bench-grid: runs inside the Wine environment that the script set up.
// The page marks "launchpad:icons-loaded" when an icon list arrives and
// "launchpad:page-painted" on the first frame that shows tiles; the slide's frame rate is
// counted with animation frames over the 320 ms a page change takes.

import { withLaunchpadPage, wholeNumberOption as option } from "./bench-backend.mjs";
import { importIconTargets, writeIconTargets } from "./bench-seed.mjs";


const iconCount = option("--icons", 500);
const slides = option("--slides", 6);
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

    const rates = [];
    for (let i = 0; i < slides; i += 1) {
      const forward = i % 2 === 0;
      const name = forward ? "Next page" : "Previous page";
      const rate = await page.evaluate(async (name) => {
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
        return ((stamps.length - 1) * 1000) / (stamps[stamps.length - 1] - stamps[0]);
      }, name);
      if (rate !== null) rates.push(rate);
      await page.waitForTimeout(400);
    }
    const mean = rates.reduce((a, b) => a + b, 0) / Math.max(1, rates.length);
    console.log(`page slide: ${rates.map((r) => r.toFixed(1)).join(", ")} fps (mean ${mean.toFixed(1)}, target 60)`);
  }, { viewport: { width: 1280, height: 720 } });
} finally {
  targets.remove();
}
