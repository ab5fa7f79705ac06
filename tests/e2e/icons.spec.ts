import { expect, test, type Page } from "@playwright/test";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { Backend, dataFolderPath, resetDataFolder, wineUserName } from "./backend";
import { invokeInPage } from "./page_invoke";

// The icon library's commands from the launchpad page against the real exe: entries created
// for files in the Wine prefix, their pictures, hiding, showing, deleting, the drag preview
// and the invalid-icon scan. One back end for the file; the tests run in order and build on
// each other's library.
let backend: Backend | undefined;

// A folder of targets in the prefix's profile, seen from Linux and from the exe.
const targetsLinux = (): string => resolve(dataFolderPath(), "..", "..", "..", "pinnacove-e2e-icons");
const targetsWindows = (): string => `C:\\users\\${wineUserName()}\\pinnacove-e2e-icons`;

test.describe.configure({ mode: "serial" });

test.beforeAll(async () => {
  test.setTimeout(90_000);
  resetDataFolder();
  rmSync(targetsLinux(), { recursive: true, force: true });
  mkdirSync(targetsLinux(), { recursive: true });
  writeFileSync(join(targetsLinux(), "Plan.txt"), "the plan");
  backend = await Backend.start();
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await backend?.stop();
  backend = undefined;
  rmSync(targetsLinux(), { recursive: true, force: true });
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
  }
});

function current(): Backend {
  if (backend === undefined) throw new Error("back end not running");
  return backend;
}



async function openLaunchpad(page: Page): Promise<void> {
  await page.goto(current().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

interface IconItem {
  id: string;
  name: string;
  path: string;
  target_path: string;
  icon_base64: string;
  item_type: string;
  origin: string;
}

async function icons(page: Page): Promise<IconItem[]> {
  const outcome = await invokeInPage(page, "get_icons", { iconSize: 48 });
  expect(outcome.ok).toBe(true);
  return (outcome as { value: IconItem[] }).value;
}

const PNG_URI = /^data:image\/png;base64,iVBORw0KGgo[A-Za-z0-9+/]+=*$/;

test("a created entry is listed with its picture as a PNG data URI", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  const input = { displayName: "Plan", targetPath: `${targetsWindows()}\\Plan.txt`, origin: "new" };
  expect(await invokeInPage(page, "create_icon_entry", { input })).toEqual({
    ok: true,
    value: { imported_count: 1, duplicate_count: 0, invalid_count: 0 },
  });
  // The same target again is a duplicate, not a second entry.
  expect(await invokeInPage(page, "create_icon_entry", { input })).toMatchObject({
    ok: true,
    value: { imported_count: 0, duplicate_count: 1 },
  });

  const items = await icons(page);
  expect(items).toHaveLength(1);
  // The entry is its managed shortcut, which points at the file.
  expect(items[0]).toMatchObject({ name: "Plan", item_type: "shortcut", origin: "new" });
  expect(items[0]!.target_path.toLowerCase()).toBe(`${targetsWindows()}\\Plan.txt`.toLowerCase());
  expect(items[0]!.path).toContain("icon-library-entries");
  expect(items[0]!.icon_base64).toMatch(PNG_URI);
});

test("hiding, showing and deleting answer how many entries changed", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  const [plan] = await icons(page);
  const targets = [{ id: plan!.id }, { id: "no-such-icon" }];

  expect(await invokeInPage(page, "hide_icons", { targets })).toEqual({ ok: true, value: 1 });
  expect(await invokeInPage(page, "hide_icons", { targets })).toEqual({ ok: true, value: 0 });
  expect(await icons(page)).toEqual([]);
  const manager = await invokeInPage(page, "get_icon_manager_items", { iconSize: 48 });
  expect(manager).toMatchObject({ ok: true, value: [{ id: plan!.id, hidden: true }] });

  expect(await invokeInPage(page, "unhide_icons", { targets })).toEqual({ ok: true, value: 1 });
  expect((await icons(page)).map((item) => item.id)).toEqual([plan!.id]);

  expect(await invokeInPage(page, "delete_icons", { targets })).toEqual({ ok: true, value: 1 });
  expect(await invokeInPage(page, "delete_icons", { targets })).toEqual({ ok: true, value: 0 });
  expect(await icons(page)).toEqual([]);
});

test("the drag preview of notepad is a PNG data URI", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  const preview = await invokeInPage(page, "get_drag_preview_icon", {
    path: "C:\\windows\\notepad.exe",
    iconSize: 64,
  });
  expect(preview.ok).toBe(true);
  expect((preview as { value: string }).value).toMatch(PNG_URI);
});

test("the scan lists an entry whose target was deleted", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  writeFileSync(join(targetsLinux(), "Draft.txt"), "draft");
  const input = { displayName: "Draft", targetPath: `${targetsWindows()}\\Draft.txt` };
  expect(await invokeInPage(page, "create_icon_entry", { input })).toMatchObject({
    ok: true,
    value: { imported_count: 1 },
  });
  expect(await invokeInPage(page, "scan_invalid_icons")).toEqual({ ok: true, value: [] });

  rmSync(join(targetsLinux(), "Draft.txt"));
  const [draft] = await icons(page);
  const scan = await invokeInPage(page, "scan_invalid_icons");
  expect(scan).toEqual({
    ok: true,
    value: [{ id: draft!.id, name: "Draft", path: draft!.path, target_path: draft!.target_path, reason: "target_missing" }],
  });
});

test("get_icons without iconSize is rejected with the argument error", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  expect(await invokeInPage(page, "get_icons", {})).toEqual({
    ok: false,
    error: "invalid args `iconSize` for command `get_icons`: command get_icons missing required key iconSize",
  });
});
