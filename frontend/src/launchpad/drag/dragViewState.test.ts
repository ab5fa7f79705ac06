import { describe, expect, it } from "vitest";
import { INITIAL_SNAPSHOT, type DragSnapshot, type DragState } from "./dragController";
import { elementGeometry, onlyOuterDropTargetMoved, onlyPreviewIndexMoved } from "./dragViewState";
import { icon, sketch } from "./gridSketch";

function measured(left: number) {
  const el = document.createElement("div");
  let reads = 0;
  el.getBoundingClientRect = () => {
    reads += 1;
    return { left, top: 0, width: 10, height: 10, right: left + 10, bottom: 10, x: left, y: 0, toJSON: () => ({}) } as DOMRect;
  };
  return { el, reads: () => reads };
}

describe("elementGeometry", () => {
  it("keeps the container, grid and dock boxes until invalidated, and measures a new element afresh", () => {
    const container = measured(0);
    const grid = measured(1);
    const dock = measured(2);
    const panel = measured(3);
    const refs = { container: { current: container.el }, grid: { current: grid.el }, dock: { current: dock.el as Element | null }, folderPanel: { current: panel.el }, folderGrid: { current: null } };
    const g = elementGeometry(refs);
    for (let i = 0; i < 3; i += 1) {
      expect(g.containerRect()?.left).toBe(0);
      expect(g.gridRect()?.left).toBe(1);
      expect(g.dockRect()?.left).toBe(2);
      g.folderPanelRect();
    }
    expect([container.reads(), grid.reads(), dock.reads()]).toEqual([1, 1, 1]);
    // The folder panel animates open, so it is read every time.
    expect(panel.reads()).toBe(3);

    g.invalidate?.();
    g.gridRect();
    expect(grid.reads()).toBe(2);

    const remounted = measured(7);
    refs.dock.current = remounted.el;
    expect(g.dockRect()?.left).toBe(7);
    refs.dock.current = null;
    expect(g.dockRect()).toBeNull();
  });
});

describe("a publish that moves only the preview index", () => {
  const state = (patch: Partial<DragState> = {}) =>
    ({
      draggingId: "a",
      draggingItem: icon("a"),
      draggingIds: ["a"],
      previewSlotIndex: 1,
      sourceSlotIndex: null,
      sourceFolderId: null,
      pointerX: 0,
      pointerY: 0,
      workingOrder: sketch("_ b c d / e f g h"),
      folderPreviewTargetId: null,
      context: "outer",
      pointerId: 1,
      dragStartedAt: 0,
      dockPreviewIndex: null,
      initialCenters: {},
      scrollGroupOrder: null,
      hoverTargetId: null,
      ...patch,
    }) as DragState;
  const shownDrag = state();
  const shown: DragSnapshot = { ...INITIAL_SNAPSHOT, drag: shownDrag };
  it.each([
    ["the same snapshot", shown, true],
    ["another preview cell", { ...shown, drag: { ...shownDrag, previewSlotIndex: 5 } }, true],
    // The grid does not draw the hover or the pointer.
    ["another cell and hover, the pointer moved", { ...shown, drag: { ...shownDrag, previewSlotIndex: 5, hoverTargetId: "c", pointerX: 90 } }, true],
    ["a new working order", { ...shown, drag: { ...shownDrag, previewSlotIndex: 5, workingOrder: sketch("b _ c d / e f g h") } }, false],
    ["a folder preview", { ...shown, drag: { ...shownDrag, folderPreviewTargetId: "b" } }, false],
    ["the edge band", { ...shown, drag: { ...shownDrag, previewSlotIndex: 5 }, edgeDirection: "right" as const }, false],
    ["a drag in the dock", { ...shown, drag: { ...shownDrag, context: "dock" as const } }, false],
    ["the end of the drag", { ...shown, drag: null }, false],
  ])("%s", (_name, next, same) => {
    expect(onlyPreviewIndexMoved(shown, next)).toBe(same);
  });

  // The paged grid's tiles follow the drop target themselves: a target coming or going is as
  // little a change to the grid as another preview cell.
  it.each([
    ["another preview cell", { ...shown, drag: { ...shownDrag, previewSlotIndex: 5 } }, true],
    ["a folder preview", { ...shown, drag: { ...shownDrag, folderPreviewTargetId: "b" } }, true],
    ["a folder preview in another cell", { ...shown, drag: { ...shownDrag, previewSlotIndex: 2, folderPreviewTargetId: "c", hoverTargetId: "c" } }, true],
    ["a folder preview with a new working order", { ...shown, drag: { ...shownDrag, folderPreviewTargetId: "b", workingOrder: sketch("b _ c d / e f g h") } }, false],
    ["a folder preview with the edge band", { ...shown, drag: { ...shownDrag, folderPreviewTargetId: "b" }, edgeDirection: "left" as const }, false],
    ["a folder preview in the dock", { ...shown, drag: { ...shownDrag, context: "dock" as const, folderPreviewTargetId: "b" } }, false],
    ["a creation flight's frozen target", { ...shown, folderPreviewFreezeTargetId: "b" }, false],
    ["the end of the drag", { ...shown, drag: null }, false],
  ])("drop target: %s", (_name, next, same) => {
    expect(onlyOuterDropTargetMoved(shown, next)).toBe(same);
  });
});
