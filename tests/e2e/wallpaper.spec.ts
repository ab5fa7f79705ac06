import { expect, test } from "@playwright/test";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:https";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { Backend, exePath, resetDataFolder } from "./backend";
import { discPng } from "./discPng";
import { invokeInPage } from "./page_invoke";
import { issueTestCertificate, winePath } from "./testCertificate";

// The wallpaper commands from the launchpad page against the end-to-end build of the program
// (pinnacove-wallpaper-e2e.exe beside pinnacove.exe): a listed picture host, mapped by that
// build to a stand-in HTTPS server on 127.0.0.1 whose certificate a test CA signs, answers a
// PNG; and the kept background original goes round save, load and clear.
const LISTED = "images.pexels.com";
const UNLISTED = "unlisted.example";

let folder = "";
let site: Server;
let port = 0;
let backend: Backend | undefined;
const askedHosts: string[] = [];

test.beforeAll(async () => {
  test.setTimeout(120_000);
  folder = mkdtempSync(join(tmpdir(), "pinnacove-wallpaper-e2e-"));
  const certificate = issueTestCertificate(folder, [LISTED, UNLISTED]);

  const png = discPng(32);
  site = createServer({ key: certificate.key, cert: certificate.cert },
    (request, response) => {
      askedHosts.push((request.headers.host ?? "").split(":")[0]!);
      if (request.url === "/photos/disc.png") {
        response.writeHead(200, { "Content-Type": "IMAGE/PNG; charset=x" });
        response.end(png);
      } else if (request.url === "/away") {
        response.writeHead(302, { Location: `https://${UNLISTED}:${port}/photos/disc.png` });
        response.end();
      } else {
        response.writeHead(404);
        response.end("no route");
      }
    });
  await new Promise<void>((resolve) => site.listen(0, "127.0.0.1", resolve));
  port = (site.address() as AddressInfo).port;

  resetDataFolder();
  backend = await Backend.start({
    ...process.env,
    PINNACOVE_EXE: join(dirname(exePath()), "pinnacove-wallpaper-e2e.exe"),
    PINNACOVE_E2E_WALLPAPER_CA: winePath(join(folder, "ca.pem")),
    PINNACOVE_E2E_WALLPAPER_RESOLVE: `${LISTED}:${port}:127.0.0.1;${UNLISTED}:${port}:127.0.0.1`,
  });
});

test.afterAll(async () => {
  test.setTimeout(30_000);
  await backend?.stop();
  await new Promise<void>((resolve) => site.close(() => resolve()));
  rmSync(folder, { recursive: true, force: true });
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus && backend !== undefined) {
    await testInfo.attach("pinnacove.exe output", { body: backend.log(), contentType: "text/plain" });
  }
});

test("fetch_wallpaper_image answers a listed host's PNG as a data URI and refuses an unlisted hop", async ({ page }) => {
  await page.goto(backend!.address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const image = await invokeInPage(page, "fetch_wallpaper_image", { url: `https://${LISTED}:${port}/photos/disc.png` });
  expect(image).toEqual({ ok: true, value: "data:image/png;base64," + discPng(32).toString("base64") });

  const away = await invokeInPage(page, "fetch_wallpaper_image", { url: `https://${LISTED}:${port}/away` });
  expect(away).toEqual({ ok: false, error: `下载壁纸失败：redirect to a host that is not allowed: ${UNLISTED}` });
  expect(askedHosts).toEqual([LISTED, LISTED]);

  expect(await invokeInPage(page, "fetch_wallpaper_feed", { url: `https://${LISTED}:${port}/photos/disc.png` })).toEqual({
    ok: false,
    error: "仅支持白名单壁纸源的列表地址。",
  });
});

test("a kept background original goes round save, load and clear", async ({ page }) => {
  await page.goto(backend!.address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const picture = "data:image/png;base64," + discPng(24).toString("base64");
  expect(await invokeInPage(page, "load_background_original")).toEqual({ ok: true, value: null });
  expect(await invokeInPage(page, "save_background_original", { dataUri: picture })).toEqual({ ok: true, value: null });
  expect(await invokeInPage(page, "load_background_original")).toEqual({ ok: true, value: picture });
  expect(await invokeInPage(page, "save_background_original", { dataUri: "data:image/jpg;base64,AAAA" })).toEqual({
    ok: false,
    error: "unsupported background original mime type: image/jpg",
  });
  expect(await invokeInPage(page, "load_background_original")).toEqual({ ok: true, value: picture });
  expect(await invokeInPage(page, "clear_background_original")).toEqual({ ok: true, value: null });
  expect(await invokeInPage(page, "load_background_original")).toEqual({ ok: true, value: null });
});
