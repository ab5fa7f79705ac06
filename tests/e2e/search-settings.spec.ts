import { expect, test } from "@playwright/test";
import { mkdirSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";

import { wineUserName } from "./backend";
import { shareWindowPages } from "./sharedBackend";
import { expectOk, invokeIn } from "./windowPages";

// The settings window's Search tab against the real back end: it loads the stored record,
// saves a clamped number into the layout store, and shows each folder's scan state from
// get_launcher_catalog.
const pages = shareWindowPages();

function prefixFolder(...names: string[]): string {
  const prefix = process.env.WINEPREFIX !== undefined && process.env.WINEPREFIX !== "" ? process.env.WINEPREFIX : join(homedir(), ".wine");
  return join(prefix, "drive_c", "users", wineUserName(), "pinnacove-e2e-search", ...names);
}
const windowsPath = (name: string) => `C:\\users\\${wineUserName()}\\pinnacove-e2e-search\\${name}`;

test("the Search tab loads, saves a clamped setting and shows each folder's scan state", async ({ context }) => {
  test.setTimeout(180_000);
  mkdirSync(prefixFolder("tools"), { recursive: true });
  mkdirSync(prefixFolder("off"), { recursive: true });
  for (const name of ["one.exe", "two.bat", "three.exe"]) writeFileSync(prefixFolder("tools", name), "x");

  const { main, settings } = await pages().openLaunchpadAndSettings(context, "search");
  const folders = {
    folders: [
      { path: windowsPath("missing"), maxDepth: 2, enabled: true },
      { path: windowsPath("off"), maxDepth: 2, enabled: false },
      { path: windowsPath("tools"), maxDepth: 2, enabled: true },
    ],
    extensions: ["exe", "bat"],
    includeFolders: false,
    includeRegisteredApps: false,
    presetsApplied: true,
  };
  expectOk(await invokeIn(main, "set_layout_payload", { key: "search.bestMatchFolders", payload: JSON.stringify(folders) }));
  await settings.reload();
  await expect(settings.getByTestId("settings-tab-search")).toBeVisible({ timeout: 30_000 });

  const states = settings.locator("[data-folder-scan-state]");
  await expect(states).toHaveText(["未找到", "已停用", "3 项"], { timeout: 60_000 });

  const debounce = settings.getByRole("spinbutton", { name: "防抖时间" });
  // Typed a digit at a time, an in-range number stays as typed.
  await debounce.fill("");
  await debounce.pressSequentially("120");
  await expect(debounce).toHaveValue("120");
  await expect.poll(async () => expectOk(await invokeIn(main, "get_layout_payload", { key: "search.debounceMs" }))).toBe("120");
  // Out of range, it is clamped once the field is left.
  await debounce.fill("700");
  await expect(debounce).toHaveValue("700");
  await debounce.blur();
  await expect(settings.getByText("搜索设置已保存。")).toBeVisible();
  await expect(debounce).toHaveValue("500");
  await expect.poll(async () => expectOk(await invokeIn(main, "get_layout_payload", { key: "search.debounceMs" }))).toBe("500");
});

test("the sort list is driven from the keyboard, sits beside its button inside the window and stores the choice", async ({
  context,
}) => {
  test.setTimeout(120_000);
  const { main, settings } = await pages().openLaunchpadAndSettings(context, "search");
  await settings.setViewportSize({ width: 1280, height: 720 });
  expectOk(await invokeIn(main, "set_layout_payload", { key: "search.sortBy", payload: JSON.stringify("relevance") }));
  await settings.reload();
  // While the list is open the rest of the page is hidden from the accessibility tree, so the
  // button is found by its own mark rather than by its role.
  const sort = settings.locator('[data-select-list][aria-label="默认排序"]');
  await expect(sort).toHaveText("相关度", { timeout: 30_000 });
  await sort.focus();
  await settings.keyboard.press("ArrowDown");
  const list = settings.getByRole("listbox");
  await expect(list).toBeVisible();
  await expect(settings.getByRole("option", { name: "相关度" })).toBeFocused();

  const button = (await sort.boundingBox())!;
  const layer = (await list.boundingBox())!;
  const viewport = settings.viewportSize()!;
  expect(layer.width).toBeGreaterThanOrEqual(180);
  expect(layer.height).toBeLessThanOrEqual(280);
  expect(layer.y).toBeGreaterThanOrEqual(12);
  expect(layer.y + layer.height).toBeLessThanOrEqual(viewport.height - 12);
  const gap = layer.y >= button.y + button.height ? layer.y - (button.y + button.height) : button.y - (layer.y + layer.height);
  expect(Math.round(gap)).toBe(8);

  // Up from the first option wraps to the last one; Escape leaves the choice as it was.
  await settings.keyboard.press("ArrowUp");
  await expect(settings.getByRole("option", { name: "运行时间（降序）" })).toBeFocused();
  await settings.keyboard.press("Escape");
  await expect(list).toBeHidden();
  await expect(sort).toBeFocused();
  await expect(sort).toHaveText("相关度");

  await settings.keyboard.press("Enter");
  await expect(settings.getByRole("option", { name: "相关度" })).toBeFocused();
  await settings.keyboard.press("ArrowDown");
  // The list moves the focus on its next task: wait for it as a user waits for the highlight.
  await expect(settings.getByRole("option", { name: "名称（升序）" })).toBeFocused();
  await settings.keyboard.press("Enter");
  await expect(sort).toHaveText("名称（升序）");
  await expect.poll(async () => expectOk(await invokeIn(main, "get_layout_payload", { key: "search.sortBy" }))).toBe('"name_asc"');
});
