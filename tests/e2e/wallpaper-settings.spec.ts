import { expect, test } from "@playwright/test";

import { shareWindowPages } from "./sharedBackend";
import { expectOk, invokeIn } from "./windowPages";

// Choosing a built-in wallpaper in the settings window keeps its original in the back end:
// the change is confirmed without the "original not saved" warning, and the launchpad can load
// the kept picture afterwards.
const pages = shareWindowPages();

test("a built-in wallpaper is applied and its original kept, with no backup warning", async ({ context }) => {
  test.setTimeout(120_000);
  const { main, settings } = await pages().openLaunchpadAndSettings(context, "settings");
  expect(await invokeIn(main, "load_background_original")).toEqual({ ok: true, value: null });

  await settings.getByTestId("builtin-wallpapers").getByRole("button").first().click();
  await expect(settings.getByText(/^背景已更新/).first()).toBeVisible({ timeout: 30_000 });
  await expect.poll(async () => {
    const kept = await invokeIn(main, "load_background_original");
    return kept.ok && typeof kept.value === "string" ? kept.value.slice(0, 22) : "";
  }, { timeout: 30_000 }).toBe("data:image/png;base64,");
  await expect(settings.getByText(/原图备份失败/)).toHaveCount(0);

  expectOk(await invokeIn(main, "clear_background_original"));
  expect(await invokeIn(main, "load_background_original")).toEqual({ ok: true, value: null });
  await pages().closeSettings(main);
});
