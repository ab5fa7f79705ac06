import { expect, test } from "@playwright/test";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:https";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { exePath } from "./backend";
import { discPng } from "./discPng";
import { shareWindowPages } from "./sharedBackend";
import { expectOk, invokeIn, readSettingsFile, rootVariable } from "./windowPages";
import { issueTestCertificate, winePath } from "./testCertificate";

// The wallpaper library of the settings window against a stand-in wallhaven: the end-to-end
// build of the program (pinnacove-wallpaper-e2e.exe) sends the addresses the page builds, which
// carry no port, to a local HTTPS server whose certificate a test CA signs. A wallpaper picked
// from the feed becomes the launchpad's background and its kept original, and opens in the
// viewer window.
const HOSTS = ["wallhaven.cc", "th.wallhaven.cc", "w.wallhaven.cc"];
const ID = "e2e001";
const THUMB = discPng(40);
const FULL = discPng(96);

let folder = "";
let site: Server;
let port = 0;
const asked: string[] = [];

test.beforeAll(async () => {
  test.setTimeout(120_000);
  folder = mkdtempSync(join(tmpdir(), "pinnacove-wallpaper-library-e2e-"));
  const certificate = issueTestCertificate(folder, HOSTS);

  site = createServer({ key: certificate.key, cert: certificate.cert },
    (request, response) => {
      const host = (request.headers.host ?? "").split(":")[0]!;
      const path = (request.url ?? "").split("?")[0]!;
      asked.push(`${host}${path}`);
      if (host === "wallhaven.cc" && path === "/api/v1/search") {
        response.writeHead(200, { "Content-Type": "application/json" });
        response.end(JSON.stringify({
          data: [{
            id: ID,
            resolution: "96x96",
            path: `https://w.wallhaven.cc/full/e2/wallhaven-${ID}.png`,
            thumbs: { large: `https://th.wallhaven.cc/lg/e2/${ID}.png` },
          }],
          meta: { current_page: 1, last_page: 1 },
        }));
      } else if (host === "th.wallhaven.cc" && path === `/lg/e2/${ID}.png`) {
        response.writeHead(200, { "Content-Type": "image/png" });
        response.end(THUMB);
      } else if (host === "w.wallhaven.cc" && path === `/full/e2/wallhaven-${ID}.png`) {
        response.writeHead(200, { "Content-Type": "image/png" });
        response.end(FULL);
      } else {
        response.writeHead(404);
        response.end("no route");
      }
    });
  await new Promise<void>((resolve) => site.listen(0, "127.0.0.1", resolve));
  port = (site.address() as AddressInfo).port;
});

const pages = shareWindowPages(() => ({
  ...process.env,
  PINNACOVE_EXE: join(dirname(exePath()), "pinnacove-wallpaper-e2e.exe"),
  PINNACOVE_E2E_WALLPAPER_CA: winePath(join(folder, "ca.pem")),
  PINNACOVE_E2E_WALLPAPER_CONNECT_TO: HOSTS.map((h) => `${h}:443:127.0.0.1:${port}`).join(";"),
}));

test.afterAll(async () => {
  await new Promise<void>((resolve) => site.close(() => resolve()));
  rmSync(folder, { recursive: true, force: true });
});

test("a wallpaper picked from a feed becomes the launchpad's background and opens in the viewer", async ({ context }) => {
  test.setTimeout(180_000);
  const { main, settings } = await pages().openLaunchpadAndSettings(context, "settings");
  const before = await rootVariable(main, "--launchpad-background-image");

  const library = settings.getByTestId("wallpaper-library");
  await library.getByRole("tab", { name: "Wallhaven" }).click();
  const tile = library.getByRole("button", { name: `Wallhaven ${ID}` });
  await expect(tile).toBeVisible({ timeout: 30_000 });
  // The grid's picture came from the thumbnail host, through the back end.
  await expect(tile.locator("img")).toHaveAttribute("src", "data:image/png;base64," + THUMB.toString("base64"), { timeout: 30_000 });

  await tile.click();
  await expect(settings.getByText(/^背景已更新/).first()).toBeVisible({ timeout: 30_000 });
  await expect(settings.getByText(/原图备份失败/)).toHaveCount(0);
  await expect(tile).toHaveAttribute("aria-pressed", "true");
  // The settings file is written after the page shows the choice.
  await expect.poll(() => readSettingsFile().launchpadBackgroundSource, { timeout: 15_000 }).toBe(`wallhaven:${ID}`);
  expect(asked).toContain(`w.wallhaven.cc/full/e2/wallhaven-${ID}.png`);

  // The launchpad shows the stored background, and the full picture is kept as the original.
  const stored = readSettingsFile().launchpadBackgroundImage;
  expect(typeof stored === "string" && stored.startsWith("data:image/")).toBe(true);
  await expect.poll(() => rootVariable(main, "--launchpad-background-image"), { timeout: 30_000 }).toBe(`url("${stored as string}")`);
  expect(stored).not.toBe(before);
  expect(await invokeIn(main, "load_background_original")).toEqual({ ok: true, value: "data:image/png;base64," + FULL.toString("base64") });

  // The preview's separate window shows the full picture with its title.
  await tile.hover();
  await library.locator(`[data-wallpaper-key="wallhaven:${ID}"]`).getByRole("button", { name: "壁纸预览" }).click();
  const preview = settings.getByTestId("wallpaper-preview");
  await expect(preview.getByRole("img", { name: `Wallhaven ${ID}` })).toBeVisible({ timeout: 30_000 });
  await preview.getByRole("button", { name: "独立窗口" }).click();
  const viewer = await context.newPage();
  await pages().open(viewer, "wallpaper-viewer");
  await expect(viewer.getByTestId("wallpaper-viewer-title")).toHaveText(`Wallhaven ${ID}`);
  await expect(viewer.getByTestId("wallpaper-viewer-image")).toHaveAttribute("src", "data:image/png;base64," + FULL.toString("base64"), {
    timeout: 30_000,
  });
  // The page showed its own window.
  await expect.poll(() => pages().listed("wallpaper-viewer")?.visible ?? false, { timeout: 30_000 }).toBe(true);

  await viewer.getByRole("button", { name: "关闭窗口" }).click();
  await expect.poll(() => pages().listed("wallpaper-viewer"), { timeout: 30_000 }).toBeUndefined();

  expectOk(await invokeIn(main, "clear_background_original"));
  await pages().closeSettings(main);
});
