import { expect, test, type Page } from "@playwright/test";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";

import { exePath } from "./backend";
import { shareWindowPages } from "./sharedBackend";

// The OLE drop target of the shown launchpad against a drag from another process: a helper
// program hands the shell's data object of a file to DoDragDrop with the pointer on the
// window, and the page hears the native drop target's events.
const windows = shareWindowPages();
const run = promisify(execFile);
const NATIVE_FILE_DRAG = "pinnacove://native-file-drag";

test.describe.configure({ mode: "serial" });

let folder: string | undefined;

test.beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "pinnacove-e2e-drag-"));
});

test.afterAll(() => {
  if (folder !== undefined) rmSync(folder, { recursive: true, force: true });
});

interface DragEvent {
  eventType: string;
  items: { path: string; displayName?: string }[];
  paths: string[];
}

/** A file in the test folder, by its Windows path (the Unix root is Z:). */
function dragFile(name: string): string {
  if (folder === undefined) throw new Error("no folder");
  const path = join(folder, name);
  writeFileSync(path, "dragged");
  return `Z:${path.replaceAll("/", "\\")}`;
}

/** The shown launchpad's page, recording the native drag events from now on. */
async function shownLaunchpad(page: Page): Promise<() => Promise<DragEvent[]>> {
  await windows().open(page, "main");
  await expect(page.getByTestId("launchpad")).toBeVisible();
  await expect.poll(() => windows().listed("main")?.visible, { timeout: 30_000 }).toBe(true);
  await page.evaluate(async (event) => {
    const w = window as unknown as { drags: unknown[] };
    w.drags = [];
    await window.__PINNACOVE__!.listen(event, (e) => {
      w.drags.push(e.payload);
    });
  }, NATIVE_FILE_DRAG);
  return () => page.evaluate(() => (window as unknown as { drags: DragEvent[] }).drags);
}

async function dragOntoLaunchpad(path: string, ...options: string[]): Promise<string> {
  const helper = join(dirname(exePath()), "tests", "shell_integration", "drag_drop", "file_drag_helper.exe");
  const { stdout } = await run("wine", [helper, path, ...options], { env: { ...process.env, WINEDEBUG: "-all" } });
  return stdout;
}

test("a file dragged from another process and dropped on the launchpad reaches the page as enter, then drop", async ({
  page,
}) => {
  test.setTimeout(90_000);
  const drags = await shownLaunchpad(page);
  const path = dragFile("dragged.txt");
  expect(await dragOntoLaunchpad(path)).toMatch(/^DoDragDrop 0x00040100 effect 1\b/);
  await expect.poll(async () => (await drags()).map((drag) => drag.eventType)).toEqual(["enter", "drop"]);
  for (const drag of await drags()) {
    expect(drag.paths.map((p) => p.toLowerCase())).toEqual([path.toLowerCase()]);
    expect(drag.items.map((item) => item.path.toLowerCase())).toEqual([path.toLowerCase()]);
  }
  // A one-file drop opens the icon entry dialog with the file.
  await expect(page.getByTestId("add-icon-dialog")).toBeVisible();
});

test("a drag from another process that is cancelled over the launchpad ends with leave and no paths", async ({
  page,
}) => {
  test.setTimeout(90_000);
  const drags = await shownLaunchpad(page);
  const path = dragFile("cancelled.txt");
  expect(await dragOntoLaunchpad(path, "--leave")).toMatch(/^DoDragDrop 0x00040101 /);
  await expect.poll(async () => (await drags()).map((drag) => drag.eventType)).toEqual(["enter", "leave"]);
  const [enter, leave] = await drags();
  expect(enter!.paths.map((p) => p.toLowerCase())).toEqual([path.toLowerCase()]);
  expect(leave).toMatchObject({ items: [], paths: [] });
});
