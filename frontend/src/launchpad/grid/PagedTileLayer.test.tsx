import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";
import { icon } from "../drag/gridSketch";
import type { PageEntry } from "../../layout/slots";
import type { EntryCell } from "./LauncherEntryBody";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);
const { PagedTileLayer } = await import("./PagedTileLayer");
type DropTargetSource = import("./PagedTileLayer").DropTargetSource;

afterEach(cleanup);

const cell: EntryCell = { width: 76, height: 93, imageSize: 48, gap: 8, titleLines: "two", reorderAnimationMs: 280, fadeMs: 150 };
const none: ReadonlySet<string> = new Set();
const handlers = { onPress: vi.fn(), onClickCapture: vi.fn(), onToggleSelect: vi.fn(), onOpenFolder: vi.fn(), onLaunchIcon: vi.fn(), onResizeFolder: vi.fn(), onDissolveFolder: vi.fn() };
// Keys in cell order on a page of 4 columns.
const entriesOf = (keys: string[]): PageEntry[] =>
  keys.map((key, i) => ({ id: key, item: icon(key), index: i, localIndex: i, col: i % 4, row: Math.floor(i / 4), span: { cols: 1, rows: 1 } }));

function layer(keys: string[], keepOrder: boolean, hidden: ReadonlySet<string> = none, dropTarget?: DropTargetSource, shown = true, entries = entriesOf(keys)) {
  return (
    <div>
      <PagedTileLayer
        entries={entries}
        shown={shown}
        cell={cell}
        keepOrder={keepOrder}
        selectionMode={false}
        selectedSet={none}
        highlighted={none}
        hiddenIds={hidden}
        iconPreviewIds={none}
        folderPreviewIds={none}
        dropTarget={dropTarget}
        openFolderId={null}
        sharedFolderId={null}
        handlers={handlers}
      />
    </div>
  );
}

const drawn = () => [...document.querySelectorAll<HTMLElement>("[data-grid-entry]")].map((el) => `${el.dataset.gridEntry}@${el.style.gridColumn.split(" ")[0]}`);

describe("PagedTileLayer", () => {
  it("keeps the tiles' document order while a drag rearranges their cells, and takes the page's order back after it", () => {
    const { rerender } = render(layer(["a", "b", "c"], false));
    expect(drawn()).toEqual(["a@1", "b@2", "c@3"]);
    const moved = document.querySelector("[data-grid-entry='c']");
    // c evades to the first cell; a new key arrives at the end.
    rerender(layer(["c", "a", "b", "d"], true));
    expect(drawn()).toEqual(["a@2", "b@3", "c@1", "d@4"]);
    expect(document.querySelector("[data-grid-entry='c']")).toBe(moved);
    rerender(layer(["c", "a", "b", "d"], false));
    expect(drawn()).toEqual(["c@1", "a@2", "b@3", "d@4"]);
  });

  it("hides the tiles it is given as hidden", () => {
    render(layer(["a", "b"], true, new Set(["b"])));
    const opacity = (key: string) => document.querySelector<HTMLElement>(`[data-grid-entry='${key}']`)!.style.opacity;
    expect([opacity("a"), opacity("b")]).toEqual(["1", "0"]);
  });

  it("gives the tiles their keys only while the page is shown, without drawing them again when that flips", () => {
    // Each tile reads the drop target when it is drawn.
    const source = { subscribe: () => () => {}, current: vi.fn(() => null) };
    const entries = entriesOf(["a", "b", "c"]);
    const { container, rerender } = render(layer([], true, none, source, false, entries));
    const tiles = [...container.firstElementChild!.children];
    expect(tiles).toHaveLength(3);
    expect(drawn()).toEqual([]);
    source.current.mockClear();
    rerender(layer([], true, none, source, true, entries));
    expect(drawn()).toEqual(["a@1", "b@2", "c@3"]);
    expect(source.current).not.toHaveBeenCalled();
    expect([...container.firstElementChild!.children]).toEqual(tiles);
    rerender(layer([], true, none, source, false, entries));
    expect(drawn()).toEqual([]);
    expect(source.current).not.toHaveBeenCalled();
    // A tile added to a shown page gets its key as it mounts.
    rerender(layer([], true, none, source, true, entriesOf(["a", "b", "c", "d"])));
    expect(drawn()).toEqual(["a@1", "b@2", "c@3", "d@4"]);
  });

  it("shows the drop target's previews on its tile as the drag moves it, without being drawn again", () => {
    const listeners = new Set<() => void>();
    let target: string | null = null;
    const source: DropTargetSource = { subscribe: (l) => (listeners.add(l), () => void listeners.delete(l)), current: () => target };
    const moveTarget = (next: string | null) =>
      act(() => {
        target = next;
        for (const l of listeners) l();
      });
    render(layer(["a", "b", "c"], true, none, source));
    const previewed = () =>
      [...document.querySelectorAll("[data-grid-entry]")].filter((el) => el.querySelector("[data-folder-preview-surface='active']")).map((el) => el.getAttribute("data-grid-entry"));
    expect(previewed()).toEqual([]);
    moveTarget("b");
    expect(previewed()).toEqual(["b"]);
    moveTarget("c");
    expect(previewed()).toEqual(["c"]);
    moveTarget(null);
    expect(previewed()).toEqual([]);
  });
});
