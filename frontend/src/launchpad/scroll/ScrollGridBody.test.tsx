import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";
import type { LauncherItem } from "../../layout/types";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

// Every tile calls useSortable once per render: the calls by id tell which tiles rendered, and
// the index each was given is its place in the sortable context's list (the keyboard's order).
const rendered: string[] = [];
const sortableIndex = new Map<string, number>();
vi.mock("@dnd-kit/sortable", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@dnd-kit/sortable")>();
  return {
    ...actual,
    useSortable: (args: Parameters<typeof actual.useSortable>[0]) => {
      rendered.push(String(args.id));
      const out = actual.useSortable(args);
      sortableIndex.set(String(args.id), out.index);
      return out;
    },
  };
});

const { ScrollGridBody, isolatedTile } = await import("./ScrollGridBody");
const { packScrollGroupEntries } = await import("./scrollGroupLayout");
const { I18nProvider } = await import("../../i18n");

type BodyProps = Parameters<typeof ScrollGridBody>[0];
const item = (key: string): LauncherItem => ({ kind: "icon", key, icon: { id: key, name: key, path: `C:\\${key}.lnk` } });
const itemMap = new Map(["a", "b", "c", "d", "e", "f"].map((k) => [k, item(k)]));
const cell = { width: 80, height: 100, imageSize: 48, gap: 8, titleLines: "one" as const, reorderAnimationMs: 300, fadeMs: 220, motionProfile: "scroll" as const };
const noop = () => {};
const actions = { press: noop, clickCapture: noop, toggle: noop, openFolder: noop, launch: noop, resizeFolder: noop, dissolveFolder: noop, bindTile: noop };
const events = { keyboardStart: noop, keyboardOver: noop, keyboardEnd: noop, keyboardCancel: noop, addIcon: noop };
const none = new Set<string>();

function props(order: string[], pointerDragging: boolean): BodyProps {
  return {
    gridRef: null,
    page: 0,
    groupId: "g",
    entries: packScrollGroupEntries(order, itemMap, 3),
    columns: 3,
    cell,
    itemMap,
    hiddenTileIds: none,
    previewTargets: none,
    keyboardMove: null,
    pointerDragging,
    selectionMode: false,
    selectedSet: none,
    highlighted: none,
    openFolderId: null,
    sharedFolderId: null,
    addDisabled: false,
    layoutMoving: false,
    actions,
    events,
  };
}

afterEach(() => {
  cleanup();
  rendered.length = 0;
});

describe("ScrollGridBody", () => {
  it("renders only the tiles whose cell changed when a pointer drag reorders, and gives the keyboard the group's order after it", async () => {
    ipc.storeFor("settings.json").data = { language: "zh" };
    const wrap = (p: BodyProps) => (
      <I18nProvider>
        <ScrollGridBody {...p} />
      </I18nProvider>
    );
    const view = render(wrap(props(["a", "b", "c", "d", "e", "f"], false)));
    await waitFor(() => expect(document.querySelectorAll("[data-scroll-sortable-id]")).toHaveLength(6));
    view.rerender(wrap(props(["a", "b", "c", "d", "e", "f"], true)));
    rendered.length = 0;
    // b and c trade places; the others keep their cells.
    view.rerender(wrap(props(["a", "c", "b", "d", "e", "f"], true)));
    expect([...new Set(rendered)].sort()).toEqual(["b", "c"]);
    // A later render with nothing changed (another published drag state) renders no tile.
    rendered.length = 0;
    view.rerender(wrap(props(["a", "c", "b", "d", "e", "f"], true)));
    expect(rendered).toEqual([]);

    view.rerender(wrap(props(["a", "c", "b", "d", "e", "f"], false)));
    const order = [...document.querySelectorAll("[data-scroll-sortable-id]")].map((el) => el.getAttribute("data-scroll-sortable-id"));
    expect(order).toEqual(["a", "c", "b", "d", "e", "f"]);
    expect(["a", "b", "c"].map((id) => sortableIndex.get(id))).toEqual([0, 2, 1]);
  });
});

describe("ScrollGridBody during a pointer drag", () => {
  it("measures and renders no tile as the drag starts and ends, and lets a key start a keyboard move only outside it", async () => {
    ipc.storeFor("settings.json").data = { language: "zh" };
    const keyboardStart = vi.fn();
    const wrap = (pointerDragging: boolean) => (
      <I18nProvider>
        <ScrollGridBody {...props(["a", "b", "c", "d", "e", "f"], pointerDragging)} events={{ ...events, keyboardStart }} />
      </I18nProvider>
    );
    const view = render(wrap(false));
    await waitFor(() => expect(document.querySelectorAll("[data-scroll-sortable-id]")).toHaveLength(6));
    // The drag context measures and renders the tiles again after they mount, a task or a frame
    // later (later still on a loaded machine): count only once 50 ms have passed with no render.
    await waitFor(
      () => {
        const quiet = rendered.length === 0;
        rendered.length = 0;
        expect(quiet).toBe(true);
      },
      { interval: 50 },
    );
    const tile = (id: string) => document.querySelector(`[data-scroll-sortable-id="${id}"]`) as HTMLElement;
    const measured = vi.spyOn(Element.prototype, "getBoundingClientRect");
    try {
      rendered.length = 0;
      view.rerender(wrap(true));
      expect(rendered).toEqual([]);
      fireEvent.keyDown(tile("a"), { code: "Space", key: " " });
      view.rerender(wrap(false));
      // Let any measuring the end of the drag scheduled run before counting.
      await new Promise((resolve) => setTimeout(resolve, 20));
      expect(measured).not.toHaveBeenCalled();
      expect(rendered).toEqual([]);
      expect(keyboardStart).not.toHaveBeenCalled();
    } finally {
      measured.mockRestore();
    }
    fireEvent.keyDown(tile("b"), { code: "Space", key: " " });
    await waitFor(() => expect(keyboardStart).toHaveBeenCalledWith("b"));
  });
});

describe("what assistive technology is told of the tiles", () => {
  it("says a tile cannot be picked up while a pointer drag runs, tiles that appear meanwhile too, and what the sortables say after", async () => {
    ipc.storeFor("settings.json").data = { language: "zh" };
    const wrap = (order: string[], pointerDragging: boolean, selectionMode = false) => (
      <I18nProvider>
        <ScrollGridBody {...props(order, pointerDragging)} selectionMode={selectionMode} />
      </I18nProvider>
    );
    const states = () => [...document.querySelectorAll("[data-scroll-sortable-id]")].map((el) => el.getAttribute("aria-disabled"));
    const view = render(wrap(["a", "b", "c", "d", "e"], false));
    await waitFor(() => expect(states()).toHaveLength(5));
    expect(states()).toEqual(Array(5).fill("false"));
    view.rerender(wrap(["a", "b", "c", "d", "e"], true));
    expect(states()).toEqual(Array(5).fill("true"));
    view.rerender(wrap(["a", "b", "c", "d", "e", "f"], true));
    expect(states()).toEqual(Array(6).fill("true"));
    // A reorder during the drag leaves the marks, and does not look through the tiles for them.
    const looked = vi.spyOn(Element.prototype, "querySelectorAll");
    try {
      view.rerender(wrap(["a", "c", "b", "f", "e", "d"], true));
      expect(looked.mock.calls.filter(([selector]) => String(selector).includes("data-scroll-sortable-id"))).toEqual([]);
    } finally {
      looked.mockRestore();
    }
    expect(states()).toEqual(Array(6).fill("true"));
    view.rerender(wrap(["a", "b", "c", "d", "e", "f"], false));
    expect(states()).toEqual(Array(6).fill("false"));
    // In selection mode the sortables themselves are off, before, during and after a drag.
    view.rerender(wrap(["a", "b", "c", "d", "e", "f"], false, true));
    view.rerender(wrap(["a", "b", "c", "d", "e", "f"], true, true));
    view.rerender(wrap(["a", "b", "c", "d", "e", "f"], false, true));
    expect(states()).toEqual(Array(6).fill("true"));
  });
});

describe("isolatedTile", () => {
  const folder: LauncherItem = { kind: "folder", id: "f", name: "F", size: "1x1", children: [] };
  it.each([
    { name: "an icon", entry: { item: item("a") }, selected: false, isolated: true },
    { name: "a selected icon, raised above its neighbours", entry: { item: item("a") }, selected: true, isolated: false },
    { name: "a folder", entry: { item: folder }, selected: false, isolated: false },
  ])("$name", ({ entry, selected, isolated }) => {
    expect(isolatedTile({ entry, selected })).toBe(isolated);
  });
});
