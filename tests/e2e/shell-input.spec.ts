import { expect, test, type Page } from "@playwright/test";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { Backend, exePath, resetDataFolder } from "./backend";
import { invokeInPage } from "./page_invoke";

// The whole program driven as the user and the shell would: Ctrl+Space through SendInput,
// the tray icon's callback messages and menu commands posted to its window, a second start
// of pinnacove.exe, and the page's language announcement. The program tells what happened
// through its window list (PINNACOVE_WINDOW_LIST) and tray list (PINNACOVE_TRAY_LIST); the
// helper pinnacove-e2e-driver.exe, beside pinnacove.exe, does the sending inside the Wine
// session. The tests run in file order on one process; the last one quits it.

const WM_LBUTTONDOWN = 0x201;
const WM_LBUTTONUP = 0x202;

let backend: Backend | undefined;
let listDir: string | undefined;

interface ListedWindow {
  label: string;
  visible: boolean;
}

interface ListedMenuEntry {
  command: number;
  id?: string;
  text?: string;
  enabled?: boolean;
  separator?: boolean;
}

interface ListedTrayIcon {
  id: string;
  tooltip: string;
  menuOpen: boolean;
  native: { iconId: number; callbackMessage: number; version4: boolean };
  menu: ListedMenuEntry[];
}

interface TrayList {
  pid: number;
  sequence: number;
  icons: ListedTrayIcon[];
}

function folder(): string {
  if (listDir === undefined) throw new Error("no list folder");
  return listDir;
}

function readJson<T>(name: string): T | undefined {
  try {
    return JSON.parse(readFileSync(join(folder(), name), "utf8")) as T;
  } catch {
    return undefined;
  }
}

function mainWindow(): ListedWindow | undefined {
  return readJson<{ windows: (ListedWindow & { page: string })[] }>("windows.json")?.windows.find(
    (w) => w.label === "main",
  );
}

function mainVisible(): boolean | undefined {
  return mainWindow()?.visible;
}

function trayList(): TrayList | undefined {
  return readJson<TrayList>("tray.json");
}

function trayIcon(): ListedTrayIcon | undefined {
  return trayList()?.icons.find((icon) => icon.id === "main");
}

/** The menu's items (separators left out) as id → text. */
function trayTexts(): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const entry of trayIcon()?.menu ?? []) {
    if (entry.id !== undefined) texts[entry.id] = entry.text ?? "";
  }
  return texts;
}

function driverPath(): string {
  return process.env.PINNACOVE_E2E_DRIVER ?? join(dirname(exePath()), "pinnacove-e2e-driver.exe");
}

interface Ran {
  code: number | null;
  stdout: string;
  stderr: string;
}

function runWine(program: string, args: string[], env: NodeJS.ProcessEnv, timeoutMs: number): Promise<Ran> {
  return new Promise((resolve, reject) => {
    const child = spawn("wine", [program, ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.setEncoding("utf8").on("data", (chunk: string) => (stdout += chunk));
    child.stderr.setEncoding("utf8").on("data", (chunk: string) => (stderr += chunk));
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`wine ${program} ${args.join(" ")} did not end within ${timeoutMs} ms; stderr: ${stderr}`));
    }, timeoutMs);
    child.once("error", (err) => {
      clearTimeout(timer);
      reject(err);
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      resolve({ code, stdout, stderr });
    });
  });
}

/** Runs one driver command and gives its JSON answer; a failing command fails the test. */
async function drive<T>(...args: (string | number)[]): Promise<T> {
  const ran = await runWine(driverPath(), args.map(String), process.env, 30_000);
  if (ran.code !== 0) throw new Error(`driver ${args.join(" ")} failed (${ran.code}): ${ran.stderr}`);
  const line = ran.stdout.split(/\r?\n/).find((l) => l.startsWith("{"));
  if (line === undefined) throw new Error(`driver ${args.join(" ")} printed no answer: ${ran.stdout}`);
  return JSON.parse(line) as T;
}

async function trayNotify(...notices: number[]): Promise<number> {
  const icon = trayIcon();
  if (icon === undefined) throw new Error("no tray icon listed");
  const { window } = await drive<{ window: number }>(
    "tray-notify",
    trayList()!.pid,
    icon.native.callbackMessage,
    icon.native.iconId,
    icon.native.version4 ? 1 : 0,
    ...notices,
  );
  return window;
}



/** Opens the launchpad's page, reports it ready and hides the launchpad: each test's start. */
async function openHiddenLaunchpad(page: Page): Promise<void> {
  await page.goto(backend!.address.url);
  await expect.poll(() => page.evaluate(() => window.__PINNACOVE__ !== undefined)).toBe(true);
  expect(await invokeInPage(page, "notify_main_window_ready")).toEqual({ ok: true, value: null });
  expect(await invokeInPage(page, "toggle_window")).toEqual({ ok: true, value: null });
  await expect.poll(mainVisible).toBe(false);
}

/** Counts "launchpad:shown" in the page from now on. */
async function countShows(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(async () => {
    const w = window as unknown as { shows: number };
    w.shows = 0;
    await window.__PINNACOVE__!.listen("launchpad:shown", () => {
      w.shows += 1;
    });
  });
  return () => page.evaluate(() => (window as unknown as { shows: number }).shows);
}

test.beforeAll(async () => {
  test.setTimeout(90_000);
  if (!existsSync(driverPath())) throw new Error(`pinnacove-e2e-driver.exe not found at ${driverPath()}`);
  resetDataFolder();
  listDir = mkdtempSync(join(tmpdir(), "pinnacove-e2e-shell-"));
  backend = await Backend.start({
    ...process.env,
    PINNACOVE_WINDOW_LIST: join(listDir, "windows.json"),
    PINNACOVE_TRAY_LIST: join(listDir, "tray.json"),
  });
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await backend?.stop();
  backend = undefined;
  if (listDir !== undefined) rmSync(listDir, { recursive: true, force: true });
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
    await testInfo.attach("tray list", { body: JSON.stringify(trayList() ?? null, null, 2), contentType: "application/json" });
    await testInfo.attach("window list", {
      body: readFileSync(join(folder(), "windows.json"), "utf8"),
      contentType: "application/json",
    });
  }
});

test("the tray lists its icon with the Chinese menu of a hidden launchpad", async ({ page }) => {
  await openHiddenLaunchpad(page);
  await expect.poll(trayTexts).toEqual({
    "tray-status": "启动台当前: 已隐藏",
    "tray-toggle-launchpad": "显示启动台",
    "tray-open-settings": "打开设置",
    "tray-quit": "退出 Pinnacove",
  });
  const icon = trayIcon()!;
  expect(icon.tooltip).toBe("Pinnacove");
  expect(icon.menu.map((e) => (e.separator ? "-" : `${e.id}:${e.enabled}`))).toEqual([
    "tray-status:false",
    "-",
    "tray-toggle-launchpad:true",
    "tray-open-settings:true",
    "-",
    "tray-quit:true",
  ]);
  expect(trayList()!.pid).toBeGreaterThan(0);
});

test("Ctrl+Space shows the launchpad when it is released, not when it is pressed; a second one shows it again", async ({
  page,
}) => {
  test.setTimeout(90_000);
  await openHiddenLaunchpad(page);
  const shows = await countShows(page);

  expect(await drive<{ ctrl: boolean; space: boolean }>("keys", "down")).toEqual({ ctrl: true, space: true });
  // While the keys are held the launchpad stays hidden: the hot key has fired by now, and
  // the release is looked for every 15 ms.
  const deadline = Date.now() + 600;
  while (Date.now() < deadline) {
    expect(mainVisible(), "the launchpad came up while the keys were held").toBe(false);
    await new Promise((r) => setTimeout(r, 50));
  }
  expect(await shows()).toBe(0);
  expect(await drive<{ heldBeforeRelease: boolean }>("keys", "up"), "the session let the keys go early").toEqual({
    heldBeforeRelease: true,
  });
  await expect.poll(mainVisible).toBe(true);
  await expect.poll(shows).toBe(1);
  const firstShown = Date.now();
  await expect.poll(() => trayTexts()["tray-status"]).toBe("启动台当前: 已显示");

  // The shortcut only ever brings the launchpad up: pressed again while it shows, it is
  // shown (and announced) again and stays on screen. An activation within 300 ms of the
  // last one is ignored, and for 1.2 s after it the launchpad is raised again and again
  // (under Wine each raise can let held keys go): the second press comes after both, which
  // are rules of time with no event to wait for.
  await new Promise((r) => setTimeout(r, Math.max(0, firstShown + 1_300 - Date.now())));
  await drive("keys", "down");
  await drive("keys", "up");
  await expect.poll(shows).toBe(2);
  expect(mainVisible()).toBe(true);
});

test("a left click on the tray icon brings the launchpad up and opens the menu", async ({ page }) => {
  test.setTimeout(90_000);
  await openHiddenLaunchpad(page);
  await expect.poll(() => trayTexts()["tray-status"]).toBe("启动台当前: 已隐藏");
  const shows = await countShows(page);

  // The shell sends the press and the release; both ask for the launchpad, which comes up once.
  await trayNotify(WM_LBUTTONDOWN, WM_LBUTTONUP);
  await expect.poll(mainVisible).toBe(true);
  await expect.poll(() => trayIcon()?.menuOpen).toBe(true);
  await expect.poll(() => trayTexts()).toMatchObject({
    "tray-status": "启动台当前: 已显示",
    "tray-toggle-launchpad": "隐藏启动台",
  });
  // The page hears of the show after the window is up; the count after the menu closes shows it
  // came once.
  await expect.poll(shows).toBe(1);

  // Dismissed as by a click elsewhere.
  await drive("tray-cancel-menu", trayList()!.pid);
  await expect.poll(() => trayIcon()?.menuOpen).toBe(false);
  expect(await shows()).toBe(1);
  expect(mainVisible()).toBe(true);
});

test("a second start of pinnacove.exe ends with 0 and brings the running launchpad up", async ({ page }) => {
  test.setTimeout(90_000);
  await openHiddenLaunchpad(page);
  const pid = trayList()!.pid;

  // Its arguments are ignored: even --hidden brings the launchpad forward.
  const second = await runWine(exePath(), ["--hidden"], { ...process.env, PINNACOVE_PRINT_PAGE_ADDRESS: "1" }, 60_000);
  expect(second.code, second.stderr).toBe(0);
  // It ended before serving a page of its own.
  expect(second.stdout).not.toContain("Launchpad page:");
  await expect.poll(mainVisible).toBe(true);
  await expect.poll(() => backend!.log()).toContain("single instance triggered: activating existing window");
  // The running instance is still the one listed.
  expect(trayList()!.pid).toBe(pid);
});

test("the page's language announcement relabels the tray in English", async ({ page }) => {
  test.setTimeout(60_000);
  await openHiddenLaunchpad(page);
  await expect.poll(() => trayTexts()["tray-status"]).toBe("启动台当前: 已隐藏");

  // Announcements the tray cannot read change nothing; the English one that follows does.
  await page.evaluate(async () => {
    await window.__PINNACOVE__!.emit("pinnacove://language-changed", { language: "fr" });
    await window.__PINNACOVE__!.emit("pinnacove://language-changed", { lang: "en" });
    await window.__PINNACOVE__!.emit("pinnacove://language-changed", { language: " en " });
  });
  await expect.poll(trayTexts).toEqual({
    "tray-status": "Launchpad: hidden",
    "tray-toggle-launchpad": "Show Launchpad",
    "tray-open-settings": "Open Settings",
    "tray-quit": "Quit Pinnacove",
  });
  expect(trayIcon()!.tooltip).toBe("Pinnacove");

  // The texts keep following the launchpad in the new language.
  expect(await invokeInPage(page, "activate_main_window")).toEqual({ ok: true, value: null });
  await expect.poll(() => trayTexts()["tray-status"]).toBe("Launchpad: visible");
  expect(trayTexts()["tray-toggle-launchpad"]).toBe("Hide Launchpad");

  await page.evaluate(() => window.__PINNACOVE__!.emit("pinnacove://language-changed", { language: "zh" }));
  await expect.poll(() => trayTexts()["tray-status"]).toBe("启动台当前: 已显示");
});

test("the tray menu's quit item ends the program with 0 and takes the icon away", async () => {
  test.setTimeout(60_000);
  const icon = trayIcon();
  expect(icon).toBeDefined();
  const quit = icon!.menu.find((e) => e.id === "tray-quit")!;
  const window = await trayNotify();
  expect(await drive<{ known: boolean }>("tray-probe", window, icon!.native.iconId)).toEqual({ known: true });

  await drive("tray-command", trayList()!.pid, quit.command);
  expect(await backend!.waitForExit(30_000)).toBe(0);
  await expect.poll(() => trayList()?.icons).toEqual([]);
  expect(await drive<{ known: boolean }>("tray-probe", window, icon!.native.iconId)).toEqual({ known: false });
});
