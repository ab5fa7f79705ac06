import { expect, test, type Page } from "@playwright/test";
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

import { exePath, resetDataFolder } from "./backend";
import { WindowPages } from "./windowPages";

// A whole update against a stand-in release host: the test build of the program
// (pinnacove-updater-e2e.exe) takes its endpoint, key and trust from the environment, the
// host is tests/support/http_peer.py over HTTPS, and the "installer" is a small program that
// writes its arguments to a marker file. Keys and signatures are made here by the minisign tool.

const REPO_ROOT = join(__dirname, "..", "..");
const buildDir = dirname(exePath());
const testExe = join(buildDir, "pinnacove-updater-e2e.exe");
const stubInstaller = join(buildDir, "tests", "updater", "stub_installer.exe");
const NEW_VERSION = "1.1.0";

interface Peer {
  control: number;
  https: number;
  ca: string;
  process: ChildProcess;
}

async function startPeer(): Promise<Peer> {
  const child = spawn("python3", [join(REPO_ROOT, "tests", "support", "http_peer.py")], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`http_peer.py exited with ${code}`)));
  });
  const fields = Object.fromEntries(line.split(";").map((part) => part.split("=") as [string, string]));
  return { control: Number(fields.control), https: Number(fields.https), ca: fields.ca!, process: child };
}

async function route(peer: Peer, script: Record<string, unknown>): Promise<void> {
  const response = await fetch(`http://127.0.0.1:${peer.control}/route`, {
    method: "POST",
    body: JSON.stringify(script),
  });
  expect(response.ok).toBe(true);
}

async function requestedPaths(peer: Peer): Promise<string[]> {
  const response = await fetch(`http://127.0.0.1:${peer.control}/log`);
  return ((await response.json()) as { path: string }[]).map((entry) => entry.path);
}

function run(command: string, args: string[]): void {
  const result = spawnSync(command, args, { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")}: ${result.stderr || result.error}`);
}

/** A minisign key pair without a password, in `folder`. */
function makeKey(folder: string): { pub: string; sec: string } {
  const pub = join(folder, "release.pub");
  const sec = join(folder, "release.key");
  run("minisign", ["-G", "-W", "-f", "-p", pub, "-s", sec]);
  return { pub, sec };
}

/** The base64 text of the signature file of `file`, as a manifest carries it. */
function sign(key: { sec: string }, file: string): string {
  run("minisign", ["-S", "-s", key.sec, "-m", file, "-x", `${file}.minisig`]);
  return readFileSync(`${file}.minisig`).toString("base64");
}

/** A Windows path for the program under Wine (drive Z: is the Unix root). */
function windowsPath(path: string): string {
  return `Z:${path.replace(/\//g, "\\")}`;
}

/** Every text the update tab's progress line shows from now on, in order. */
async function recordProgress(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { progressSeen: string[] }).progressSeen = seen;
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid="update-progress"] p')?.textContent ?? "";
      if (text !== "" && seen[seen.length - 1] !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

function progressSeen(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { progressSeen: string[] }).progressSeen);
}

test.describe("updates from a release host", () => {
  test.skip(!existsSync(testExe), `${testExe} is built by the Windows build`);

  let peer: Peer;
  let folder: string;
  let key: { pub: string; sec: string };
  let installer: string;

  test.beforeAll(async () => {
    peer = await startPeer();
    folder = mkdtempSync(join(tmpdir(), "pinnacove-e2e-release-"));
    key = makeKey(folder);
    installer = join(folder, "setup.exe");
    writeFileSync(installer, readFileSync(stubInstaller));
    await route(peer, { path: "/files/setup.exe", body_base64: readFileSync(installer).toString("base64") });
  });

  test.afterAll(() => {
    peer?.process.kill("SIGINT");
    if (folder) rmSync(folder, { recursive: true, force: true });
    // The found update is remembered in the data folder; later specs start from a first run.
    resetDataFolder();
  });

  async function serveManifest(signature: string): Promise<void> {
    await route(peer, {
      path: "/windows/x86_64/manifest.json",
      body: JSON.stringify({
        version: NEW_VERSION,
        notes: "Faster start",
        pub_date: "2026-12-01T08:00:00Z",
        platforms: {
          "windows-x86_64": { url: `https://peer.test:${peer.https}/files/setup.exe`, signature },
        },
      }),
    });
  }

  // `checkDelayMs`: the start-up check's delay. The announcement is an event, so a page that
  // should see it must be open before the check ends; later pages see the remembered update.
  async function startProgram(marker: string, checkDelayMs: number): Promise<WindowPages> {
    resetDataFolder();
    return WindowPages.start({
      ...process.env,
      PINNACOVE_EXE: testExe,
      PINNACOVE_TEST_UPDATER_ENDPOINTS: `https://peer.test:${peer.https}/{{target}}/{{arch}}/manifest.json`,
      PINNACOVE_TEST_UPDATER_PUBKEY: readFileSync(key.pub).toString("base64"),
      PINNACOVE_TEST_CA_FILE: windowsPath(peer.ca),
      PINNACOVE_TEST_RESOLVE: `peer.test:${peer.https}:127.0.0.1`,
      PINNACOVE_TEST_UPDATE_DELAY_MS: String(checkDelayMs),
      PINNACOVE_STUB_INSTALLER_MARKER: windowsPath(marker),
    });
  }

  test("a signed update is announced, downloaded and verified, and its installer started", async ({ context }) => {
    await serveManifest(sign(key, installer));
    const marker = join(folder, "installed.txt");
    const pages = await startProgram(marker, 10_000);
    try {
      const main = await context.newPage();
      await pages.open(main, "main");
      const button = main.getByTestId("launchpad-update-button");
      await expect(button).toHaveText(`检测到新版本 v${NEW_VERSION}`, { timeout: 30_000 });
      await button.click();

      const settings = await context.newPage();
      await pages.open(settings, "settings");
      await expect(settings.getByTestId("settings-tab-update")).toBeVisible();
      await settings.getByRole("button", { name: "检查更新" }).click();
      await expect(settings.getByTestId("update-found")).toContainText(`检测到新版本 v${NEW_VERSION}`);
      await expect(settings.getByTestId("update-found")).toContainText("Faster start");

      await recordProgress(settings);
      await settings.getByRole("button", { name: "下载并安装" }).click();
      // The installer takes over and the program ends by itself.
      expect(await pages.backend.waitForExit(60_000)).toBe(0);
      expect(readFileSync(marker, "utf8")).toBe("/P\n/R\n");
      const progress = await progressSeen(settings);
      // The installer runs only on a whole, verified download; the page may lose the last
      // progress events to the program's exit, but it hears the hand-over.
      expect(progress.some((text) => text.includes("安装程序即将接管")), progress.join(" | ")).toBe(true);
    } finally {
      await pages.stop();
    }
  });

  test("an installer whose signature does not match is downloaded and never run", async ({ context }) => {
    // Signed with the right key, but over other bytes.
    const other = join(folder, "other.exe");
    writeFileSync(other, "not the installer");
    await serveManifest(sign(key, other));
    const marker = join(folder, "not-installed.txt");
    const pages = await startProgram(marker, 300);
    try {
      const settings = await context.newPage();
      const main = await context.newPage();
      await pages.open(main, "main");
      await expect(main.getByTestId("launchpad-update-button")).toBeVisible({ timeout: 30_000 });
      await main.getByTestId("launchpad-update-button").click();
      await pages.open(settings, "settings");
      await settings.getByRole("button", { name: "检查更新" }).click();
      await expect(settings.getByTestId("update-found")).toBeVisible();

      const downloadsBefore = (await requestedPaths(peer)).filter((path) => path === "/files/setup.exe").length;
      await settings.getByRole("button", { name: "下载并安装" }).click();
      await expect(settings.getByTestId("update-progress")).toContainText("the installer is refused");
      expect((await requestedPaths(peer)).filter((path) => path === "/files/setup.exe").length).toBe(downloadsBefore + 1);
      expect(pages.backend.running).toBe(true);
      expect(existsSync(marker)).toBe(false);
    } finally {
      await pages.stop();
    }
  });
});
