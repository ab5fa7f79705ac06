import { expect, test } from "@playwright/test";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";

import { wineUserName } from "./backend";
import { shareWindowPages } from "./sharedBackend";

// The quick-import dialog from the icon library tab against the real exe: stand-in programs in
// the prefix's Start menu (under a name of this run, removed afterwards) are listed by the scan,
// two are imported, and both then show in the tab.
const TAG = `PinnacoveQuick${process.pid}`;
const NAMES = [`${TAG} Alpha`, `${TAG} Beta`, `${TAG} Gamma`];

function startMenu(): string {
  const prefix = process.env.WINEPREFIX !== undefined && process.env.WINEPREFIX !== "" ? process.env.WINEPREFIX : join(homedir(), ".wine");
  return join(prefix, "drive_c", "users", wineUserName(), "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", TAG);
}

test.beforeAll(() => {
  mkdirSync(startMenu(), { recursive: true });
  for (const name of NAMES) writeFileSync(join(startMenu(), `${name}.exe`), "MZ");
});

test.afterAll(() => {
  rmSync(startMenu(), { recursive: true, force: true });
});

// Registered after the fixture, so the exe starts with the stand-in programs in place.
const pages = shareWindowPages();

test("the dialog lists the scanned stand-ins and imports the two chosen", async ({ context }) => {
  test.setTimeout(180_000);
  const { main, settings } = await pages().openLaunchpadAndSettings(context, "iconManager");
  await expect(settings.locator("li", { hasText: TAG })).toHaveCount(0);

  await settings.getByRole("button", { name: "快捷导入" }).click();
  const dialog = settings.getByTestId("quick-import-dialog");
  await expect(dialog).toBeVisible();
  for (const name of NAMES) await expect(dialog.getByRole("checkbox", { name, exact: true })).toBeChecked();
  await expect(dialog.getByText("全选 开始菜单")).toBeVisible();

  // Only Alpha and Beta stay checked; whatever else the prefix holds is left out.
  const boxes = dialog.locator("li input[type=checkbox]");
  const count = await boxes.count();
  for (let i = 0; i < count; i++) {
    const box = boxes.nth(i);
    const wanted = NAMES.slice(0, 2).includes((await box.getAttribute("aria-label")) ?? "");
    if ((await box.isChecked()) !== wanted) await box.click();
  }
  await expect(dialog.getByTestId("quick-import-summary")).toContainText("已选择 2 个");
  await dialog.getByRole("button", { name: "快捷导入" }).click();
  await expect(dialog).toHaveCount(0, { timeout: 60_000 });

  await expect(settings.locator("li", { hasText: NAMES[0]! })).toHaveCount(1);
  await expect(settings.locator("li", { hasText: NAMES[1]! })).toHaveCount(1);
  await expect(settings.locator("li", { hasText: NAMES[2]! })).toHaveCount(0);
  await pages().closeSettings(main);
});
