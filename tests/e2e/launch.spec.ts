import { expect, test, type Page } from "@playwright/test";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { Backend, exePath, resetDataFolder } from "./backend";
import { invokeInPage } from "./page_invoke";

// launch_app from the launchpad page against the real exe under Wine: an icon for Wine's
// Notepad starts it, a second launch brings the running one forward instead of starting
// another, and a missing target fails. The windows are seen through the reveal tests' helper
// program, which lists the visible titled top-level windows with their process images.
let backend: Backend | undefined;
let listDir: string | undefined;

const NOTEPAD = "C:\\windows\\system32\\notepad.exe";

test.describe.configure({ mode: "serial" });

test.beforeAll(async () => {
  test.setTimeout(90_000);
  resetDataFolder();
  listDir = mkdtempSync(join(tmpdir(), "pinnacove-e2e-launch-"));
  backend = await Backend.start();
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await backend?.stop();
  backend = undefined;
  try {
    execFileSync("wine", ["taskkill", "/f", "/im", "notepad.exe"], { stdio: "ignore" });
  } catch {
    // No Notepad left to end.
  }
  if (listDir !== undefined) rmSync(listDir, { recursive: true, force: true });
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

/** Process images of the visible titled top-level windows, from the helper program. */
function windowImages(): string[] {
  if (listDir === undefined) throw new Error("no list folder");
  const log = join(listDir, `windows-${Date.now()}-${Math.random()}.log`);
  const helper = join(dirname(exePath()), "tests", "shell_integration", "launch", "launch_reveal_helper.exe");
  execFileSync("wine", [helper, "--list-windows"], {
    env: { ...process.env, WINEDEBUG: "-all", PINNACOVE_REVEAL_HELPER_LOG: `Z:${log.replaceAll("/", "\\")}` },
    stdio: "ignore",
  });
  let text = "";
  try {
    text = readFileSync(log, "utf8");
  } catch {
    return [];
  }
  rmSync(log, { force: true });
  return text
    .split("\n")
    .filter((line) => line.startsWith("window "))
    .map((line) => line.slice("window ".length).split("\t")[0]!.toLowerCase());
}

function notepadWindows(): number {
  return windowImages().filter((image) => image.endsWith("\\notepad.exe")).length;
}

function timingLines(prefix: string): string[] {
  return current()
    .log()
    .split(/\r?\n/)
    .filter((line) => line.startsWith(prefix));
}

async function openLaunchpad(page: Page): Promise<void> {
  await page.goto(current().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

test("an icon's target starts once; the second launch brings the running one forward", async ({ page }) => {
  test.setTimeout(120_000);
  await openLaunchpad(page);
  expect(notepadWindows()).toBe(0);
  const input = { displayName: "Notepad", targetPath: NOTEPAD, origin: "new" };
  expect(await invokeInPage(page, "create_icon_entry", { input })).toMatchObject({ ok: true, value: { imported_count: 1 } });
  const icons = await invokeInPage(page, "get_icons", { iconSize: 48 });
  expect(icons.ok).toBe(true);
  const [entry] = (icons as { value: { target_path: string }[] }).value;
  expect(entry!.target_path.toLowerCase()).toBe(NOTEPAD.toLowerCase());

  expect(await invokeInPage(page, "launch_app", { path: entry!.target_path })).toEqual({ ok: true, value: null });
  await expect.poll(notepadWindows, { timeout: 30_000 }).toBe(1);
  await expect.poll(() => timingLines("[timing] launch_app command total=").length).toBe(1);
  expect(timingLines(`[timing] activate ${entry!.target_path} total=`).join("\n")).toContain("enum_windows(not running)=");

  expect(await invokeInPage(page, "launch_app", { path: entry!.target_path })).toEqual({ ok: true, value: null });
  await expect.poll(() => timingLines("[timing] launch_app command total=").length).toBe(2);
  const attempts = timingLines(`[timing] activate ${entry!.target_path} total=`);
  expect(attempts).toHaveLength(2);
  expect(attempts[1]).toMatch(/ resolve_exe=\d+ms enum_windows=\d+ms foreground=\d+ms$/);
  expect(notepadWindows()).toBe(1);
});

test("a missing target fails with the system's message", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  const outcome = await invokeInPage(page, "launch_app", { path: "C:\\no\\such\\folder\\missing-target.txt" });
  expect(outcome.ok).toBe(false);
  expect(String((outcome as { error: unknown }).error)).toMatch(/^Failed to launch: .+ \(os error \d+\)$/);
  await expect.poll(() => timingLines("[timing] launch_app command total=").length).toBe(3);
});
