import { expect, test, type Page } from "@playwright/test";
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";

import { exePath } from "./backend";
import { invokeInPage } from "./page_invoke";
import { shareWindowPages } from "./sharedBackend";

// show_shell_context_menu against the real exe: the menu opens at the pointer, and a helper
// process plays the person at the keyboard (Escape, or Down and Enter for the first entry).
// The window list tells whether the launchpad stayed on screen.
const windows = shareWindowPages();
const run = promisify(execFile);

test.describe.configure({ mode: "serial" });

let folder: string | undefined;

test.beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "pinnacove-e2e-menu-"));
});

test.afterAll(() => {
  try {
    execFileSync("wine", ["taskkill", "/f", "/im", "notepad.exe"], { stdio: "ignore" });
  } catch {
    // No Notepad left to end.
  }
  if (folder !== undefined) rmSync(folder, { recursive: true, force: true });
});

function textFile(name: string): string {
  if (folder === undefined) throw new Error("no folder");
  const path = join(folder, name);
  writeFileSync(path, "menu test");
  return `Z:${path.replaceAll("/", "\\")}`;
}

async function openLaunchpad(page: Page): Promise<void> {
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

const launchpadVisible = () => windows().listed("main")?.visible;

/** Opens the menu of `path` and lets the helper answer it; gives the command's outcome. */
async function menuWith(page: Page, path: string, helperArgument: string) {
  const helper = join(dirname(exePath()), "tests", "shell_integration", "context_menu", "shell_menu_key_helper.exe");
  const answer = invokeInPage(page, "show_shell_context_menu", { path });
  await run("wine", [helper, helperArgument], { env: { ...process.env, WINEDEBUG: "-all" } });
  return answer;
}

test("Escape closes the menu without a choice: the answer is null and the launchpad stays", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  await expect.poll(launchpadVisible, { timeout: 30_000 }).toBe(true);
  expect(await menuWith(page, textFile("escape.txt"), "--escape")).toEqual({ ok: true, value: null });
  expect(launchpadVisible()).toBe(true);
});

test("the first entry of a text file's menu opens it, answers its verb and hides the launchpad", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  await expect.poll(launchpadVisible, { timeout: 30_000 }).toBe(true);
  expect(await menuWith(page, textFile("first.txt"), "--first")).toEqual({ ok: true, value: "open" });
  // A command that ran hides the launchpad.
  await expect.poll(launchpadVisible).toBe(false);
});

test("a blank path is refused before any menu", async ({ page }) => {
  await openLaunchpad(page);
  expect(await invokeInPage(page, "show_shell_context_menu", { path: "   " })).toEqual({
    ok: false,
    error: "无法打开 Shell 右键菜单：路径为空。",
  });
});
