import { expect, test, type Page } from "@playwright/test";
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { Backend, dataFolderPath, exePath, resetDataFolder, upgradeStatus, wrongToken } from "./backend";

// One exe per data folder, so the tests share a single back end and run in
// file order on one worker. If a test fails the worker restarts, and
// beforeAll gives the remaining tests a fresh folder and process again.
let backend: Backend | undefined;

test.beforeAll(async () => {
  test.setTimeout(90_000);
  resetDataFolder();
  backend = await Backend.start();
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await backend?.stop();
  backend = undefined;
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
  }
});

function current(): Backend {
  if (backend === undefined) throw new Error("back end not running");
  return backend;
}

type Outcome = { ok: true; value: unknown } | { ok: false; error: unknown; isError: boolean };

/** Calls invoke through the page's own IPC module and reports how it settled. */
function invokeInPage(page: Page, cmd: string, args?: Record<string, unknown>): Promise<Outcome> {
  return page.evaluate(
    async ([cmd, args]) => {
      try {
        return { ok: true as const, value: await window.__PINNACOVE__!.invoke(cmd, args) };
      } catch (error) {
        return {
          ok: false as const,
          isError: error instanceof Error,
          error: error instanceof Error ? error.message : error,
        };
      }
    },
    [cmd, args] as const,
  );
}

async function openLaunchpad(page: Page): Promise<void> {
  await page.goto(current().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();
}

test("fresh data folder: the launchpad shows its empty state and has no stored layout", async ({ page }) => {
  test.setTimeout(60_000);
  // Everything the page loads must come from the exe, and nothing may fail.
  const problems: string[] = [];
  page.on("console", (msg) => {
    if (msg.type() === "error") problems.push(`console: ${msg.text()}`);
  });
  page.on("response", (res) => {
    if (res.status() >= 400) problems.push(`HTTP ${res.status()}: ${res.url()}`);
  });
  page.on("requestfailed", (req) => problems.push(`failed: ${req.url()} (${req.failure()?.errorText})`));
  await openLaunchpad(page);
  await expect(page.getByTestId("launchpad-empty")).toContainText("启动台还是空的");
  await expect(page.getByTestId("icons-error")).toHaveCount(0);
  expect(await invokeInPage(page, "get_layout_payload", { key: "pinnacove.launchpad.layout.v1" })).toEqual({ ok: true, value: null });
  expect(problems).toEqual([]);
});

test("a first start switches launch at logon on and logs its start line", async () => {
  test.setTimeout(60_000);
  const settings = JSON.parse(readFileSync(join(dataFolderPath(), "settings.json"), "utf8"));
  expect(settings.launchOnStartup).toBe(true);
  const run = execFileSync(
    "wine",
    ["reg", "query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Pinnacove"],
    { encoding: "utf8" },
  );
  expect(run).toMatch(/Pinnacove\s+REG_SZ\s+"[A-Z]:\\.*pinnacove\.exe" --hidden/);
  const log = readFileSync(join(dataFolderPath(), "logs", "pinnacove.log"), "utf8");
  expect(log).toMatch(/^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[INFO\]\[pinnacove_lib\] Pinnacove v1\.0\.9 starting \(pid \d+\)$/m);
});

test("a stored layout survives a restart of the exe", async ({ page }) => {
  test.setTimeout(180_000);
  await openLaunchpad(page);
  // The key is stored trimmed; the read below uses the plain key.
  expect(
    await invokeInPage(page, "set_layout_payload", { key: " pinnacove.launchpad.layout.v1 ", payload: '{"v":9}' }),
  ).toMatchObject({ ok: true });

  await current().stop();
  expect(current().running).toBe(false);
  backend = await Backend.start();

  await page.goto(current().address.url);
  await expect(page.getByTestId("launchpad-empty")).toBeVisible();
  expect(await invokeInPage(page, "get_layout_payload", { key: "pinnacove.launchpad.layout.v1" })).toEqual({
    ok: true,
    value: '{"v":9}',
  });
});

test("an unknown command is rejected with the back end's message", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  expect(await invokeInPage(page, "no_such_command")).toEqual({
    ok: false,
    isError: false,
    error: "Command no_such_command not found",
  });
});

test("the page's content policy blocks foreign and inline code", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  const blocked = await page.evaluate(async () => {
    const violations: string[] = [];
    document.addEventListener("securitypolicyviolation", (event) => violations.push(event.effectiveDirective));
    const inline = document.createElement("script");
    inline.textContent = "window.__inlineRan = true;";
    document.head.appendChild(inline);
    let foreignFetch = "allowed";
    try {
      await fetch("http://example.invalid/");
    } catch {
      foreignFetch = "refused";
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    return {
      inlineRan: (window as unknown as { __inlineRan?: boolean }).__inlineRan === true,
      foreignFetch,
      violations: [...new Set(violations)].sort(),
    };
  });
  expect(blocked).toEqual({ inlineRan: false, foreignFetch: "refused", violations: ["connect-src", "script-src-elem"] });
});

test("plug-in commands pass the permission table or fail with its text", async ({ page }) => {
  test.setTimeout(60_000);
  await openLaunchpad(page);
  expect(await invokeInPage(page, "plugin:app|version")).toEqual({ ok: true, value: "1.0.9" });
  expect(await invokeInPage(page, "plugin:app|identifier")).toEqual({ ok: true, value: "com.zorvik.pinnacove" });
  for (const command of ["plugin:updater|check", "plugin:global-shortcut|register", "plugin:dialog|ask"]) {
    expect(await invokeInPage(page, command)).toEqual({
      ok: false,
      isError: false,
      error: `Command ${command} not allowed by ACL`,
    });
  }
});

test("a second start exits 0 and the running instance hears of it", async () => {
  test.setTimeout(90_000);
  const second = spawnSync("wine", [exePath(), "--hidden"], {
    timeout: 60_000,
    encoding: "utf8",
    env: { ...process.env, PINNACOVE_PRINT_PAGE_ADDRESS: "1" },
  });
  expect(second.status).toBe(0);
  // It ends before its setup, so it never serves a page.
  expect(second.stdout).not.toContain("Launchpad page:");
  const logFile = join(dataFolderPath(), "logs", "pinnacove.log");
  await expect
    .poll(() => readFileSync(logFile, "utf8"), { timeout: 10_000 })
    .toContain("[INFO][pinnacove_lib] single instance triggered: activating existing window");
});

const BAD_LAYOUT_ARGS: Array<[string, Record<string, unknown>, string]> = [
  ["a blank key", { key: "   " }, "Layout key cannot be empty"],
  [
    "a missing key",
    {},
    "invalid args `key` for command `get_layout_payload`: command get_layout_payload missing required key key",
  ],
];

for (const [label, args, message] of BAD_LAYOUT_ARGS) {
  test(`get_layout_payload with ${label} is rejected`, async ({ page }) => {
    test.setTimeout(60_000);
    await openLaunchpad(page);
    expect(await invokeInPage(page, "get_layout_payload", args)).toEqual({ ok: false, isError: false, error: message });
  });
}

test("pages and IPC under a wrong token are refused", async ({ request }) => {
  test.setTimeout(60_000);
  const { origin, token, url } = current().address;
  const bad = wrongToken(token);

  // The right token works, so a refusal below is about the token.
  const good = await request.get(url);
  expect(good.status()).toBe(200);
  expect(await good.text()).toContain("<div id=\"root\">");
  expect(await upgradeStatus(`${origin}/w/${token}/ipc`, { Origin: origin })).toBe(101);

  const page = await request.get(`${origin}/w/${bad}/index.html`);
  expect([403, 404]).toContain(page.status());
  expect([403, 404]).toContain(await upgradeStatus(`${origin}/w/${bad}/ipc`, { Origin: origin }));
});

test("IPC from a foreign origin is refused", async () => {
  test.setTimeout(60_000);
  const { origin, token } = current().address;
  const port = new URL(origin).port;
  const otherPort = String(port === "1" ? 2 : 1);
  const ipc = `${origin}/w/${token}/ipc`;
  for (const foreign of [
    "http://evil.example",
    `http://evil.example:${port}`,
    `http://127.0.0.1:${otherPort}`,
    `https://127.0.0.1:${port}`,
    "null",
  ]) {
    expect.soft(await upgradeStatus(ipc, { Origin: foreign }), `Origin: ${foreign}`).not.toBe(101);
  }
  expect(await upgradeStatus(ipc, { Origin: origin })).toBe(101);
});
