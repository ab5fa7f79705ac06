import { expect, test } from "@playwright/test";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

import { discPng } from "./discPng";
import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// Website icon extraction from the launchpad page against the real exe: a stand-in website on
// 127.0.0.1 (its page names its icon; every other path is a 404) answers with the normalised
// address, the page's title and the icon as a PNG data URI.
const backend = shareOneBackend();

let site: Server;
let siteUrl = "";
const requested: string[] = [];

test.beforeAll(async () => {
  const icon = discPng(48);
  site = createServer((request, response) => {
    requested.push(request.url ?? "");
    if (request.url === "/home") {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end("<title> Stand-in site </title><link rel=icon sizes=48x48 href=/brand/icon.png>");
    } else if (request.url === "/brand/icon.png") {
      response.writeHead(200, { "Content-Type": "image/png" });
      response.end(icon);
    } else {
      response.writeHead(404);
      response.end("no route");
    }
  });
  await new Promise<void>((resolve) => site.listen(0, "127.0.0.1", resolve));
  siteUrl = `http://127.0.0.1:${(site.address() as AddressInfo).port}/home`;
});

test.afterAll(async () => {
  await new Promise<void>((resolve) => site.close(() => resolve()));
});

test("extract_website_icon answers the address, the title and PNG data URIs", async ({ page }) => {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const outcome = await invokeInPage(page, "extract_website_icon", { url: siteUrl });
  expect(outcome.ok, JSON.stringify(outcome)).toBe(true);
  const result = (outcome as { value: { url: string; title: string; icon_base64: string; icons: string[] } }).value;
  expect(result.url).toBe(siteUrl);
  expect(result.title).toBe("Stand-in site");
  expect(result.icons.length).toBeGreaterThanOrEqual(1);
  expect(result.icons.length).toBeLessThanOrEqual(8);
  expect(result.icon_base64).toBe(result.icons[0]);
  for (const uri of result.icons) expect(uri.startsWith("data:image/png;base64,")).toBe(true);
  const png = Buffer.from(result.icons[0]!.slice(result.icons[0]!.indexOf(",") + 1), "base64");
  expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([48, 48]);
  expect(requested[0]).toBe("/home");
  expect(requested).toContain("/brand/icon.png");

  expect(await invokeInPage(page, "extract_website_icon", { url: "  " })).toEqual({
    ok: false,
    error: "Website URL is required",
  });
});
