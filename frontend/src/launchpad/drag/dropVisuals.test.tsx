import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { FolderPreviewSurface, MultiDropFlightsView } from "./dropVisuals";
import type { FolderLauncherItem, FolderSize } from "../../layout/types";

const icon = { id: "1", name: "Notes", path: "C:\\Notes.lnk" };

function surface(active: boolean) {
  return <FolderPreviewSurface active={active} icon={icon} imgSize={48} reorderAnimationMs={300} tileWidth={76} tileHeight={93} titleLines="two" />;
}

const shown = () => document.querySelector<HTMLElement>("[data-folder-preview-surface]");

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the folder-preview surface of an icon", () => {
  it("is not drawn while idle, grows in from the idle look and stays until it has faded out", () => {
    const view = render(surface(false));
    expect(shown()).toBeNull();

    view.rerender(surface(true));
    // Mounted in the idle look first, so that its transition has a start.
    expect(shown()!.style.opacity).toBe("0");
    expect(shown()!.style.transform).toBe("scale(0.94)");
    act(() => void vi.advanceTimersByTime(40));
    expect(shown()!.getAttribute("data-folder-preview-surface")).toBe("active");
    expect(shown()!.style.opacity).toBe("1");
    expect(shown()!.style.transform).toBe("scale(1)");

    view.rerender(surface(false));
    expect(shown()!.getAttribute("data-folder-preview-surface")).toBe("idle");
    expect(shown()!.style.opacity).toBe("0");
    act(() => void vi.advanceTimersByTime(299));
    expect(shown()).not.toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(shown()).toBeNull();
  });

  it("comes back at once when the hover returns during the fade", () => {
    const view = render(surface(true));
    act(() => void vi.advanceTimersByTime(40));
    view.rerender(surface(false));
    act(() => void vi.advanceTimersByTime(100));
    view.rerender(surface(true));
    act(() => void vi.advanceTimersByTime(400));
    expect(shown()!.style.opacity).toBe("1");
  });
});

describe("drop flights of folders", () => {
  const child = (key: string) => ({ kind: "icon" as const, key, icon: { id: key, name: key, path: `C:\\${key}.lnk` } });
  const folder = (id: string, size: FolderSize, n: number): FolderLauncherItem => ({
    kind: "folder",
    id,
    name: id,
    size,
    children: Array.from({ length: n }, (_, i) => child(`${id}${i}`)),
  });
  const items = new Map([folder("small", "1x1", 5), folder("large", "2x2", 12)].map((f) => [`folder:${f.id}`, f]));
  const rects: Record<string, { left: number; top: number; width: number; height: number }> = {
    "folder:small": { left: 100, top: 100, width: 51, height: 51 },
    "folder:large": { left: 300, top: 100, width: 150, height: 150 },
  };

  it("carry each folder's own picture at its surface's size: the small picture for one cell, icon cells and the overflow for larger", () => {
    render(
      <MultiDropFlightsView
        flight={{ id: 1, itemIds: ["folder:small", "folder:large"], pointerX: 10, pointerY: 10 }}
        itemOf={(id) => items.get(id)}
        visualRect={(id) => rects[id] ?? null}
        reorderAnimationMs={300}
        reducedMotion={false}
      />,
    );
    act(() => void vi.advanceTimersByTime(40));
    const small = document.querySelector<HTMLElement>('[data-drop-flight="folder:small"]')!;
    const large = document.querySelector<HTMLElement>('[data-drop-flight="folder:large"]')!;
    const smallShape = small.querySelector<HTMLElement>('[data-folder-shape-picture="1x1"]')!;
    expect([smallShape.style.width, smallShape.style.height]).toEqual(["51px", "51px"]);
    expect(small.querySelectorAll("[data-folder-mini-cell]")).toHaveLength(4);
    const largeShape = large.querySelector<HTMLElement>('[data-folder-shape-picture="2x2"]')!;
    expect(largeShape.style.width).toBe("150px");
    // 12 icons in a 2x2 folder: 8 in cells, the 9th cell a preview of the next four; no buttons in flight.
    expect(largeShape.querySelectorAll("img, svg")).toHaveLength(12);
    expect(large.querySelectorAll("button")).toHaveLength(0);
  });
});
