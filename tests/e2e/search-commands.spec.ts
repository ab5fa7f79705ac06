import { expect, test, type Page } from "@playwright/test";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";

import { wineUserName } from "./backend";
import { discPng } from "./discPng";
import { installEverythingStandin, removeEverythingStandin, standinCalls } from "./everythingStandin";
import { shareOneBackend } from "./sharedBackend";
import { expectOk, invokeIn } from "./windowPages";

// The search commands from the launchpad page against pinnacove.exe and the stand-in engine
// installed in the prefix: the first search finds and starts the engine, pages come at offsets
// 0 and 50 with hasMore, the snapshot comes whole, and a text and an image result are previewed
// and get icons.

const FOLDER = "pinnacove-e2e-everything";
const prefix = () => (process.env.WINEPREFIX !== undefined && process.env.WINEPREFIX !== "" ? process.env.WINEPREFIX : join(homedir(), ".wine"));
const linuxPath = (...names: string[]) => join(prefix(), "drive_c", "users", wineUserName(), FOLDER, ...names);
const folderPath = () => `C:\\users\\${wineUserName()}\\${FOLDER}`;
const windowsPath = (name: string) => `${folderPath()}\\${name}`;
const NOTE = "第一行 notes\nsecond line\n";

test.beforeAll(() => {
  rmSync(linuxPath(), { recursive: true, force: true });
  mkdirSync(linuxPath(), { recursive: true });
  writeFileSync(linuxPath("searchspec-note.txt"), NOTE, "utf8");
  writeFileSync(linuxPath("searchspec-picture.png"), discPng(24));
  installEverythingStandin([`root ${folderPath()}`, "set pagedspec 120"]);
});

test.afterAll(() => {
  removeEverythingStandin();
  rmSync(linuxPath(), { recursive: true, force: true });
});

const backend = shareOneBackend();

async function launchpad(page: Page): Promise<void> {
  await page.goto(backend().address.url);
  await expect.poll(() => page.evaluate(() => window.__PINNACOVE__ !== undefined)).toBe(true);
}

interface Item {
  path: string;
  name: string;
  isFile: boolean;
  isFolder: boolean;
  runCount: number;
}
interface Page_ {
  items: Item[];
  offset: number;
  limit: number;
  totalResults: number;
  hasMore: boolean;
  provider: string;
  runtimeState: string;
}

test("search pages, the snapshot, previews and icons through the stand-in engine", async ({ page }) => {
  test.setTimeout(120_000);
  await launchpad(page);

  // The first search starts the installed engine with "-startup".
  const first = expectOk(await invokeIn(page, "search_files", { query: { keyword: " pagedspec ", limit: 50 } })) as Page_;
  expect(standinCalls("start args=")).toEqual(["start args=-startup"]);
  expect(first).toMatchObject({ offset: 0, limit: 50, totalResults: 120, hasMore: true, provider: "installed", runtimeState: "installed_ready" });
  expect(first.items.map((i) => i.name)).toEqual(Array.from({ length: 50 }, (_, n) => `pagedspec-${String(n).padStart(6, "0")}.txt`));
  expect(first.items[0]).toMatchObject({ path: "C:\\standin\\pagedspec\\pagedspec-000000.txt", isFile: true, isFolder: false });

  const second = expectOk(await invokeIn(page, "search_files", { query: { keyword: "pagedspec", offset: 50, limit: 50 } })) as Page_;
  expect(second).toMatchObject({ offset: 50, limit: 50, totalResults: 120, hasMore: true });
  expect(second.items[0]?.name).toBe("pagedspec-000050.txt");
  const last = expectOk(await invokeIn(page, "search_files", { query: { keyword: "pagedspec", offset: 100, limit: 500 } })) as Page_;
  expect(last).toMatchObject({ offset: 100, limit: 200, totalResults: 120, hasMore: false });
  expect(last.items).toHaveLength(20);

  const snapshot = expectOk(await invokeIn(page, "get_complete_search_snapshot", { query: { keyword: "pagedspec", offset: 30, limit: 100000 } })) as Item[];
  expect(snapshot).toHaveLength(120);
  expect(snapshot[0]?.name).toBe("pagedspec-000000.txt");
  expect(snapshot[119]?.name).toBe("pagedspec-000119.txt");

  const status = expectOk(await invokeIn(page, "get_search_runtime_status"));
  expect(status).toEqual({ state: "installed_ready", provider: "installed", message: null });

  // Real files of the walked folder: previews and icons.
  const found = expectOk(await invokeIn(page, "search_files", { query: { keyword: "searchspec", limit: 50 } })) as Page_;
  const byName = new Map(found.items.map((i) => [i.name, i]));
  const note = byName.get("searchspec-note.txt");
  const picture = byName.get("searchspec-picture.png");
  expect(note?.path).toBe(windowsPath("searchspec-note.txt"));
  expect(picture?.path).toBe(windowsPath("searchspec-picture.png"));

  const text = expectOk(await invokeIn(page, "get_search_preview", { path: note!.path })) as Record<string, unknown>;
  expect(text).toMatchObject({ kind: "text", name: "searchspec-note.txt", extension: "txt", textSnippet: NOTE, textTruncated: false, isDirectory: false });
  expect(text.size).toBe(Buffer.byteLength(NOTE));
  const image = expectOk(await invokeIn(page, "get_search_preview", { path: picture!.path })) as Record<string, unknown>;
  expect(image).toMatchObject({ kind: "image", mimeType: "image/png" });
  expect(image.imageDataUrl).toBe(`data:image/png;base64,${discPng(24).toString("base64")}`);

  const icons = expectOk(
    await invokeIn(page, "get_search_result_icons", {
      requests: [
        { path: note!.path, isFolder: false },
        { path: note!.path.toUpperCase(), isFolder: false },
        { path: picture!.path, isFolder: false },
        { path: folderPath(), isFolder: true },
      ],
      iconSize: 8,
    }),
  ) as { path: string; iconBase64?: string | null }[];
  expect(icons.map((i) => i.path)).toEqual([note!.path, picture!.path, folderPath()]);
  for (const icon of icons) expect(icon.iconBase64 ?? "").toMatch(/^data:image\/png;base64,[A-Za-z0-9+/]+=*$/);

  // A run recorded for a result reaches the engine and comes back in its results.
  expect(expectOk(await invokeIn(page, "record_search_result_run", { path: note!.path }))).toBeNull();
  expect(standinCalls("inc_run_count ")).toEqual([`inc_run_count path=${note!.path} count=1`]);
  const again = expectOk(await invokeIn(page, "search_files", { query: { keyword: "searchspec-note", limit: 50 } })) as Page_;
  expect(again.items.map((i) => [i.name, i.runCount])).toEqual([["searchspec-note.txt", 1]]);
});
