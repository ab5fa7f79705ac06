// @vitest-environment node
import { readFileSync } from "node:fs";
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
