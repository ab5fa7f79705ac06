import { expect, test, type Page } from "@playwright/test";

import { shareOneBackend } from "./sharedBackend";

// Plug-in commands that would let page input start programs, and the updater's, which
// pages never reach. One back end for the file, as in launchpad.spec.ts.
const backend = shareOneBackend();

type Outcome = { ok: true; value: unknown } | { ok: false; error: unknown };

function invokeInPage(page: Page, cmd: string, args?: Record<string, unknown>): Promise<Outcome> {
  return page.evaluate(
    async ([cmd, args]) => {
      try {
        return { ok: true as const, value: await window.__PINNACOVE__!.invoke(cmd, args) };
      } catch (error) {
        return { ok: false as const, error: error instanceof Error ? `Error: ${error.message}` : error };
      }
    },
    [cmd, args] as const,
  );
}

async function openLaunchpad(page: Page): Promise<void> {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

test("the opener refuses addresses outside its scope and paths", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  for (const url of ["file:///C:/Windows/notepad.exe", "javascript:alert(1)", "C:\\Windows\\notepad.exe", ""]) {
    const outcome = await invokeInPage(page, "plugin:opener|open_url", { url });
    expect(outcome, url).toMatchObject({ ok: false });
    expect(String((outcome as { error: unknown }).error), url).toMatch(new RegExp(`^Failed to open URL \``));
  }
  expect(await invokeInPage(page, "plugin:opener|open_url", { url: "file:///C:/Windows/notepad.exe" })).toEqual({
    ok: false,
    error: "Failed to open URL `file:///C:/Windows/notepad.exe`: the address is not allowed by the opener's URL scope",
  });
  expect(await invokeInPage(page, "plugin:opener|open_path", { path: "C:\\Windows\\notepad.exe" })).toEqual({
    ok: false,
    error: "Opening paths from pages is not allowed",
  });
});

test("the shell plug-in runs nothing for pages", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  for (const [command, args] of [
    ["plugin:shell|execute", { program: "cmd", args: ["/C", "notepad.exe"] }],
    ["plugin:shell|open", { path: "C:\\Windows\\notepad.exe" }],
  ] as const) {
    expect(await invokeInPage(page, command, args), command).toEqual({
      ok: false,
      error: "Running programs from pages is not allowed",
    });
  }
  expect(await invokeInPage(page, "plugin:shell|spawn", { program: "cmd" })).toEqual({
    ok: false,
    error: "Command plugin:shell|spawn not allowed by ACL",
  });
});

test("the updater's commands and the ungranted dialogs get the ACL text", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  for (const command of [
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|install",
    "plugin:updater|download_and_install",
    "plugin:dialog|save",
    "plugin:dialog|message",
  ]) {
    expect(await invokeInPage(page, command), command).toEqual({
      ok: false,
      error: `Command ${command} not allowed by ACL`,
    });
  }
  // The back end is still there and answering after all of that.
  expect(await invokeInPage(page, "plugin:app|version")).toEqual({ ok: true, value: "1.0.9" });
  expect(backend().running).toBe(true);
});
