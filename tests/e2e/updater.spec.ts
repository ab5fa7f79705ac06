import { expect, test } from "@playwright/test";

import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// The update commands of a build made without a release endpoint and key: the status says so
// with the configuration message, nothing is remembered, and an installation has nothing to do.
const backend = shareOneBackend();

test("a build without updater settings reports itself as not configured", async ({ page }) => {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const status = await invokeInPage(page, "get_updater_configuration_status");
  expect(status.ok, JSON.stringify(status)).toBe(true);
  expect((status as { value: unknown }).value).toEqual({
    configured: false,
    currentVersion: "1.0.9",
    target: "windows-x86_64",
    endpoints: [],
    message: "此版本没有设置更新来源，不会检查更新。",
  });

  expect(await invokeInPage(page, "check_persisted_update")).toEqual({ ok: true, value: false });
  expect(await invokeInPage(page, "install_app_update")).toEqual({
    ok: false,
    error: "没有待安装的更新，请先执行“检查更新”。",
  });
  const check = await invokeInPage(page, "check_for_app_update");
  expect(check.ok, JSON.stringify(check)).toBe(true);
  expect((check as { value: { configured: boolean; available: boolean; update: unknown } }).value).toMatchObject({
    configured: false,
    available: false,
    update: null,
  });
});
