import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

import { DRAG_GLASS_ATTRIBUTE, markGlassWhileDragging } from "./dragGlassMark";

const src = join(__dirname, "../..");
const sources = (readdirSync(src, { recursive: true }) as string[]).filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f));
const blurClasses = [...new Set(sources.flatMap((f) => [...readFileSync(join(src, f), "utf8").matchAll(/\bbackdrop-blur-[\w[\].%/-]+/g)].map((m) => m[0])))];

describe("the glass marked during a paged drag drawn in software", () => {
  function surface(): HTMLElement {
    const root = document.createElement("div");
    for (const name of [...blurClasses, "bg-white/20"]) {
      const el = document.createElement("div");
      el.className = `rounded ${name}`;
      root.append(el);
    }
    return root;
  }
  const marked = (root: HTMLElement) => [...root.children].filter((el) => el.hasAttribute(DRAG_GLASS_ATTRIBUTE)).map((el) => el.className);

  it("marks every element of each blurring class the sources use, and nothing else, until unmarked", () => {
    expect(blurClasses.length).toBeGreaterThan(0);
    const root = surface();
    const unmark = markGlassWhileDragging(root, true);
    expect(marked(root)).toEqual(blurClasses.map((name) => `rounded ${name}`));
    unmark();
    expect(marked(root)).toEqual([]);
  });

  it("marks nothing where a GPU draws", () => {
    const root = surface();
    markGlassWhileDragging(root, false);
    expect(marked(root)).toEqual([]);
  });
});
