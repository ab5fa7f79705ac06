import { expect, test } from "@playwright/test";
import { deflateSync } from "node:zlib";

import { invokeInPage } from "./page_invoke";
import { shareOneBackend } from "./sharedBackend";

// Icon sharpening from the launchpad page against the real exe: a small picture comes back as
// a 512 x 512 PNG with an alpha channel, a text that is no data URI as its error.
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

// A 32 x 32 RGBA PNG: a red disc on transparency.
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

test("a 32 x 32 PNG becomes a 512 x 512 RGBA PNG; a text without a comma is refused", async ({ page }) => {
  await page.goto(backend().address.url);
  await expect(page.getByTestId("launchpad")).toBeVisible();

  const input = `data:image/png;base64,${discPng(32).toString("base64")}`;
  const outcome = await invokeInPage(page, "optimize_icon_image", { dataUri: input });
  expect(outcome.ok, JSON.stringify(outcome)).toBe(true);
  const answer = String((outcome as { value: unknown }).value);
  expect(answer.startsWith("data:image/png;base64,")).toBe(true);
  const png = Buffer.from(answer.slice(answer.indexOf(",") + 1), "base64");
  expect(png.subarray(1, 4).toString("ascii")).toBe("PNG");
  expect(png.subarray(12, 16).toString("ascii")).toBe("IHDR");
  expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([512, 512]);
  expect(png[24]).toBe(8); // bit depth
  expect(png[25]).toBe(6); // colour type: RGBA

  expect(await invokeInPage(page, "optimize_icon_image", { dataUri: "no comma here" })).toEqual({
    ok: false,
    error: "Invalid data URI for icon data",
  });
});
