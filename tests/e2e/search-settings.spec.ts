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
