import { expect, test } from "@playwright/test";

import { discPng } from "./discPng";
import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// Icon sharpening from the launchpad page against the real exe: a small picture comes back as
// a 512 x 512 PNG with an alpha channel, a text that is no data URI as its error.
const backend = shareOneBackend();

test("a 32 x 32 PNG becomes a 512 x 512 RGBA PNG; a text without a comma is refused", async ({ page }) => {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const input = `data:image/png;base64,${discPng(32).toString("base64")}`;
  const outcome = await invokeInPage(page, "optimize_icon_image", { dataUri: input });
  expect(outcome.ok, JSON.stringify(outcome)).toBe(true);
  const answer = String((outcome as { value: unknown }).value);
  expect(answer.startsWith("data:image/png;base64,")).toBe(true);
  const png = Buffer.from(answer.slice(answer.indexOf(",") + 1), "base64");
  expect(png.subarray(1, 4).toString("ascii")).toBe("PNG");
  expect(png.subarray(12, 16).toString("ascii")).toBe("IHDR");
  expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([512, 512]);
  expect(png[24]).toBe(8); // bit depth
  expect(png[25]).toBe(6); // colour type: RGBA

  expect(await invokeInPage(page, "optimize_icon_image", { dataUri: "no comma here" })).toEqual({
    ok: false,
    error: "Invalid data URI for icon data",
  });
});
