import { expect, test, type Page } from "@playwright/test";
import { readFileSync, rmSync, statSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";

import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// create_new_file from the launchpad page against the real exe: with no chosen folder the items
// land on the prefix's Desktop under free names, and the answer names a file that exists.
const backend = shareOneBackend();

/** The Unix path of a path inside the Wine prefix (C:) or of the Unix root (Z:). */
function unixPath(windowsPath: string): string {
  const match = /^([A-Za-z]):\\(.*)$/.exec(windowsPath);
  if (match === null) throw new Error(`not a drive path: ${windowsPath}`);
  const parts = match[2]!.split("\\");
  const drive = match[1]!.toLowerCase();
  if (drive === "z") return "/" + parts.join("/");
  const prefix = process.env.WINEPREFIX !== undefined && process.env.WINEPREFIX !== "" ? process.env.WINEPREFIX : join(homedir(), ".wine");
  return join(prefix, `drive_${drive}`, ...parts);
}

interface NewFileResult {
  name: string;
  path: string;
}

async function openLaunchpad(page: Page): Promise<void> {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

async function createNewFile(page: Page, kind: string, created: string[]): Promise<NewFileResult> {
  const outcome = await invokeInPage(page, "create_new_file", { kind });
  expect(outcome.ok, JSON.stringify(outcome)).toBe(true);
  const result = (outcome as { value: NewFileResult }).value;
  expect(Object.keys(result)).toEqual(["name", "path"]);
  expect(result.path.endsWith(`\\${result.name}`)).toBe(true);
  created.push(unixPath(result.path));
  return result;
}

test("create_new_file answers a NewFileResult whose item exists, numbering taken names", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  const created: string[] = [];
  try {
    const first = await createNewFile(page, "text", created);
    const second = await createNewFile(page, "text", created);
    expect(first.name).toMatch(/^新建文本文档( \(\d+\))?\.txt$/);
    expect(second.name).not.toBe(first.name);
    expect(second.name).toMatch(/^新建文本文档 \(\d+\)\.txt$/);
    expect(statSync(unixPath(first.path)).size).toBe(0);
    expect(statSync(unixPath(second.path)).size).toBe(0);

    const folder = await createNewFile(page, "folder", created);
    expect(statSync(unixPath(folder.path)).isDirectory()).toBe(true);

    // No Office in the prefix: the built-in workbook, a stored ZIP ending in its end record.
    const workbook = await createNewFile(page, "excel", created);
    const bytes = readFileSync(unixPath(workbook.path));
    expect(bytes.length).toBe(2189);
    expect(bytes.subarray(0, 4)).toEqual(Buffer.from([0x50, 0x4b, 0x03, 0x04]));
    expect(bytes.readUInt32LE(bytes.length - 22)).toBe(0x06054b50);

    expect(await invokeInPage(page, "create_new_file", { kind: "Text" })).toEqual({
      ok: false,
      error: "未知的文件类型：Text",
    });
  } finally {
    for (const path of created) rmSync(path, { recursive: true, force: true });
  }
});
