import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { FolderMiniVisual } from "./FolderMiniVisual";

const child = (key: string) => ({ kind: "icon" as const, key, icon: { id: key, name: key, path: `C:\\${key}.lnk` } });
const five = ["a", "b", "c", "d", "e"].map(child);

afterEach(() => cleanup());

const px = (value: string) => Number(value.replace("px", ""));

describe("the small folder picture", () => {
  // Image size 45: cells of floor((45 - 10) / 2) = 17 px, 2 px apart, 4 px in from the surface.
  it.each([
    { expanded: false, surface: false, origin: 0, side: 45, first: 4 },
    { expanded: false, surface: true, origin: 0, side: 45, first: 4 },
    { expanded: true, surface: false, origin: -5, side: 55, first: 9 },
    { expanded: true, surface: true, origin: -5, side: 55, first: 9 },
  ])("expanded $expanded, surface $surface: surface at $origin, $side px wide, first cell at $first", ({ expanded, surface, origin, side, first }) => {
    const { container } = render(<FolderMiniVisual children={five} imageSize={45} expanded={expanded} surface={surface} />);
    const hitbox = container.querySelector<HTMLElement>("[data-folder-icon-hitbox]")!;
    // The hit box the drag engine measures keeps the image's size whatever the state.
    expect([hitbox.style.width, hitbox.style.height]).toEqual(["45px", "45px"]);
    const visual = container.querySelector<HTMLElement>("[data-folder-icon-visual]")!;
    expect([px(visual.style.left), px(visual.style.top), px(visual.style.width), px(visual.style.height)]).toEqual([origin, origin, side, side]);
    expect(visual.hasAttribute("data-folder-mini-surface")).toBe(surface);
    expect(visual.classList.contains("launchpad-folder-mini-surface")).toBe(surface);

    const cells = [...container.querySelectorAll<HTMLElement>("[data-folder-mini-cell]")];
    // Only the first four children are drawn.
    expect(cells).toHaveLength(4);
    const placed = cells.map((c) => [px(c.style.left), px(c.style.top), px(c.style.width)]);
    expect(placed).toEqual([
      [first, first, 17],
      [first + 19, first, 17],
      [first, first + 19, 17],
      [first + 19, first + 19, 17],
    ]);
    // On the page the icons hold still: the surface's origin and the cells' offsets cancel.
    expect(placed.map(([left, top]) => [left! + origin, top! + origin])).toEqual([
      [4, 4],
      [23, 4],
      [4, 23],
      [23, 23],
    ]);
  });

  it("keeps cells of at least 8 px for a tiny image", () => {
    const { container } = render(<FolderMiniVisual children={five} imageSize={20} />);
    expect(container.querySelector<HTMLElement>("[data-folder-mini-cell]")!.style.width).toBe("8px");
  });
});
