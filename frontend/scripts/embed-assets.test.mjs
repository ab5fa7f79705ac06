// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync } from "node:zlib";
import { cStringBody, embed, generateCpp, collectAssets, listFiles, mimeTypeFor } from "./embed-assets.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const repoRoot = join(here, "..", "..");

/** Decodes the body of a C++ string literal (the escapes the generator may use, and more). */
function decodeCString(body) {
  const out = [];
  for (let i = 0; i < body.length; i++) {
    const ch = body[i];
    if (ch !== "\\") {
      out.push(...Buffer.from(ch, "utf8"));
      continue;
    }
    const next = body[++i];
    const oct = /^[0-7]{1,3}/.exec(body.slice(i));
    if (oct) {
      out.push(parseInt(oct[0], 8));
      i += oct[0].length - 1;
    } else if (next === "x") {
      const hex = /^[0-9a-fA-F]+/.exec(body.slice(i + 1))[0];
      out.push(parseInt(hex, 16));
      i += hex.length;
    } else {
      const simple = { n: 10, t: 9, r: 13, "\\": 92, '"': 34, "?": 63, "'": 39, a: 7, b: 8, f: 12, v: 11 }[next];
      if (simple === undefined) throw new Error(`unknown escape \\${next}`);
      out.push(simple);
    }
  }
  return Buffer.from(out);
}

/** Reads the generated C++ back into {name -> bytes} and the asset table rows. */
function parseCpp(cpp) {
  const arrays = new Map();
  const arrayRe = /constexpr unsigned char (kAsset\d+)\[(\d+)\] =\n((?:\s*"(?:[^"\\]|\\.)*"\n?)+);/g;
  for (const m of cpp.matchAll(arrayRe)) {
    const literals = [...m[3].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((l) => decodeCString(l[1]));
    const bytes = Buffer.concat(literals);
    expect(Number(m[2])).toBe(bytes.length + 1); // declared size includes the NUL
    arrays.set(m[1], bytes);
  }
  const rowRe = /\{"((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)", (kAsset\d+), (\d+)u, (\d+)u\}/g;
  const rows = [...cpp.matchAll(rowRe)].map((m) => ({
    path: decodeCString(m[1]).toString("utf8"),
    mimeType: decodeCString(m[2]).toString("utf8"),
    data: arrays.get(m[3]),
    brotliSize: Number(m[4]),
    originalSize: Number(m[5]),
  }));
  return rows;
}

let dir;
beforeEach(() => {
  dir = mkdtempSync(join(tmpdir(), "embed-assets-"));
});
afterEach(() => {
  rmSync(dir, { recursive: true, force: true });
});

function makeDist() {
  const dist = join(dir, "dist");
  const files = {
    "index.html": Buffer.from('<!doctype html><script src="./assets/index-AbC123.js"></script>\n'),
    "assets/index-AbC123.js": Buffer.from('console.log("??=", "\\\\", `tab\t`, "\\x41" + "7");\n'.repeat(50)),
    "assets/style-Zz9.css": Buffer.from("body{color:#fff}\n"),
    "assets/font.woff2": Buffer.from(Array.from({ length: 512 }, (_, i) => (i * 37) & 0xff)),
    "assets/all-bytes.bin": Buffer.from(Array.from({ length: 256 }, (_, i) => i)),
    "assets/empty.txt": Buffer.alloc(0),
    "B-upper.json": Buffer.from('{"a":1}'),
    "deep/a/b/icon.svg": Buffer.from("<svg xmlns='http://www.w3.org/2000/svg'/>"),
  };
  for (const [rel, data] of Object.entries(files)) {
    mkdirSync(dirname(join(dist, rel)), { recursive: true });
    writeFileSync(join(dist, rel), data);
  }
  return { dist, files };
}

describe("mimeTypeFor", () => {
  it.each([
    ["index.html", "text/html; charset=utf-8"],
    ["assets/a-1.js", "text/javascript; charset=utf-8"],
    ["m.mjs", "text/javascript; charset=utf-8"],
    ["s.CSS", "text/css; charset=utf-8"],
    ["i.svg", "image/svg+xml; charset=utf-8"],
    ["i.png", "image/png"],
    ["favicon.ico", "image/x-icon"],
    ["p.jpg", "image/jpeg"],
    ["p.jpeg", "image/jpeg"],
    ["p.webp", "image/webp"],
    ["f.woff2", "font/woff2"],
    ["d.json", "application/json; charset=utf-8"],
    ["a.js.map", "application/json; charset=utf-8"],
    ["robots.txt", "text/plain; charset=utf-8"],
    ["blob.bin", "application/octet-stream"],
    ["noextension", "application/octet-stream"],
  ])("%s -> %s", (path, mime) => {
    expect(mimeTypeFor(path)).toBe(mime);
  });
});

describe("cStringBody", () => {
  it("never lets an escape swallow the next character", () => {
    // Octal escape followed by digits, quote, backslash and "??" trigraph starts.
    const bytes = Buffer.from([0, 0x31, 0x32, 0x33, 7, 0x37, 0x22, 0x5c, 0x3f, 0x3f, 0x3d, 0xff, 0x0a]);
    const body = cStringBody(bytes);
    expect(body).toBe('\\000123\\0077\\"\\\\\\?\\?=\\377\\012');
    expect(decodeCString(body)).toEqual(bytes);
  });
});

describe("generated C++", () => {
  it("round-trips every file through Brotli, sorted by path, with sizes and types", () => {
    const { dist, files } = makeDist();
    const rows = parseCpp(generateCpp(collectAssets(dist)));
    const expectedPaths = Object.keys(files).sort((a, b) => (a < b ? -1 : 1));
    expect(rows.map((r) => r.path)).toEqual(expectedPaths);
    expect(expectedPaths[0]).toBe("B-upper.json"); // byte order, not locale order
    for (const row of rows) {
      const original = files[row.path];
      expect(row.data.length).toBe(row.brotliSize);
      expect(row.originalSize).toBe(original.length);
      expect(brotliDecompressSync(row.data)).toEqual(original);
      expect(row.mimeType).toBe(mimeTypeFor(row.path));
      expect(row.path.startsWith("/")).toBe(false);
      expect(row.path.includes("\\")).toBe(false);
    }
    // Repetitive text actually gets compressed.
    const js = rows.find((r) => r.path === "assets/index-AbC123.js");
    expect(js.brotliSize).toBeLessThan(js.originalSize / 5);
  });

  it("lists nested files with forward slashes", () => {
    const { dist } = makeDist();
    expect(listFiles(dist)).toContain("deep/a/b/icon.svg");
  });

  it("rewrites the output only when its content changes", () => {
    const { dist } = makeDist();
    const out = join(dir, "gen", "embedded_assets.cpp");
    expect(embed(dist, out).written).toBe(true);
    const old = new Date(2000, 0, 1);
    utimesSync(out, old, old);
    expect(embed(dist, out).written).toBe(false);
    expect(statSync(out).mtimeMs).toBe(old.getTime());

    writeFileSync(join(dist, "index.html"), "<!doctype html><p>changed</p>");
    expect(embed(dist, out).written).toBe(true);
    expect(statSync(out).mtimeMs).not.toBe(old.getTime());
    const row = parseCpp(readFileSync(out, "utf8")).find((r) => r.path === "index.html");
    expect(brotliDecompressSync(row.data).toString()).toBe("<!doctype html><p>changed</p>");
  });

  it("refuses a folder without index.html", () => {
    mkdirSync(join(dir, "empty"));
    expect(() => embed(join(dir, "empty"), join(dir, "out.cpp"))).toThrow(/no index\.html/);
    expect(existsSync(join(dir, "out.cpp"))).toBe(false);
  });

  it("emits a valid translation unit for an empty asset list", () => {
    const cpp = generateCpp([]);
    expect(cpp).toContain("return {};");
    expect(cpp).not.toContain("kAssets[");
  });

  const gxx = spawnSync("g++", ["--version"]).status === 0;
  it.skipIf(!gxx)("compiles with g++ and serves back the original bytes", () => {
    const { dist, files } = makeDist();
    const header = join(repoRoot, "src", "framework", "embedded_assets.h");
    let include;
    if (existsSync(header)) {
      include = join(repoRoot, "src");
    } else {
      // The back end's header is not in this checkout; declare the same interface.
      include = join(dir, "inc");
      mkdirSync(join(include, "framework"), { recursive: true });
      writeFileSync(
        join(include, "framework", "embedded_assets.h"),
        [
          "#pragma once",
          "#include <cstddef>",
          "#include <span>",
          "#include <string_view>",
          "namespace pinnacove::framework {",
          "struct EmbeddedAsset { std::string_view path; std::string_view mimeType;",
          "  const unsigned char* brotliData; std::size_t brotliSize; std::size_t originalSize; };",
          "std::span<const EmbeddedAsset> EmbeddedAssets() noexcept;",
          "}",
        ].join("\n"),
      );
    }
    const cpp = join(dir, "assets.cpp");
    embed(dist, cpp);
    // A tiny program that dumps the table: path, mime, then the hex of the bytes.
    const main = join(dir, "dump.cpp");
    writeFileSync(
      main,
      `#include "framework/embedded_assets.h"
#include <cstdio>
int main() {
  for (const auto& a : pinnacove::framework::EmbeddedAssets()) {
    std::printf("%.*s|%.*s|%zu|", int(a.path.size()), a.path.data(), int(a.mimeType.size()), a.mimeType.data(), a.originalSize);
    for (std::size_t i = 0; i < a.brotliSize; ++i) std::printf("%02x", a.brotliData[i]);
    std::printf("\\n");
  }
}
`,
    );
    const exe = join(dir, "dump");
    execFileSync("g++", ["-std=c++20", "-Wall", "-Wextra", "-Werror", "-I", include, cpp, main, "-o", exe]);
    const lines = execFileSync(exe, { encoding: "utf8" }).trim().split("\n");
    expect(lines.map((l) => l.split("|")[0])).toEqual(Object.keys(files).sort((a, b) => (a < b ? -1 : 1)));
    for (const line of lines) {
      const [path, mime, size, hex] = line.split("|");
      expect(mime).toBe(mimeTypeFor(path));
      expect(Number(size)).toBe(files[path].length);
      expect(brotliDecompressSync(Buffer.from(hex, "hex"))).toEqual(files[path]);
    }
  }, 60_000);
});
