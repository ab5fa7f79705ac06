import { expect, test } from "@playwright/test";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { deflateSync } from "node:zlib";

import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// Website icon extraction from the launchpad page against the real exe: a stand-in website on
// 127.0.0.1 (its page names its icon; every other path is a 404) answers with the normalised
// address, the page's title and the icon as a PNG data URI.
const backend = shareOneBackend();

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const b of bytes) c = (CRC_TABLE[(c ^ b) & 0xff] ?? 0) ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An edge x edge RGBA PNG: a red disc on transparency.
function discPng(edge: number): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(edge, 0);
  header.writeUInt32BE(edge, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const rows: Buffer[] = [];
  for (let y = 0; y < edge; y++) {
    const row = Buffer.alloc(1 + edge * 4);
    for (let x = 0; x < edge; x++) {
      const inside = (x - edge / 2 + 0.5) ** 2 + (y - edge / 2 + 0.5) ** 2 < (edge / 2 - 2) ** 2;
      row.set(inside ? [220, 40, 40, 255] : [0, 0, 0, 0], 1 + x * 4);
    }
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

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
