// The drag controller in the scroll view's compact mode, on synthetic
// rectangles: the shown group is laid out in the grid rectangle of the
// headless harness (4 columns of 76 × 93 cells, 8 px gaps).

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ScrollGroup } from "../../layout/layoutPayload";
import { folder, icon } from "../drag/gridSketch";
import { GRID, TestGrid } from "../drag/testGrid";
import type { DragHost, DragState } from "../drag/dragController";
import { ReorderMotion } from "../drag/reorderAnimations";
import type { FolderLauncherItem, LauncherItem } from "../../layout/types";
import { outerSlotsFromGroups } from "./compactSlots";
import { commitFolderCreateToGroups } from "./scrollDropCommits";
import { applyScrollGroupPreview, reorderScrollGroupItems } from "./scrollGroupLayout";
import { SCROLL_DRAG_CONFIG, compactGhostSize, edgeScrollSpeed } from "./scrollDragConfig";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

const W = 76;
const H = 93;
const GAP = 8;
/** The centre of the tile at a packed cell. */
const at = (col: number, row = 0, dx = 0, dy = 0): [number, number] => [GRID.left + col * (W + GAP) + W / 2 + dx, GRID.top + row * (H + GAP) + H / 2 + dy];

class Scene {
  groups: ScrollGroup[];
  readonly grid: TestGrid;
  finished: DragState[] = [];

  constructor(items: LauncherItem[], groups: ScrollGroup[], extras: Partial<DragHost> = {}) {
    this.groups = groups;
    const slots = outerSlotsFromGroups(groups, items, 8, 4);
    this.grid = new TestGrid(items, slots, [], SCROLL_DRAG_CONFIG, {
      getOuterMinPageCount: () => this.groups.length,
      getActiveScrollGroupItemIds: () => this.groups[0]!.itemIds,
      onOuterDragFinished: (drag) => {
        this.finished.push(drag);
        const available = this.grid.layout.items.map((i) => (i.kind === "icon" ? i.key : `folder:${i.id}`));
        this.groups = applyScrollGroupPreview(this.groups, this.groups[0]!.id, drag.scrollGroupOrder ?? [], available, drag.draggingIds);
      },
      ...extras,
    });
  }

  get c() {
    return this.grid.controller;
  }

  /** A press on a tile's centre that activates on moving, as grid tiles do. */
  press(key: string, point: [number, number]): this {
    this.c.pointerDown({ context: "outer", sourceFolderId: null, pointerId: 1, itemId: key, startX: point[0], startY: point[1], offsetX: W / 2, offsetY: H / 2, button: 0, activateOnMove: true });
    return this;
  }

  move(point: [number, number]): this {
    this.grid.move(point);
    return this;
  }

  advance(ms: number): this {
    this.grid.advance(ms);
    return this;
  }

  order(): string[] | null | undefined {
    return this.c.state?.scrollGroupOrder;
  }
}

const group = (id: string, itemIds: string[]): ScrollGroup => ({ id, name: id, icon: "grid", itemIds });
const fourIcons = () => new Scene(["a", "b", "c", "d"].map(icon), [group("g1", ["a", "b", "c", "d"])]);

describe("scroll drag presses", () => {
  it("moving 8 px at once starts the drag in the grid; a folder-panel press that moves first aborts", () => {
    const s = fourIcons();
    const [x, y] = at(0);
    s.press("a", [x, y]).move([x + 8, y]);
    expect(s.c.state?.draggingId).toBe("a");
    expect(s.order()).toEqual(["a", "b", "c", "d"]);
    s.grid.up();
    const panel = fourIcons();
    panel.c.pointerDown({ context: "folder", sourceFolderId: "F", pointerId: 1, itemId: "a", startX: x, startY: y, offsetX: 0, offsetY: 0, button: 0 });
    panel.move([x + 8, y]);
    expect(panel.c.state).toBeNull();
  });
});

describe("scroll drag reorders", () => {
  it("the right quarter of a neighbour for 100 ms places the item after it; no second reorder within 200 ms", () => {
    const s = fourIcons();
    const [x, y] = at(0);
    s.press("a", [x, y]).move([x + 8, y]);
    // b stands at column 1; its right quarter begins 19 px right of its centre.
    s.move(at(1, 0, 24)).advance(99);
    expect(s.order()).toEqual(["a", "b", "c", "d"]);
    s.advance(1);
    expect(s.order()).toEqual(["b", "a", "c", "d"]);
    // c is now at column 2: its right quarter right away waits out the cooldown.
    s.move(at(2, 0, 24)).advance(150);
    expect(s.order()).toEqual(["b", "a", "c", "d"]);
    s.advance(50);
    expect(s.order()).toEqual(["b", "c", "a", "d"]);
    s.grid.up();
    expect(s.groups[0]!.itemIds).toEqual(["b", "c", "a", "d"]);
  });

  it("after a reorder the hit test finds the tiles in their new cells", () => {
    const s = fourIcons();
    const [x, y] = at(0);
    s.press("a", [x, y]).move([x + 8, y]).move(at(1, 0, 24)).advance(100);
    expect(s.order()).toEqual(["b", "a", "c", "d"]);
    // b now stands at column 0, where a stood: its left quarter puts a back before it.
    s.move(at(0, 0, -24)).advance(300);
    expect(s.order()).toEqual(["a", "b", "c", "d"]);
  });

  it("350 ms on an icon's centre box shows the folder preview; a 2×2 folder never does", () => {
    const s = fourIcons();
    const [x, y] = at(0);
    s.press("a", [x, y]).move([x + 8, y]).move(at(1)).advance(349);
    expect(s.c.state?.folderPreviewTargetId).toBeNull();
    s.advance(1);
    expect(s.c.state?.folderPreviewTargetId).toBe("b");

    const big = new Scene([folder("F", "2x2"), icon("b"), icon("c")], [group("g1", ["folder:F", "b", "c"])]);
    // F covers columns 0-1 of rows 0-1; b stands at column 2. Drag F by its top-left cell.
    big.press("folder:F", at(0)).move(at(0, 0, 8));
    expect(big.c.state?.draggingId).toBe("folder:F");
    big.move(at(2)).advance(1000);
    expect(big.c.state?.folderPreviewTargetId).toBeNull();
  });
});

describe("folders made and opened during a scroll drag", () => {
  /** A tile element at a packed cell, as far as the reorder motion reads it. */
  const tileAt = (col: number) => {
    const [x, y] = at(col);
    const el = { getBoundingClientRect: () => ({ left: x - W / 2, top: y - H / 2, width: W, height: H }) as DOMRect, animate: vi.fn(() => ({ cancel: vi.fn() })) };
    return el as unknown as HTMLElement & { animate: ReturnType<typeof vi.fn> };
  };

  it("a drop on an icon's centre makes a folder in the target's place in the group, which slides out of the target's captured place", () => {
    const motion = new ReorderMotion(() => false);
    const made: Array<{ folderKey: string; targetId: string }> = [];
    const s: Scene = new Scene(["a", "b", "c", "d"].map(icon), [group("g1", ["a", "b", "c", "d"]), group("g2", [])], {
      onFolderCreateCommitted: (drag, folderKey, targetId) => {
        made.push({ folderKey, targetId });
        // The view captures the tiles still drawn in the group's order (the commit has not rendered yet).
        const capture = () => motion.capture(new Map(s.groups[0]!.itemIds.map((id, col) => [id, tileAt(col)])));
        s.groups = commitFolderCreateToGroups(s.groups, drag, folderKey, targetId, motion, (_groups, shouldCapture) => {
          if (shouldCapture) capture();
        });
      },
    });
    // a onto c's centre for the folder-preview dwell, then the drop; the folder is made behind the flight.
    s.press("a", at(0)).move(at(0, 0, 8)).move(at(2)).advance(350);
    expect(s.c.state?.folderPreviewTargetId).toBe("c");
    s.grid.up();
    expect(made).toEqual([]);
    s.advance(1000);
    expect(made).toHaveLength(1);
    const { folderKey, targetId } = made[0]!;
    expect(targetId).toBe("c");
    expect((s.grid.folder(folderKey.slice("folder:".length)) as FolderLauncherItem).children.map((c) => c.key)).toEqual(["c", "a"]);
    expect(s.groups.map((g) => g.itemIds)).toEqual([["b", folderKey, "d"], []]);
    // The folder is drawn at column 1 (a left the group) and slides from column 2, where c stood.
    const folderTile = tileAt(1);
    const untouched = tileAt(2);
    motion.playSlides(new Map([[folderKey, folderTile], ["d", untouched]]), new Set(), 300);
    expect(folderTile.animate).toHaveBeenCalledTimes(1);
    expect(folderTile.animate.mock.calls[0]![0]).toEqual([{ transform: `translate(${W + GAP}px, 0px)` }, { transform: "translate(0, 0)" }]);
  });

  it("a folder that opens under the drag takes the icon, the groups drop it and the pointer capture moves to the content column", () => {
    const captures: number[] = [];
    const F = folder("F", "1x1", ["x", "y"]);
    const s = new Scene([icon("a"), F, icon("b")], [group("g1", ["a", "folder:F", "b"])], {
      movePointerCaptureToContainer: (pointerId) => captures.push(pointerId),
    });
    s.press("a", at(0)).move(at(0, 0, 8)).move(at(1)).advance(350);
    expect(s.c.state?.folderPreviewTargetId).toBe("folder:F");
    s.advance(499);
    expect(captures).toEqual([]);
    expect(s.grid.openFolderId).toBeNull();
    s.advance(1);
    expect(captures).toEqual([1]);
    expect(s.grid.openFolderId).toBe("F");
    expect(s.c.state?.context).toBe("folder");
    expect(s.c.state?.scrollGroupOrder).toBeNull();
    expect(s.finished).toHaveLength(1);
    expect(s.groups[0]!.itemIds).toEqual(["folder:F", "b"]);
    expect((s.grid.folder("F") as FolderLauncherItem).children.map((c) => c.key)).toEqual(["x", "y", "a"]);
  });
});

describe("outer slots follow the groups", () => {
  it("after a keyboard move the next drag starts from the order shown", () => {
    const items = ["a", "b", "c"].map(icon);
    const moved = reorderScrollGroupItems([group("g1", ["a", "b", "c"])], "g1", ["c", "a", "b"]);
    // Shown: c a b. Drag a onto b's right quarter.
    const s = new Scene(items, moved);
    s.press("a", at(1)).move(at(1, 0, 8)).move(at(2, 0, 24)).advance(100);
    expect(s.order()).toEqual(["c", "b", "a"]);
    // Without the rewrite the slots still read a b c, and the same gesture reshuffles c.
    const stale = new Scene(items, moved);
    stale.grid.layout = { ...stale.grid.layout, outerSlots: ["a", "b", "c", null, null, null, null, null] };
    stale.press("a", at(1)).move(at(1, 0, 8)).move(at(2, 0, 24)).advance(100);
    expect(stale.order()).toEqual(["b", "a", "c"]);
  });
});

describe("scroll drag helpers", () => {
  it.each([
    [0, 0, 500, -12],
    [-40, 0, 500, -12],
    [36, 0, 500, -6],
    [71, 0, 500, -1],
    [250, 0, 500, 0],
    [464, 0, 500, 6],
    [520, 0, 500, 12],
  ])("edge speed at y=%d in [%d, %d] is %d", (y, top, bottom, speed) => {
    expect(edgeScrollSpeed(y, top, bottom)).toBe(speed);
  });

  it("the compact ghost is 47 px over a compact sidebar, else 37 px", () => {
    expect([compactGhostSize(true), compactGhostSize(false)]).toEqual([47, 37]);
  });
});
