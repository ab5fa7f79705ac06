import { expect, test, type Page } from "@playwright/test";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { discPng } from "./discPng";

// The icon drawing functions on Chromium's real 2D canvas: the modules are
// transpiled here and loaded into a blank page, so no back end is needed.
// Checks are on geometry and colours, never on glyph pixels (the icon font
// is not installed here).

const SOURCES = resolve(__dirname, "..", "..", "frontend", "src", "dialogs", "addIcon");

interface Transpiler {
  transpileModule(input: string, options: { compilerOptions: Record<string, unknown> }): { outputText: string };
  ModuleKind: { CommonJS: number };
  ScriptTarget: { ES2020: number };
}

function moduleScript(name: string, file: string): string {
  // Resolved from frontend/node_modules through NODE_PATH (run.sh).
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  const ts = require("typescript") as Transpiler;
  const source = readFileSync(resolve(SOURCES, file), "utf8");
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2020 },
  });
  return `window[${JSON.stringify(name)}] = (() => { const exports = {}; const module = { exports }; ${outputText}\n return exports; })();`;
}

async function loadModules(page: Page): Promise<void> {
  await page.goto("about:blank");
  await page.addScriptTag({ content: moduleScript("iconImages", "iconImages.ts") });
  await page.addScriptTag({ content: moduleScript("cropMath", "cropMath.ts") });
}

const discUri = (edge: number) => `data:image/png;base64,${discPng(edge).toString("base64")}`;

test("a 32 px picture cropped whole at zoom 1 gives a 32 × 32 PNG", async ({ page }) => {
  await loadModules(page);
  const result = await page.evaluate(async (source) => {
    const { renderCroppedIcon } = (window as never as { iconImages: typeof import("../../frontend/src/dialogs/addIcon/iconImages") }).iconImages;
    const { cropOutputSize } = (window as never as { cropMath: typeof import("../../frontend/src/dialogs/addIcon/cropMath") }).cropMath;
    const displayed = { width: 300, height: 300 };
    const natural = { width: 32, height: 32 };
    const outputSize = cropOutputSize(displayed, natural, 300, 1);
    const png = await renderCroppedIcon({
      source,
      outputSize,
      frameSize: 300,
      frameOffset: { x: 0, y: 0 },
      radii: { nw: 0, ne: 0, se: 0, sw: 0 },
      mediaOffset: { x: 0, y: 0 },
      rotation: 0,
      zoom: 1,
      displayed,
      natural,
    });
    const image = new Image();
    image.src = png;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(image, 0, 0);
    return {
      outputSize,
      png: png.slice(0, 22),
      width: image.naturalWidth,
      height: image.naturalHeight,
      centre: Array.from(ctx.getImageData(16, 16, 1, 1).data),
      corner: Array.from(ctx.getImageData(0, 0, 1, 1).data),
    };
  }, discUri(32));
  expect(result).toEqual({
    outputSize: 32,
    png: "data:image/png;base64,",
    width: 32,
    height: 32,
    centre: [220, 40, 40, 255],
    corner: [0, 0, 0, 0],
  });
});

test("the text icon of Photoshop holds its first six characters within 78 % of the side on rounded ocean blue", async ({ page }) => {
  await loadModules(page);
  const result = await page.evaluate(async () => {
    const { renderTextIcon, iconTextOf } = (window as never as { iconImages: typeof import("../../frontend/src/dialogs/addIcon/iconImages") }).iconImages;
    const image = new Image();
    image.src = renderTextIcon("Photoshop", "ocean");
    await image.decode();
    const side = image.naturalWidth;
    const canvas = document.createElement("canvas");
    canvas.width = side;
    canvas.height = side;
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(image, 0, 0);
    const data = ctx.getImageData(0, 0, side, side).data;
    const at = (x: number, y: number) => Array.from(data.slice((y * side + x) * 4, (y * side + x) * 4 + 4));
    // The letters are the light pixels over the blue square.
    let left = side;
    let right = -1;
    let top = side;
    let bottom = -1;
    for (let y = 0; y < side; y++) {
      for (let x = 0; x < side; x++) {
        const i = (y * side + x) * 4;
        if (data[i]! > 160 && data[i + 1]! > 160 && data[i + 3]! > 200) {
          left = Math.min(left, x);
          right = Math.max(right, x);
          top = Math.min(top, y);
          bottom = Math.max(bottom, y);
        }
      }
    }
    return {
      text: iconTextOf("Photoshop"),
      side,
      inkWidth: right - left + 1,
      inkMiddle: (left + right) / 2,
      inkRows: [top, bottom],
      corner: at(0, 0),
      insideCornerCurve: at(8, 8),
      topEdge: at(128, 1),
      nearCornerOnEdge: at(60, 1),
    };
  });
  expect(result.text).toBe("Photos");
  expect(result.side).toBe(256);
  expect(result.inkWidth).toBeGreaterThan(256 * 0.5);
  expect(result.inkWidth).toBeLessThanOrEqual(Math.ceil(256 * 0.78) + 2);
  expect(Math.abs(result.inkMiddle - 128)).toBeLessThan(6);
  expect(result.inkRows[0]).toBeGreaterThan(64);
  expect(result.inkRows[1]).toBeLessThan(192);
  // A corner radius of round(256 × 0.22) = 56: transparent at the very corner, filled along the edge beyond it.
  expect(result.corner[3]).toBe(0);
  expect(result.insideCornerCurve[3]).toBe(0);
  expect(result.topEdge).toEqual([0x25, 0x63, 0xeb, 255]);
  expect(result.nearCornerOnEdge[3]).toBe(255);
});

test("a transparent corner samples no colour, the picture's middle its own", async ({ page }) => {
  await loadModules(page);
  const result = await page.evaluate(async (source) => {
    const { sampleCropColor } = (window as never as { iconImages: typeof import("../../frontend/src/dialogs/addIcon/iconImages") }).iconImages;
    const view = { mediaOffset: { x: 0, y: 0 }, rotation: 0, zoom: 1, displayed: { width: 300, height: 300 }, natural: { width: 32, height: 32 } };
    return {
      corner: await sampleCropColor({ x: -148, y: -148 }, view, source),
      middle: await sampleCropColor({ x: 0, y: 0 }, view, source),
      turned: await sampleCropColor({ x: 0, y: 0 }, { ...view, rotation: 90, zoom: 2 }, source),
      outside: await sampleCropColor({ x: 0, y: 0 }, { ...view, mediaOffset: { x: 400, y: 0 } }, source),
    };
  }, discUri(32));
  expect(result).toEqual({ corner: null, middle: "#DC2828", turned: "#DC2828", outside: null });
});

test("a picture put on a palette colour at 512 px keeps the scaled crop corners", async ({ page }) => {
  await loadModules(page);
  const result = await page.evaluate(async (source) => {
    const { compositeIconOnPaletteColor, radiiAtSide } = (window as never as { iconImages: typeof import("../../frontend/src/dialogs/addIcon/iconImages") }).iconImages;
    const radii = radiiAtSide({ nw: 8, ne: 8, se: 0, sw: 8 }, 32, 512)!;
    const png = await compositeIconOnPaletteColor(source, "emerald", 512, radii);
    const unchanged = await compositeIconOnPaletteColor(source, "none", 512, radii);
    const image = new Image();
    image.src = png;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = 512;
    canvas.height = 512;
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(image, 0, 0);
    const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
    return { side: image.naturalWidth, roundCorner: at(20, 20), squareCorner: at(510, 510), edge: at(256, 1), middle: at(256, 256), unchanged: unchanged === source };
  }, discUri(32));
  expect(result).toEqual({
    side: 512,
    roundCorner: [0, 0, 0, 0],
    squareCorner: [0x05, 0x96, 0x69, 255],
    edge: [0x05, 0x96, 0x69, 255],
    middle: [220, 40, 40, 255],
    unchanged: true,
  });
});
