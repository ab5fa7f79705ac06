import { expect, test } from "@playwright/test";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";

import { wineUserName } from "./backend";
import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// The installed-application scan and the launcher catalogue from the launchpad page against
// the real exe. Stand-in programs and Internet shortcuts are written into the prefix's own
// Start menu and desktops under a name of this run, and removed afterwards.
const backend = shareOneBackend();

const TAG = `PinnacoveE2E${process.pid}`;

function driveC(): string {
  const prefix = process.env.WINEPREFIX !== undefined && process.env.WINEPREFIX !== "" ? process.env.WINEPREFIX : join(homedir(), ".wine");
  return join(prefix, "drive_c");
}
const user = wineUserName();
const startMenu = join(driveC(), "users", user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", TAG);
const desktopSite = join(driveC(), "users", user, "Desktop", `${TAG} Site.url`);
const publicSite = join(driveC(), "users", "Public", "Desktop", `${TAG} Site.url`);
const startMenuWindows = `C:\\users\\${user}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\${TAG}`;

test.beforeAll(() => {
  mkdirSync(startMenu, { recursive: true });
  for (const name of [`${TAG} Alpha.exe`, `${TAG} Beta.exe`, "setup.exe"]) writeFileSync(join(startMenu, name), "MZ");
  const url = `[InternetShortcut]\r\nURL=https://example.com/${TAG}\r\n`;
  for (const file of [desktopSite, publicSite]) {
    mkdirSync(join(file, ".."), { recursive: true });
    writeFileSync(file, url);
  }
});

test.afterAll(() => {
  rmSync(startMenu, { recursive: true, force: true });
  rmSync(desktopSite, { force: true });
  rmSync(publicSite, { force: true });
});

type Json = Record<string, unknown>;

test("scan_installed_apps lists the stand-ins once each, in the record's field order", async ({ page }) => {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const outcome = await invokeInPage(page, "scan_installed_apps");
  expect(outcome.ok, JSON.stringify(outcome)).toBe(true);
  const ours = ((outcome as { value: Json[] }).value).filter((c) => String(c.displayName).startsWith(TAG));
  expect(ours.map((c) => c.displayName)).toEqual([`${TAG} Alpha`, `${TAG} Beta`, `${TAG} Site`]);
  const alpha = ours[0]!;
  expect(Object.keys(alpha)).toEqual(["sourcePath", "displayName", "targetPath", "itemType", "sourceLabel", "status", "systemTool"]);
  expect(alpha.sourcePath).toBe(`${startMenuWindows}\\${TAG} Alpha.exe`);
  expect(alpha.targetPath).toBe(`${startMenuWindows}\\${TAG} Alpha.exe`.toLowerCase());
  expect(alpha.itemType).toBe("executable");
  expect(alpha.sourceLabel).toBe("开始菜单");
  expect(alpha.status).toBe("new");
  expect(alpha.systemTool).toBe(false);
  const site = ours[2]!;
  expect(Object.keys(site).at(-1)).toBe("mergedSources");
  expect(site.sourceLabel).toBe("桌面");
  expect(site.mergedSources).toEqual({ 公共桌面: 1 });
  expect(site.targetPath).toBe(`https://example.com/${TAG}`);
});

test("get_launcher_catalog walks a folder and answers in the records' field order", async ({ page }) => {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const config = { folders: [{ path: startMenuWindows }, { path: `${startMenuWindows}\\` }], extensions: [".EXE"], includeRegisteredApps: false };
  const outcome = await invokeInPage(page, "get_launcher_catalog", { config });
  expect(outcome.ok, JSON.stringify(outcome)).toBe(true);
  const catalog = (outcome as { value: { roots: Json[]; entries: Json[]; truncated: boolean } }).value;
  expect(Object.keys(catalog)).toEqual(["roots", "entries", "truncated"]);
  expect(catalog.truncated).toBe(false);
  expect(catalog.roots).toHaveLength(2);
  expect(Object.keys(catalog.roots[0]!)).toEqual(["key", "path", "maxDepth", "enabled", "exists", "duplicate", "entryCount"]);
  const key = startMenuWindows.replaceAll("\\", "/").toLowerCase();
  expect(catalog.roots[0]).toMatchObject({ key, maxDepth: 2, exists: true, duplicate: false, entryCount: 3 });
  expect(catalog.roots[1]).toMatchObject({ key, duplicate: true, entryCount: 0 });
  expect(catalog.entries.map((e) => e.name).sort()).toEqual([`${TAG} Alpha.exe`, `${TAG} Beta.exe`, "setup.exe"]);
  expect(Object.keys(catalog.entries[0]!)).toEqual(["path", "name", "parent", "isFile", "isFolder", "targetPath", "registeredApp"]);
  expect(catalog.entries[0]).toMatchObject({ parent: startMenuWindows, isFile: true, isFolder: false, targetPath: "", registeredApp: false });

  const wrong = await invokeInPage(page, "get_launcher_catalog", { config: { folders: "C:\\" } });
  expect(wrong.ok).toBe(false);
  const bare = await invokeInPage(page, "get_launcher_catalog", { config: "C:\\" });
  expect(bare.ok).toBe(false);
  expect(String((bare as { error: unknown }).error)).toMatch(/struct LauncherCatalogConfig$/);
});

test("get_default_launcher_folders proposes the four folders Wine has", async ({ page }) => {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const outcome = await invokeInPage(page, "get_default_launcher_folders");
  expect(outcome.ok, JSON.stringify(outcome)).toBe(true);
  const folders = (outcome as { value: Json[] }).value;
  expect(folders.map((f) => f.maxDepth)).toEqual([4, 4, 2, 2]);
  for (const folder of folders) expect(Object.keys(folder)).toEqual(["path", "maxDepth"]);
  expect(String(folders[0]!.path).toLowerCase()).toBe(`C:\\users\\${user}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs`.toLowerCase());
});
