// @vitest-environment node
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const sheet = readFileSync(join(__dirname, "index.css"), "utf8").replace(/\/\*[\s\S]*?\*\//g, "");

describe("the style sheet's :has() rules", () => {
  // Once Blink evaluates a :has() on the launchpad surface, every element inserted or removed
  // under it restyles the whole surface; a view attribute tested first keeps it from running
  // in the other view.
  it("test the view's attribute before the :has() in the same compound", () => {
    const compounds = [...sheet.matchAll(/([^\s,{}>+~]*):has\(/g)].map((m) => m[1]!);
    expect(compounds.length).toBeGreaterThan(0);
    expect(compounds.filter((compound) => !/\[data-grid-view=[^\]]+\]$/.test(compound))).toEqual([]);
  });
});

describe("the scroll view's drag without a GPU", () => {
  // The rule that takes the blur off the glass while a scroll-view drag runs. Its subject is
  // matched against every element restyled during the drag (each sliding tile, every frame):
  // a universal subject sent each of them on to the :has(), which doubled their style time.
  const rule = [...sheet.matchAll(/([^{}]*:has\(\[data-scroll-grid\]\[data-drag-context\]\)[^{}]*)\{([^{}]*)\}/g)].find((m) =>
    /backdrop-filter:\s*none/.test(m[2]!),
  );
  const subject = rule?.[1]!.split(":has([data-scroll-grid][data-drag-context])").at(-1)!.trim() ?? "";
  const named = new Set([...subject.matchAll(/\.((?:[\w-]|\\.)+)/g)].map((m) => m[1]!.replace(/\\(.)/g, "$1")));
  const sources = (readdirSync(__dirname, { recursive: true }) as string[]).filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f));
  const used = new Set(sources.flatMap((f) => [...readFileSync(join(__dirname, f), "utf8").matchAll(/\bbackdrop-blur-[\w[\].%/-]+/g)].map((m) => m[0])));

  it("names the glass, not every element, and every blurring class the page uses", () => {
    expect(rule).toBeDefined();
    expect(subject).not.toMatch(/\*$/);
    expect(used.size).toBeGreaterThan(0);
    expect([...used].filter((c) => !named.has(c))).toEqual([]);
  });
});
