import { expect, test, type Page } from "@playwright/test";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join, resolve } from "node:path";

import { Backend, dataFolderPath, resetDataFolder, wineUserName } from "./backend";
import { invokeInPage } from "./page_invoke";

// The launchpad's search panel against the real exe under Wine. Without an engine installed
// the panel says so, and the "icons" source still finds launchpad icons. With the stand-in
// engine installed (scripts/everything-standin), typing a keyword letter by letter ends on
// that keyword's first page and never shows an older keyword's results after a newer one,
// and Enter opens the first result and counts its run in the engine.
const repo = resolve(__dirname, "..", "..");
const standin = join(repo, "scripts", "everything-standin");
const NOT_INSTALLED = "未找到已安装的 Everything。请通过 Pinnacove 安装程序完成安装。";

let backend: Backend | undefined;

test.describe.configure({ mode: "serial" });

function prefix(): string {
  return process.env.WINEPREFIX !== undefined && process.env.WINEPREFIX !== "" ? process.env.WINEPREFIX : join(homedir(), ".wine");
}
const testFolder = () => join(prefix(), "drive_c", "users", wineUserName(), "pinnacove-e2e-search-panel");
const windowsTestFolder = () => `C:\\users\\${wineUserName()}\\pinnacove-e2e-search-panel`;
const engineFolder = () => join(prefix(), "drive_c", "Program Files", "Everything");

function removeEngine(): void {
  execFileSync("bash", [standin, "remove"], { stdio: "ignore" });
}

function installEngine(): void {
  mkdirSync(testFolder(), { recursive: true });
  // "d", "de" and "dem" match 3, 2 and 1 of these files; "demo" matches the generated set only.
  for (const name of ["d-one.txt", "de-two.txt", "dem-three.txt"]) writeFileSync(join(testFolder(), name), "text");
  // A target that starts and ends by itself (the prefix has no program for text files).
  writeFileSync(join(testFolder(), "panel-target-note.bat"), "@echo off\r\nexit /b 0\r\n");
  const fixture = join(testFolder(), "..", "pinnacove-e2e-search-panel.fixture");
  writeFileSync(fixture, `root ${windowsTestFolder()}\nset demo 120000\n`);
  execFileSync("bash", [standin, "install", fixture], { stdio: "ignore" });
}

function engineCalls(): string[] {
  const log = join(engineFolder(), "Everything.calls.log");
  return existsSync(log) ? readFileSync(log, "utf8").split(/\r?\n/) : [];
}

function current(): Backend {
  if (backend === undefined) throw new Error("back end not running");
  return backend;
}

/** `firstShow`: the back end has just started, so its window is still to be shown. */
async function openLaunchpad(page: Page, { firstShow }: { firstShow: boolean }): Promise<void> {
  await page.goto(current().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();
  if (!firstShow) return;
  // The window is first shown once the page reports ready, and its "shown" handling moves the
  // focus to the surface (the default focus target); keys typed before that would be lost.
  await expect
    .poll(() => page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.testid ?? ""), { timeout: 30_000 })
    .toBe("launchpad");
}

test.beforeAll(() => {
  removeEngine();
});

test.afterAll(async () => {
  test.setTimeout(60_000);
  await backend?.stop();
  backend = undefined;
  removeEngine();
  try {
    execFileSync("wine", ["taskkill", "/f", "/im", "notepad.exe"], { stdio: "ignore" });
  } catch {
    // No Notepad left to end.
  }
  rmSync(testFolder(), { recursive: true, force: true });
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
    const searchLog = join(dataFolderPath(), "search-debug.log");
    if (existsSync(searchLog)) await testInfo.attach("search-debug.log", { path: searchLog, contentType: "text/plain" });
    await testInfo.attach("engine calls", { body: engineCalls().join("\n"), contentType: "text/plain" });
  }
});

test("without an engine the panel shows the not-installed text, and the icons source still works", async ({ page }) => {
  test.setTimeout(150_000);
  resetDataFolder();
  backend = await Backend.start();
  await openLaunchpad(page, { firstShow: true });
  const created = await invokeInPage(page, "create_icon_entry", {
    input: { displayName: "Notepad", targetPath: "C:\\windows\\system32\\notepad.exe", origin: "new" },
  });
  expect(created.ok).toBe(true);
  await page.reload();
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const input = page.getByTestId("launchpad-search");
  await input.click();
  const panel = page.getByTestId("search-panel");
  await expect(panel).toBeVisible();
  await input.fill("notes");
  await expect(panel.getByTestId("search-error")).toContainText(NOT_INSTALLED, { timeout: 60_000 });
  await expect(panel.getByTestId("search-retry")).toBeVisible();

  await panel.getByTestId("search-source-icons").click();
  await expect(input).toHaveAttribute("placeholder", "搜索快捷入口...");
  await input.fill("note");
  const hits = panel.getByTestId("search-icon-hit");
  await expect(hits).toHaveCount(1);
  await expect(hits.first()).toContainText("Notepad");
  await expect(hits.first()).toHaveAttribute("aria-selected", "true");
  await expect(panel.getByTestId("search-error")).toHaveCount(0);
  await input.fill("zzzz-no-such-icon");
  await expect(panel.getByTestId("search-icons-empty")).toHaveText("没有匹配的图标。");
  await backend.stop();
  backend = undefined;
});

test("typing letter by letter ends on the last keyword's first page, never an older one", async ({ page }) => {
  test.setTimeout(180_000);
  // The engine is not running yet: the first search starts it, as on a user's first search.
  removeEngine();
  installEngine();
  resetDataFolder();
  backend = await Backend.start();
  await openLaunchpad(page, { firstShow: true });
  const input = page.getByTestId("launchpad-search");
  await input.click();
  await expect(page.getByTestId("search-panel")).toBeVisible();

  // Every total the panel shows, in order.
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __totals: string[] }).__totals = seen;
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid="search-total"]')?.textContent ?? "";
      if (text !== "" && seen[seen.length - 1] !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await input.pressSequentially("demo", { delay: 80 });

  const results = page.getByTestId("search-result");
  await expect(results.first()).toHaveAttribute("data-path", /\\demo-000000\.txt$/, { timeout: 60_000 });
  await expect(page.getByTestId("search-total")).toHaveText("120,000 项");
  // A page of at most 200 rows is loaded, not all 120,000.
  expect(await page.evaluate(() => document.querySelectorAll('[data-testid="search-result"][data-path]').length)).toBeLessThanOrEqual(200);

  // Older keywords had fewer matches ("d" 3, "de" 2, "dem" 1); once a newer total shows, no older one comes back.
  const order = ["3 项", "2 项", "1 项", "120,000 项"];
  const totals = await page.evaluate(() => (window as unknown as { __totals: string[] }).__totals);
  expect(totals.length).toBeGreaterThan(0);
  expect(totals[totals.length - 1]).toBe("120,000 项");
  const ranks = totals.map((text) => order.indexOf(text));
  expect(ranks.every((rank) => rank >= 0)).toBe(true);
  expect([...ranks].sort((a, b) => a - b)).toEqual(ranks);

  // Scrolling the list loads the next page.
  const list = page.getByTestId("search-results");
  await list.evaluate((el) => el.scrollTo({ top: 226 * 44 }));
  await expect(page.locator('[data-testid="search-result"][data-index="230"]')).toHaveAttribute("data-path", /demo-000230\.txt$/);
});

test("Enter opens the first result and counts its run", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page, { firstShow: false });
  const input = page.getByTestId("launchpad-search");
  await input.click();
  await input.fill("panel-target-note");
  const first = page.getByTestId("search-result").first();
  await expect(first).toHaveAttribute("data-path", /panel-target-note\.bat$/, { timeout: 60_000 });
  await expect(first).toHaveAttribute("aria-selected", "true");
  const path = (await first.getAttribute("data-path"))!;
  const launches = () => current().log().split(/\r?\n/).filter((line) => line.startsWith("[timing] launch_app command total=")).length;
  const before = launches();
  await input.press("Enter");
  await expect.poll(launches, { timeout: 30_000 }).toBe(before + 1);
  await expect.poll(() => engineCalls().some((line) => line.includes("inc_run_count") && line.includes(path)), { timeout: 30_000 }).toBe(true);
  // The search is cleared after a launch and the search lands in the recent searches.
  await expect(input).toHaveValue("");
  await input.click();
  await expect(page.getByTestId("search-history-entry").first()).toContainText("panel-target-note");
});
