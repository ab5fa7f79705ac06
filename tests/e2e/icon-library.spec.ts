import { expect, test, type Page } from "@playwright/test";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";

import { resetDataFolder, wineUserName } from "./backend";
import { expectOk, invokeIn, WindowPages } from "./windowPages";

// The icon library tab over the real library: icons made through
// create_icon_entry, then hidden, shown again, undone and deleted from the tab.
let pages: WindowPages | undefined;

function prefixFolder(): string {
  const prefix = process.env.WINEPREFIX !== undefined && process.env.WINEPREFIX !== "" ? process.env.WINEPREFIX : join(homedir(), ".wine");
  return join(prefix, "drive_c", "users", wineUserName(), "pinnacove-e2e");
}

const FILES = ["e2e-alpha.txt", "e2e-beta.txt"];

test.beforeAll(async () => {
  test.setTimeout(90_000);
  resetDataFolder();
  mkdirSync(prefixFolder(), { recursive: true });
  for (const name of FILES) writeFileSync(join(prefixFolder(), name), `${name}\n`);
  pages = await WindowPages.start();
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await pages?.stop();
  pages = undefined;
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && pages !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: pages.backend.log(), contentType: "text/plain" });
  }
});

function windows(): WindowPages {
  if (pages === undefined) throw new Error("back end not running");
  return pages;
}

interface ManagerItem {
  id: string;
  name: string;
  hidden: boolean;
}

async function managerItems(page: Page): Promise<ManagerItem[]> {
  return expectOk(await invokeIn(page, "get_icon_manager_items", { iconSize: 32 })) as ManagerItem[];
}

async function hiddenByName(page: Page): Promise<Record<string, boolean>> {
  return Object.fromEntries((await managerItems(page)).map((item) => [item.name, item.hidden]));
}

function windowsPath(name: string): string {
  return `C:\\users\\${wineUserName()}\\pinnacove-e2e\\${name}`;
}

test("hiding, showing and deleting from the icon library tab, with undo", async ({ context }) => {
  test.setTimeout(180_000);
  const main = await context.newPage();
  await windows().open(main, "main");
  for (const [displayName, targetPath] of [
    ["记事本", "C:\\windows\\notepad.exe"],
    ["e2e-alpha", windowsPath(FILES[0]!)],
    ["e2e-beta", windowsPath(FILES[1]!)],
  ] as const) {
    expectOk(await invokeIn(main, "create_icon_entry", { input: { displayName, targetPath } }));
  }
  expect(await hiddenByName(main)).toEqual({ 记事本: false, "e2e-alpha": false, "e2e-beta": false });

  const { settings } = await windows().openLaunchpadAndSettings(context, "iconManager");
  const row = (name: string) => settings.locator("li", { hasText: name });
  const badge = (name: string) => row(name).getByTestId("visibility-badge");
  const confirm = settings.getByRole("alertdialog");
  const undo = settings.getByRole("button", { name: "撤销" });
  await expect(settings.locator("li")).toHaveCount(3);

  // Hide one, then undo: it shows again.
  await row("e2e-alpha").getByRole("button", { name: "隐藏", exact: true }).click();
  await expect(confirm).toContainText("确认隐藏图标");
  await confirm.getByRole("button", { name: "确认隐藏" }).click();
  await expect(settings.getByText("隐藏完成，影响 1 项。")).toBeVisible();
  await expect(badge("e2e-alpha")).toHaveText("隐藏");
  expect((await hiddenByName(settings))["e2e-alpha"]).toBe(true);
  await undo.click();
  await expect(settings.getByText("操作已撤销。")).toBeVisible();
  await expect(badge("e2e-alpha")).toHaveText("显示中");
  expect((await hiddenByName(settings))["e2e-alpha"]).toBe(false);

  // Hide both files at once while one of them is already hidden; undo restores
  // each one's earlier state rather than showing both.
  await row("e2e-beta").getByRole("button", { name: "隐藏", exact: true }).click();
  await confirm.getByRole("button", { name: "确认隐藏" }).click();
  await expect(badge("e2e-beta")).toHaveText("隐藏");
  await row("e2e-alpha").getByRole("checkbox").check();
  await row("e2e-beta").getByRole("checkbox").check();
  await settings.getByRole("button", { name: "隐藏所选（2）" }).click();
  // The count is of the icons that changed: the one already hidden does not count.
  await expect(settings.getByText("隐藏完成，影响 1 项。")).toBeVisible();
  expect(await hiddenByName(settings)).toEqual({ 记事本: false, "e2e-alpha": true, "e2e-beta": true });
  await undo.click();
  await expect(settings.getByText("操作已撤销。")).toBeVisible();
  expect(await hiddenByName(settings)).toEqual({ 记事本: false, "e2e-alpha": false, "e2e-beta": true });
  await expect(badge("e2e-alpha")).toHaveText("显示中");
  await expect(badge("e2e-beta")).toHaveText("隐藏");

  // Show the hidden one, then undo: it is hidden again.
  await row("e2e-beta").getByRole("button", { name: "显示", exact: true }).click();
  await expect(confirm).toContainText("确认显示图标");
  await confirm.getByRole("button", { name: "确认显示" }).click();
  await expect(badge("e2e-beta")).toHaveText("显示中");
  expect((await hiddenByName(settings))["e2e-beta"]).toBe(false);
  await undo.click();
  await expect(badge("e2e-beta")).toHaveText("隐藏");
  expect((await hiddenByName(settings))["e2e-beta"]).toBe(true);

  // Delete one: it leaves the library, offers no undo, and its file stays where it was.
  await row("e2e-beta").getByRole("button", { name: "删除", exact: true }).click();
  await expect(confirm).toContainText("不会删除原始程序、文件或文件夹");
  await confirm.getByRole("button", { name: "删除", exact: true }).click();
  await expect(settings.getByText("删除完成，影响 1 项。")).toBeVisible();
  await expect(row("e2e-beta")).toHaveCount(0);
  await expect(settings.getByRole("button", { name: "撤销" })).toHaveCount(0);
  expect(await hiddenByName(settings)).toEqual({ 记事本: false, "e2e-alpha": false });
  expect(existsSync(join(prefixFolder(), FILES[1]!))).toBe(true);
  await windows().closeSettings(main);
});
