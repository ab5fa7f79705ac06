import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";
import { icon } from "../drag/gridSketch";
import type { PageEntry } from "../../layout/slots";
import type { EntryCell } from "./LauncherEntryBody";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);
const { GridPageBox, HIDDEN_PAGE_TILES_PER_FRAME, keptPagesAround } = await import("./GridPageBox");

const cell: EntryCell = { width: 76, height: 93, imageSize: 48, gap: 8, titleLines: "two", reorderAnimationMs: 280, fadeMs: 150 };
const none: ReadonlySet<string> = new Set();
const handlers = { onPress: vi.fn(), onClickCapture: vi.fn(), onToggleSelect: vi.fn(), onOpenFolder: vi.fn(), onLaunchIcon: vi.fn(), onResizeFolder: vi.fn(), onDissolveFolder: vi.fn() };
const tiles = {
  cell,
  keepOrder: true,
  selectionMode: false,
  selectedSet: none,
  highlighted: none,
  hiddenIds: none,
  iconPreviewIds: none,
  folderPreviewIds: none,
  openFolderId: null,
  sharedFolderId: null,
  handlers,
};
const entries: PageEntry[] = Array.from({ length: 10 }, (_, i) => ({
  id: `k${i}`,
  item: icon(`k${i}`),
  index: 20 + i,
  localIndex: i,
  col: i % 4,
  row: Math.floor(i / 4),
  span: { cols: 1, rows: 1 },
}));

// Animation frames run when the test says so.
let frames: FrameRequestCallback[] = [];
const nextFrame = () =>
  act(async () => {
    const due = frames;
    frames = [];
    for (const fn of due) fn(0);
  });
beforeEach(() => {
  frames = [];
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((fn) => frames.push(fn));
  vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function box(shown: boolean, building: boolean, page = 2, layered = true) {
  return (
    <GridPageBox
      page={page}
      shown={shown}
      building={building}
      layered={layered}
      entries={entries}
      tiles={tiles}
      cellCount={12}
      columns={4}
      gridStyle={{ gap: 8 }}
      boxRef={null}
    />
  );
}
const tileCount = (root: Element) => root.firstElementChild!.querySelectorAll(":scope > .flex").length;

describe("GridPageBox", () => {
  it("builds a hidden page a few tiles a frame while a turn to it is pending, then shows the same tiles at once", async () => {
    const { container, rerender } = render(box(false, false));
    const root = container.firstElementChild as HTMLElement;
    await nextFrame();
    expect(tileCount(container)).toBe(0);
    // Drawn ahead on a layer of its own, transparent, and out of the pointer's and the focus's way.
    // Stacked above the shown page, which stays drawn on the page itself.
    const hiddenState = () => [root.style.opacity, root.style.willChange, root.style.zIndex, root.inert];
    expect(hiddenState()).toEqual(["0", "opacity", "1", true]);
    rerender(box(false, true));
    await nextFrame();
    expect(tileCount(container)).toBe(HIDDEN_PAGE_TILES_PER_FRAME);
    // The grid's queries find nothing of a hidden page, and neither does the pointer.
    expect(container.querySelectorAll("[data-grid-page], [data-grid-entry], [data-grid-item]")).toHaveLength(0);
    expect(root.getAttribute("aria-hidden")).toBe("true");
    expect(hiddenState()).toEqual(["0", "opacity", "1", true]);
    const first = root.querySelector(".flex");
    rerender(box(true, false));
    expect(tileCount(container)).toBe(entries.length);
    expect(root.querySelector(".flex")).toBe(first);
    expect(root.getAttribute("data-grid-page")).toBe("2");
    // Shown: opaque and reachable (still a layer: this one was asked to be).
    expect(hiddenState()).toEqual(["", "opacity", "", false]);
    expect([...root.querySelectorAll("[data-grid-entry]")].map((el) => el.getAttribute("data-grid-entry"))).toEqual(entries.map((e) => e.id));
    expect(root.querySelectorAll("[data-grid-item]")).toHaveLength(12);
  });

  it("builds a hidden page to its end and starts over when it is to hold another page", async () => {
    const { container, rerender } = render(box(false, true));
    const frameCount = Math.ceil(entries.length / HIDDEN_PAGE_TILES_PER_FRAME);
    for (let i = 0; i < frameCount + 2; i += 1) await nextFrame();
    expect(tileCount(container)).toBe(entries.length);
    expect(frames).toHaveLength(0);
    rerender(box(false, true, 3));
    expect(tileCount(container)).toBe(0);
    await nextFrame();
    expect(tileCount(container)).toBe(HIDDEN_PAGE_TILES_PER_FRAME);
  });

  it("a page shown before it was built to its end keeps all its tiles when it is hidden again", async () => {
    const { container, rerender } = render(box(false, true));
    await nextFrame();
    expect(tileCount(container)).toBe(HIDDEN_PAGE_TILES_PER_FRAME);
    rerender(box(true, false));
    expect(tileCount(container)).toBe(entries.length);
    rerender(box(false, false));
    expect(tileCount(container)).toBe(entries.length);
    expect(container.firstElementChild!.hasAttribute("data-page-built")).toBe(true);
  });

  it("the old page stays drawn while it slides out, without the shown page's markers", () => {
    const { container, rerender } = render(box(true, false));
    const root = container.firstElementChild as HTMLElement;
    rerender(
      <GridPageBox page={2} shown={false} leaving layered entries={entries} tiles={tiles} cellCount={12} columns={4} gridStyle={{ gap: 8 }} boxRef={null} />,
    );
    expect([root.style.opacity, root.inert, root.getAttribute("aria-hidden")]).toEqual(["", true, "true"]);
    expect(container.querySelectorAll("[data-grid-page], [data-grid-entry], [data-grid-item]")).toHaveLength(0);
    expect(tileCount(container)).toBe(entries.length);
  });

  it("is a layer of its own only while asked, so the shown page's text outside a drag is drawn as on the page", () => {
    const { container, rerender } = render(box(true, false, 2, false));
    const root = container.firstElementChild as HTMLElement;
    expect(root.style.willChange).toBe("");
    rerender(box(true, false, 2, true));
    expect(root.style.willChange).toBe("opacity");
    rerender(box(true, false, 2, false));
    expect(root.style.willChange).toBe("");
  });
});

describe("keptPagesAround", () => {
  it.each([
    { name: "the first page and the next", page: 0, pages: 5, pending: null, leaving: null, kept: [0, 1] },
    { name: "a middle page and both beside it", page: 2, pages: 5, pending: null, leaving: null, kept: [1, 2, 3] },
    { name: "the last page and the one before", page: 4, pages: 5, pending: null, leaving: null, kept: [3, 4] },
    { name: "a single page alone", page: 0, pages: 1, pending: null, leaving: null, kept: [0] },
    { name: "a page a drag adds after the last", page: 4, pages: 5, pending: 5, leaving: null, kept: [3, 4, 5] },
    { name: "a turn keeps the old page's neighbours until its slide is over", page: 3, pages: 5, pending: null, leaving: 2, kept: [1, 2, 3, 4] },
    { name: "a jump keeps the old page and its neighbours too", page: 0, pages: 5, pending: null, leaving: 3, kept: [0, 1, 2, 3, 4] },
  ])("$name", ({ page, pages, pending, leaving, kept }) => {
    expect(keptPagesAround(page, pages, pending, leaving)).toEqual(kept);
  });
});
