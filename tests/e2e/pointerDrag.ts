// Pressing a tile and holding it until its drag has begun. The drag begins on a
// timer in the page; waiting on the page's own mark of it, not on a fixed delay,
// keeps a loaded host's late timer from turning the first move into a press that
// moved too early and was dropped.
import { expect, type Page } from "@playwright/test";

export async function pressUntilDragging(page: Page, at: { x: number; y: number }): Promise<void> {
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await expect(page.locator("[data-drag-context]"), "the held tile's drag begins").toHaveCount(1, { timeout: 10_000 });
}
