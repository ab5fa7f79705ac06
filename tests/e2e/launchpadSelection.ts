import { expect, type Page } from "@playwright/test";

import type { WindowPages } from "./windowPages";

// Enters selection mode with a long press on the launchpad's background, then runs `select`
// in it. Gaining focus re-syncs the page, which leaves selection mode, so the window's first
// focus after it was shown is let pass; a loaded machine can still focus it late, between the
// press and `select`, and then both run again from a plain grid.
export async function selectInSelectionMode(page: Page, windows: WindowPages, select: () => Promise<void>): Promise<void> {
  await expect.poll(() => windows.listed("main")?.visible, { timeout: 15_000 }).toBe(true);
  await page.waitForTimeout(1500);
  const surface = page.getByTestId("launchpad");
  await expect(async () => {
    if ((await surface.getAttribute("data-edit-mode")) === "true") {
      await page.mouse.click(30, 400);
      await expect(surface).toHaveAttribute("data-edit-mode", "false");
    }
    await page.mouse.move(30, 400);
    await page.mouse.down();
    // Held until selection mode shows, however late the long press's timer runs.
    try {
      await expect(surface).toHaveAttribute("data-edit-mode", "true", { timeout: 5_000 });
    } finally {
      await page.mouse.up();
    }
    await select();
  }).toPass({ timeout: 60_000 });
}
