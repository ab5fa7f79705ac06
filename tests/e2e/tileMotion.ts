// What the tiles' styles do in the browser, read from the computed style and
// the running animations rather than from class names.
import { expect, type Locator, type Page } from "@playwright/test";

/** The tile's computed transform, "none" when it stands still. */
export function transformOf(tile: Locator): Promise<string> {
  return tile.evaluate((el) => getComputedStyle(el).transform);
}

/** An imported tile glows: its edge animation runs and draws a blue ring. */
export async function expectImportGlow(tile: Locator): Promise<void> {
  await expect
    .poll(() =>
      tile.evaluate((el) =>
        el.getAnimations().some((a) => a instanceof CSSAnimation && a.animationName === "launchpad-import-glow" && a.playState === "running"),
      ),
    )
    .toBe(true);
  await expect.poll(() => tile.evaluate((el) => getComputedStyle(el).boxShadow)).toContain("rgba(59, 130, 246");
  // Its duration is the glow's 2.8 s.
  expect(await tile.evaluate((el) => getComputedStyle(el).animationDuration)).toBe("2.8s");
}

/** Hover lifts the tile by 2 px and grows it to 1.02; a press sinks it to 0.96; leaving settles it. */
export async function expectHoverLiftAndPress(page: Page, tile: Locator, away: { x: number; y: number }): Promise<void> {
  await page.mouse.move(away.x, away.y);
  await expect.poll(() => transformOf(tile)).toBe("none");
  const box = (await tile.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await expect.poll(() => transformOf(tile)).toBe("matrix(1.02, 0, 0, 1.02, 0, -2)");
  await page.mouse.down();
  await expect.poll(() => transformOf(tile), { intervals: [20] }).toBe("matrix(0.96, 0, 0, 0.96, 0, 0)");
  // Held until its drag begins, the release drops the icon where it stood instead of launching it.
  await expect(page.locator("[data-drag-context]")).toHaveCount(1, { timeout: 10_000 });
  await page.mouse.up();
  await page.mouse.move(away.x, away.y);
  await expect.poll(() => transformOf(tile)).toBe("none");
}

/** With reduced motion asked for, hovering moves nothing. */
export async function expectNoLiftWithReducedMotion(page: Page, tile: Locator, away: { x: number; y: number }): Promise<void> {
  await page.emulateMedia({ reducedMotion: "reduce" });
  try {
    await page.mouse.move(away.x, away.y);
    const box = (await tile.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForTimeout(300);
    expect(await transformOf(tile)).toBe("none");
    expect(await tile.evaluate((el) => getComputedStyle(el).transitionDuration)).toBe("0s");
  } finally {
    await page.mouse.move(away.x, away.y);
    await page.emulateMedia({ reducedMotion: "no-preference" });
  }
}
