import { expect, test, type Page } from "@playwright/test";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Backend, resetDataFolder } from "./backend";
import { invokeInPage } from "./page_invoke";

// The shell's windows seen from the pages: the window list file that the exe keeps
// (PINNACOVE_WINDOW_LIST) tells which windows exist, whether they are visible and which
// page each one shows; each listed page is opened in Chromium.
let backend: Backend | undefined;
let listDir: string | undefined;

interface ListedWindow {
  label: string;
  page: string;
  visible: boolean;
  minimized: boolean;
}

function listPath(): string {
  if (listDir === undefined) throw new Error("no window list folder");
  return join(listDir, "windows.json");
}

function listedWindows(): ListedWindow[] {
  try {
    return (JSON.parse(readFileSync(listPath(), "utf8")) as { windows: ListedWindow[] }).windows;
  } catch {
    return [];
  }
}

function listed(label: string): ListedWindow | undefined {
  return listedWindows().find((w) => w.label === label);
}

test.beforeAll(async () => {
  test.setTimeout(90_000);
  resetDataFolder();
  listDir = mkdtempSync(join(tmpdir(), "pinnacove-e2e-windows-"));
  backend = await Backend.start({ ...process.env, PINNACOVE_WINDOW_LIST: listPath() });
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await backend?.stop();
  backend = undefined;
  if (listDir !== undefined) rmSync(listDir, { recursive: true, force: true });
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
    await testInfo.attach("window list", { body: JSON.stringify(listedWindows(), null, 2), contentType: "application/json" });
  }
});



async function openListedPage(page: Page, label: string): Promise<void> {
  await expect.poll(() => listed(label)?.page ?? "").not.toBe("");
  await page.goto(listed(label)!.page);
  await expect.poll(() => page.evaluate(() => window.__PINNACOVE__ !== undefined)).toBe(true);
}

test("the launchpad starts hidden and shows once its page reports ready; toggle_window hides it", async ({ page }) => {
  test.setTimeout(90_000);
  await expect.poll(() => listed("main")).toMatchObject({ label: "main", visible: false });
  expect(listed("main")!.page).toMatch(/\/index\.html$/);

  await openListedPage(page, "main");
  // The start-up activation waited for the ready report.
  expect(await invokeInPage(page, "notify_main_window_ready")).toEqual({ ok: true, value: null });
  await expect.poll(() => listed("main")?.visible).toBe(true);

  expect(await invokeInPage(page, "toggle_window")).toEqual({ ok: true, value: null });
  await expect.poll(() => listed("main")?.visible).toBe(false);
});

test("create_settings_window and activate_settings_window show a settings window on its page", async ({
  page,
  context,
}) => {
  test.setTimeout(90_000);
  await openListedPage(page, "main");
  expect(await invokeInPage(page, "create_settings_window", { returnToMain: false, tab: "about" })).toEqual({
    ok: true,
    value: null,
  });
  await expect.poll(() => listed("settings")).toMatchObject({ label: "settings", visible: false });
  expect(await invokeInPage(page, "activate_settings_window")).toEqual({ ok: true, value: null });
  await expect.poll(() => listed("settings")?.visible).toBe(true);
  expect(new URL(listed("settings")!.page).search).toBe("?page=settings&tab=about");

  // The settings page itself can reach the back end under its own address.
  const settingsPage = await context.newPage();
  await openListedPage(settingsPage, "settings");
  expect(await invokeInPage(settingsPage, "get_main_window_always_on_top_enabled")).toEqual({ ok: true, value: false });

  // A second creation brings the open window forward and keeps its address.
  expect(await invokeInPage(page, "create_settings_window", { returnToMain: true })).toEqual({ ok: true, value: null });
  expect(new URL(listed("settings")!.page).search).toBe("?page=settings&tab=about");

  // Closed from the launchpad's page: the settings page's own connection ends with its window.
  expect(await invokeInPage(page, "close_settings_window", { returnToMain: false })).toEqual({ ok: true, value: null });
  await expect.poll(() => listed("settings")).toBeUndefined();
});

test("sync_window_persistent_state tells the pages about the new setting", async ({ page }) => {
  test.setTimeout(90_000);
  await openListedPage(page, "main");
  await page.evaluate(async () => {
    const seen: unknown[] = [];
    (window as unknown as { seenPersistence: unknown[] }).seenPersistence = seen;
    await window.__PINNACOVE__!.listen("pinnacove://window-persistent-changed", (e) => seen.push(e.payload));
  });
  expect(await invokeInPage(page, "sync_window_persistent_state", { enabled: true })).toEqual({ ok: true, value: true });
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { seenPersistence: unknown[] }).seenPersistence))
    .toEqual([{ enabled: true }]);
  expect(await invokeInPage(page, "sync_window_persistent_state", {})).toEqual({
    ok: false,
    error:
      "invalid args `enabled` for command `sync_window_persistent_state`: command sync_window_persistent_state missing required key enabled",
  });
});

test("activate_window names a missing window in its failure", async ({ page }) => {
  test.setTimeout(60_000);
  await openListedPage(page, "main");
  expect(await invokeInPage(page, "activate_window", { label: "wallpaper-viewer" })).toEqual({
    ok: false,
    error: "Window `wallpaper-viewer` not found",
  });
});
