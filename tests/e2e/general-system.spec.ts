import { expect, test, type Page } from "@playwright/test";
import { execFile } from "node:child_process";

import { shareWindowPages } from "./sharedBackend";
import { invokeIn, readSettingsFile } from "./windowPages";

// The general tab's controls that reach the system: the global launchpad
// shortcut and launch at logon (the per-user Run value).
const windows = shareWindowPages();

const RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

/** The data of the "Pinnacove" Run value, or null when there is none. */
function runValue(): Promise<string | null> {
  return new Promise((resolve) => {
    execFile("wine", ["reg", "query", RUN_KEY, "/v", "Pinnacove"], { encoding: "utf8" }, (err, stdout) => {
      if (err !== null) return resolve(null);
      const line = stdout.split(/\r?\n/).find((l) => /^\s*Pinnacove\s+REG_SZ\s+/.test(l));
      resolve(line === undefined ? null : line.replace(/^\s*Pinnacove\s+REG_SZ\s+/, "").trim());
    });
  });
}

function toast(page: Page, text: string | RegExp) {
  return page.getByRole("status").or(page.getByRole("alert")).filter({ hasText: text });
}

test("a typed shortcut is registered and stored; a refused one leaves the old one in force", async ({ context }) => {
  test.setTimeout(120_000);
  const { main, settings } = await windows().openLaunchpadAndSettings(context, "settings");
  const field = settings.getByRole("textbox", { name: "启动台快捷键" });
  const save = settings.getByRole("button", { name: "保存快捷键" });

  // Blanks around the plus signs are dropped; the case is sent as typed.
  await field.fill("  ctrl + alt +  k ");
  await expect(settings.getByText("待保存：Ctrl + Alt + K")).toBeVisible();
  await save.click();
  await expect(toast(settings, "启动台快捷键已更新为 Ctrl + Alt + K。")).toBeVisible();
  await expect(settings.getByText("当前生效：Ctrl + Alt + K")).toBeVisible();
  await expect.poll(() => readSettingsFile().launchpadShortcut, { timeout: 10_000 }).toBe("control+alt+KeyK");
  // The back end holds it: asking for it again changes nothing and answers it.
  expect(await invokeIn(settings, "update_launchpad_shortcut", { shortcut: "Ctrl+Alt+K" })).toEqual({
    ok: true,
    value: "control+alt+KeyK",
  });

  // A key the system has no code for is refused by the back end; nothing changes.
  await field.fill("Ctrl+Bogus");
  await save.click();
  await expect(toast(settings, /保存快捷键失败：无效快捷键：.*Bogus/)).toBeVisible();
  await expect(settings.getByText("当前生效：Ctrl + Alt + K")).toBeVisible();
  expect(readSettingsFile().launchpadShortcut).toBe("control+alt+KeyK");

  // A shortcut without a modifier is refused too, with the back end's own reason.
  expect(await invokeIn(settings, "update_launchpad_shortcut", { shortcut: "K" })).toEqual({
    ok: false,
    error: "快捷键至少需要一个修饰键，例如 Ctrl、Alt、Shift。",
  });

  // Reset to the default and save it, so the next start registers Ctrl+Space again.
  // The shortcut editor's reset is the last one on the tab (the appearance block has its own).
  await settings.getByRole("button", { name: "恢复默认", exact: true }).last().click();
  await save.click();
  await expect(toast(settings, "启动台快捷键已更新为 Ctrl + Space。")).toBeVisible();
  await expect.poll(() => readSettingsFile().launchpadShortcut, { timeout: 10_000 }).toBe("control+Space");
  await windows().closeSettings(main);
});

test("launch on startup switches from the general tab and the Run value follows", async ({ context }) => {
  test.setTimeout(120_000);
  // The first run switched it on.
  await expect.poll(runValue, { timeout: 20_000 }).toMatch(/^".*pinnacove\.exe" --hidden$/i);
  const { main, settings } = await windows().openLaunchpadAndSettings(context, "settings");
  const toggle = settings.getByRole("switch", { name: "开机自启" });
  await expect(toggle).toHaveAttribute("aria-checked", "true");

  await toggle.click();
  await expect(toast(settings, "已关闭开机自启，Windows 登录后不会自动启动 Pinnacove。")).toBeVisible();
  await expect(toggle).toHaveAttribute("aria-checked", "false");
  expect(await runValue()).toBeNull();
  expect(await invokeIn(settings, "get_launch_on_startup_enabled")).toEqual({ ok: true, value: false });

  await toggle.click();
  await expect(toast(settings, "已开启开机自启，Windows 登录后会自动启动 Pinnacove。")).toBeVisible();
  await expect(toggle).toHaveAttribute("aria-checked", "true");
  expect(await runValue()).toMatch(/^".*pinnacove\.exe" --hidden$/i);
  expect(await invokeIn(settings, "get_launch_on_startup_enabled")).toEqual({ ok: true, value: true });
  await windows().closeSettings(main);
});

test("a Run value removed outside the program turns the switch off when the tab opens", async ({ context }) => {
  test.setTimeout(120_000);
  await new Promise<void>((resolve, reject) =>
    execFile("wine", ["reg", "delete", RUN_KEY, "/v", "Pinnacove", "/f"], (err) => (err === null ? resolve() : reject(err))),
  );
  const { main, settings } = await windows().openLaunchpadAndSettings(context, "settings");
  await expect(settings.getByRole("switch", { name: "开机自启" })).toHaveAttribute("aria-checked", "false");
  await expect.poll(() => readSettingsFile().launchOnStartup, { timeout: 10_000 }).toBe(false);
  await windows().closeSettings(main);
});
