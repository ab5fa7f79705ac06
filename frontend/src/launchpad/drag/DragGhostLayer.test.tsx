import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { DragGhostLayer } from "./DragGhostLayer";
import type { LauncherItem } from "../../layout/types";

const sheet = readFileSync(join(__dirname, "..", "..", "index.css"), "utf8").replace(/\/\*[\s\S]*?\*\//g, "");

/** The classes that the style sheet gives a `filter` as the subject of a selector. */
const filteredClasses = new Set(
  [...sheet.matchAll(/([^{}]+)\{([^{}]*)\}/g)]
    .filter((rule) => /(^|;|\s)filter\s*:/.test(rule[2]!))
    .flatMap((rule) => rule[1]!.split(","))
    .flatMap((selector) => [...(selector.trim().split(/\s+|>|\+|~/).at(-1) ?? "").matchAll(/\.([\w-]+)/g)].map((m) => m[1]!)),
);
const filtered = (el: Element) => [...el.classList].some((c) => filteredClasses.has(c));

const icon = (id: string) => ({ id, name: `Icon ${id}`, path: `C:\\${id}.lnk` });
const lead: LauncherItem = { kind: "icon", key: "a", icon: icon("a") };

afterEach(cleanup);

describe("the drag ghosts' shadow", () => {
  // The frame loop moves the ghost and each trailing icon by their transforms, as composited
  // layers. A filter on such an element is applied by the compositor again at every frame (in
  // software, a blur of the ghost's area per frame); on an element inside it, it is drawn once
  // into the layer.
  it("sits inside the elements the frame loop moves, not on them", () => {
    expect(filteredClasses.size).toBeGreaterThan(0);
    render(
      <DragGhostLayer
        dragPointerRef={{ pointerX: 100, pointerY: 100 }}
        ghostItem={lead}
        iconImageSize={48}
        slotWidth={76}
        slotHeight={93}
        gridGap={8}
        dragStartedAt={1}
        stackedIcons={[
          { id: "b", icon: icon("b"), sourceCenter: { x: 10, y: 10 } },
          { id: "c", icon: icon("c"), sourceCenter: { x: 20, y: 20 } },
        ]}
        reducedMotion={false}
      />,
    );
    const moving = [...document.querySelectorAll<HTMLElement>(".launchpad-drag-ghost, .launchpad-drag-ghost-stack")];
    expect(moving).toHaveLength(3);
    for (const el of moving) {
      expect(el.style.willChange).toBe("transform");
      expect(filtered(el)).toBe(false);
      const shade = el.firstElementChild;
      expect(shade !== null && filtered(shade)).toBe(true);
      expect(shade!.querySelector(".icon-image")).not.toBeNull();
    }
  });
});
