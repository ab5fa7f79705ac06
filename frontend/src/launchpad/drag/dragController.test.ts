// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FolderLauncherItem } from "../../layout/types";
import { computeEvasionWait, resolveDragIds } from "./dragKit";
import { folder, icon, itemsOf, sketch } from "./gridSketch";
import { PAGED_DRAG_CONFIG } from "./dragConfig";
import { CONTAINER, DOCK, PANEL, TestGrid } from "./testGrid";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

// Pages are 4 × 2 in these tests.
const make = (page: string, folders: FolderLauncherItem[] = [], dock: string[] = []) =>
  new TestGrid([...itemsOf(page, folders), ...dock.map(icon)], sketch(page), dock);

describe("press", () => {
  it("a press that moves 8 px first never drags, and its click is swallowed", () => {
    const g = make("a b . . / . . . .");
    const [x, y] = g.cell(0);
    g.down("a", [x, y]).move([x + 8, y]).advance(299);
    expect(g.controller.shouldSuppressClick()).toBe(true);
    g.advance(100);
    expect(g.controller.state).toBeNull();
    expect(g.controller.shouldSuppressClick()).toBe(false);
  });

  it("a press held 300 ms within 7 px starts the drag", () => {
    const g = make("a b . . / . . . .");
    const [x, y] = g.cell(0);
    g.down("a", [x, y]).move([x + 5, y + 4]).advance(299);
    expect(g.controller.state).toBeNull();
    g.advance(1);
    expect(g.controller.state?.draggingId).toBe("a");
    expect(g.working()).toBe(". b . . / . . . .");
  });

  it("a pointerup before the press time is a click", () => {
    const g = make("a . . . / . . . .");
    g.down("a", g.cell(0));
    g.controller.pointerUp(1, ...g.cell(0));
    g.advance(400);
    expect(g.controller.state).toBeNull();
    expect(g.controller.shouldSuppressClick()).toBe(false);
  });
});

describe("moving in the grid", () => {
  it("drops an icon on an empty cell", () => {
    const g = make("a b . . / . . . .");
    g.grab("a", g.cell(0)).move(g.cell(6)).up();
    expect(g.grid()).toBe(". b . . / . . a .");
    expect(g.controller.shouldSuppressClick()).toBe(true);
  });

  // Hovering over the right part of c, less than 45 % of the dragged square:
  //   before            after 250 ms
  //   . b c d           b c . d
  //   e f g h           e f g h
  it("a neighbour covered on its right steps left after the dwell", () => {
    const g = make("a b c d / e f g h");
    const [cx, cy] = g.cell(2);
    g.grab("a", g.cell(0)).move([cx + 34, cy]);
    expect(g.controller.state?.hoverTargetId).toBe("c");
    expect(g.controller.state!.hoverIou).toBeLessThan(0.45);
    g.advance(249);
    expect(g.working()).toBe(". b c d / e f g h");
    g.advance(1);
    expect(g.working()).toBe("b c . d / e f g h");
    g.up();
    expect(g.grid()).toBe("b c a d / e f g h");
  });

  // Over a full page the nearest cell the icon fits is the hole, wherever the pointer is; the
  // cells it fits are kept between moves, and an evasion that moves the hole moves them.
  it("over a full page the preview is the hole, and follows it when an evasion moves it", () => {
    const g = make("a b c d / e f g h");
    const [cx, cy] = g.cell(2);
    // Below the grid, over no tile: the preview is the nearest cell the icon fits.
    const below: [number, number] = [cx, 450];
    g.grab("a", g.cell(0)).move(below);
    expect(g.controller.state?.previewSlotIndex).toBe(0);
    g.move([cx + 34, cy]).advance(250).move([cx + 35, cy]);
    expect(g.working()).toBe("b c . d / e f g h");
    g.move(below);
    expect(g.controller.state?.previewSlotIndex).toBe(2);
  });

  // Views render on every published snapshot, so moving over a neighbour from one side to the
  // other must publish nothing until something drawn changes (here the folder preview).
  it("a new hovered zone alone publishes nothing; a folder preview does", () => {
    const g = make("a b c . / . . . .");
    const [cx, cy] = g.cell(2);
    g.grab("a", g.cell(0)).move([cx + 34, cy]);
    let published = 0;
    g.controller.subscribe(() => (published += 1));
    const before = g.controller.getSnapshot();
    g.move([cx - 34, cy]);
    expect(g.controller.state?.hoverZone).not.toBe(before.drag?.hoverZone);
    expect(published).toBe(0);
    g.move([cx + 10, cy]);
    expect(published).toBe(1);
    expect(g.controller.getSnapshot().drag?.folderPreviewTargetId).toBe("c");
  });

  it("with 45 % or more over the neighbour a folder preview shows and nothing moves; the drop makes a folder", () => {
    const g = make("a b c . / . . . .");
    const [cx, cy] = g.cell(2);
    g.grab("a", g.cell(0)).move([cx + 10, cy]);
    expect(g.controller.state?.folderPreviewTargetId).toBe("c");
    g.advance(600);
    expect(g.working()).toBe(". b c . / . . . .");
    g.up();
    // The folder is made behind the icon's flight into the target.
    expect(g.controller.getSnapshot().folderDropFlight?.targetId).toBe("c");
    expect(g.keys()).toContain("a");
    g.advance(329);
    expect(g.keys()).toContain("a");
    g.advance(1);
    const made = g.layout.items.find((i): i is FolderLauncherItem => i.kind === "folder")!;
    expect(made).toMatchObject({ name: "New Folder", size: "1x1" });
    expect(made.children.map((c) => c.key)).toEqual(["c", "a"]);
    expect(g.layout.outerSlots).toEqual([null, "b", `folder:${made.id}`, null, null, null, null, null]);
  });
});

describe("kept rectangles", () => {
  // The container, grid and dock boxes are read once and kept; each read after a change costs
  // the frame a style and layout pass, so only a change that can move them drops them. (The
  // scroll view keeps its grid's rectangle itself, following the column's offset.)
  const page = "a b c d / e f g h";
  const compactConfig = { ...PAGED_DRAG_CONFIG, gridDropMode: "compact-page" as const };
  it.each([
    { mode: "paged", config: PAGED_DRAG_CONFIG },
    { mode: "compact", config: compactConfig },
  ])("$mode: changes within the grid keep them; entering the dock drops them", ({ config }) => {
    const g = new TestGrid(itemsOf(page, []), sketch(page), [], config, { getActiveScrollGroupItemIds: () => page.split(/[ /]+/) });
    const [cx, cy] = g.cell(2);
    g.grab("a", g.cell(0)).move(g.cell(0, 2));
    const atStart = g.geometryInvalidations;
    const shown = g.controller.getSnapshot();
    // Over c, then resting there until it makes room: each step publishes a grid change.
    g.move([cx + 34, cy]).advance(300).move([cx + 35, cy]);
    expect(g.controller.getSnapshot()).not.toBe(shown);
    expect(g.geometryInvalidations).toBe(atStart);
    const beforeDock = g.geometryInvalidations;
    g.move(g.dockCell(0)).move(g.dockCell(0));
    expect(g.controller.state?.context).toBe("dock");
    expect(g.geometryInvalidations).toBeGreaterThan(beforeDock);
  });

  it("compact: an auto-scroll frame keeps them and processes the pointer; leaving the sidebar drops them", () => {
    let shownIds = page.split(/[ /]+/);
    const g = new TestGrid(itemsOf(page, []), sketch(page), [], compactConfig, { getActiveScrollGroupItemIds: () => shownIds });
    const [cx, cy] = g.cell(2);
    g.grab("a", g.cell(0)).move(g.cell(0, 2)).move([cx + 34, cy]);
    expect(g.controller.state?.hoverTargetId).not.toBeNull();
    const before = g.geometryInvalidations;
    // The sidebar took the drag to another group: the hover is cleared and the boxes are dropped.
    shownIds = ["h", "g", "f", "e", "d", "c", "b", "a"];
    g.controller.retargetOuterDragToScrollGroup(shownIds);
    expect(g.controller.state?.hoverTargetId).toBeNull();
    const afterRetarget = g.geometryInvalidations;
    expect(afterRetarget).toBeGreaterThan(before);
    // The column scrolled under the resting pointer: the tile there is hovered, no box is read again.
    g.controller.syncAfterColumnScroll();
    expect(g.controller.state?.hoverTargetId).not.toBeNull();
    expect(g.geometryInvalidations).toBe(afterRetarget);
    g.controller.syncOuterDragPreview();
    expect(g.geometryInvalidations).toBeGreaterThan(afterRetarget);
  });
});

describe("the nearest free cell on a later page", () => {
  // The drag runs on page 2 (index 1); the cell under the pointer is taken or too small, so
  // the nearest free anchor of that page is previewed, as an index into the whole order.
  const F = folder("F", "2x2");
  it.each([
    // pointer: cell of the shown page and offset; expected preview index
    ["a 2x2 folder over free cells", "x . . . / . . . . | F # . . / # # . .", "folder:F", [2, 10, 0], 10],
    ["an icon below a taken cell's picture", "x . . . / . . . . | a b c . / . . . .", "c", [0, 0, 50], 12],
  ] as const)("%s", (_name, slots, lead, [cell, dx, dy], preview) => {
    const g = new TestGrid(itemsOf(slots, [F]), sketch(slots));
    g.page = 1;
    g.grab(lead, g.cell(sketch(slots).indexOf(lead) - 8)).move(g.cell(cell, dx, dy));
    expect(g.controller.state?.hoverTargetId).toBeNull();
    expect(g.controller.state?.previewSlotIndex).toBe(preview);
  });
});

describe("edge page switch", () => {
  const rightBand = (g: TestGrid): [number, number] => [CONTAINER.left + CONTAINER.width - 10, g.cell(0)[1]];

  it("600 ms in the right band of a last page with items appends an empty page and turns to it", () => {
    const g = make("a b c d / e f g h");
    g.grab("a", g.cell(0)).move(rightBand(g));
    expect(g.controller.getSnapshot().edgeDirection).toBe("right");
    g.advance(599);
    expect(g.page).toBe(0);
    g.advance(1);
    expect(g.page).toBe(1);
    expect(g.controller.state!.workingOrder).toHaveLength(16);
    g.move(g.cell(0)).up();
    expect(g.grid()).toBe(". b c d / e f g h | a . . . / . . . .");
  });

  it("an empty last page appends nothing", () => {
    const g = make("a . . . / . . . .");
    g.grab("a", g.cell(0)).move(rightBand(g)).advance(1000);
    expect(g.page).toBe(0);
    expect(g.controller.state!.workingOrder).toHaveLength(8);
  });

  it("leaving the band stops the switch", () => {
    const g = make("a b c d / e f g h | i . . . / . . . .");
    g.grab("a", g.cell(0)).move(rightBand(g)).advance(300).move(g.cell(5)).advance(600);
    expect(g.page).toBe(0);
    expect(g.controller.getSnapshot().edgeDirection).toBeNull();
  });
});

describe("cancel", () => {
  it.each([
    ["Escape", (g: TestGrid) => g.controller.cancel()],
    ["pointercancel", (g: TestGrid) => g.controller.pointerCancel(1)],
  ])("%s after an evasion restores the layout", (_name, end) => {
    const g = make("a b c d / e f g h");
    const [cx, cy] = g.cell(2);
    g.grab("a", g.cell(0)).move([cx + 34, cy]).advance(250);
    expect(g.working()).toBe("b c . d / e f g h");
    end(g);
    expect(g.controller.state).toBeNull();
    expect(g.grid()).toBe("a b c d / e f g h");
  });

  it("an auto-open moves the pointer capture to the container; Escape then takes the icon back out of the folder", () => {
    const F = folder("F", "1x1", ["x", "y"]) as FolderLauncherItem;
    const captures: number[] = [];
    const g = new TestGrid(itemsOf("a F . . / . . . .", [F]), sketch("a F . . / . . . ."), [], PAGED_DRAG_CONFIG, {
      movePointerCaptureToContainer: (pointerId) => captures.push(pointerId),
    });
    const [fx, fy] = g.cell(1);
    g.grab("a", g.cell(0)).move([fx, fy]).advance(499);
    expect(captures).toEqual([]);
    g.advance(1);
    expect(g.openFolderId).toBe("F");
    expect(g.controller.state?.context).toBe("folder");
    expect(captures).toEqual([g.controller.state!.pointerId]);
    expect((g.folder("F") as FolderLauncherItem).children.map((c) => c.key)).toEqual(["x", "y", "a"]);
    g.controller.cancel();
    expect((g.folder("F") as FolderLauncherItem).children.map((c) => c.key)).toEqual(["x", "y"]);
    expect(g.grid()).toBe("a F . . / . . . .");
  });

  it.each([
    ["a new reset token", null],
    ["an icon list without the dragged icon", new Set(["b"])],
  ])("%s cancels the drag before the view hydrates", (_name, known) => {
    const g = make("a b . . / . . . .");
    g.grab("a", g.cell(0)).move(g.cell(6));
    g.controller.onLayoutSourceChanged(known);
    expect(g.controller.state).toBeNull();
    g.up(g.cell(6));
    expect(g.grid()).toBe("a b . . / . . . .");
  });

  it("an icon list that still holds the dragged icons keeps the drag", () => {
    const g = make("a b . . / . . . .");
    g.grab("a", g.cell(0)).move(g.cell(6));
    g.controller.onLayoutSourceChanged(new Set(["a", "b"]));
    expect(g.controller.state?.draggingId).toBe("a");
  });
});

describe("folders", () => {
  const F = () => folder("F", "1x1", ["x", "y"]) as FolderLauncherItem;
  const outsidePanel = (): [number, number] => [PANEL.left + PANEL.width + 40, PANEL.top + 20];

  it("dragging one of two icons out leaves the other in the folder's slot", () => {
    const g = make("a F . . / . . . .", [F()]);
    g.openFolderId = "F";
    g.grab("x", g.folderCell(0), "folder", "F").move(outsidePanel()).advance(200);
    expect(g.controller.state?.context).toBe("outer");
    expect(g.openFolderId).toBeNull();
    g.move(g.cell(6)).up();
    expect(g.grid()).toBe("a y . . / . . x .");
    expect(g.folder("F")).toBeUndefined();
  });

  it("a drop without any preview after leaving a folder changes nothing", () => {
    const g = make("a F c d / e f g h", [F()]);
    g.openFolderId = "F";
    // The page is full, so no cell can take the icon; the pointer is over nothing.
    g.grab("x", g.folderCell(0), "folder", "F").move([40, 300]).advance(200);
    expect(g.controller.state?.context).toBe("outer");
    expect(g.controller.state?.previewSlotIndex).toBeNull();
    g.up();
    expect(g.grid()).toBe("a F c d / e f g h");
    expect((g.folder("F") as FolderLauncherItem).children.map((c) => c.key)).toEqual(["x", "y"]);
  });

  it("reorders inside the panel", () => {
    const g = new TestGrid([folder("F", "1x1", ["x", "y", "z"])], sketch("F . . . / . . . ."));
    g.openFolderId = "F";
    g.grab("x", g.folderCell(0), "folder", "F").move(g.folderCell(2, 30)).up();
    expect((g.folder("F") as FolderLauncherItem).children.map((c) => c.key)).toEqual(["y", "z", "x"]);
  });

  it("dropping icons on a folder puts them in, in dragged order", () => {
    const g = make("a b F . / . . . .", [F()]);
    g.selectionMode = true;
    g.selection = ["a", "b"];
    g.grab("b", g.cell(1)).move(g.cell(2, 4)).up();
    expect((g.folder("F") as FolderLauncherItem).children.map((c) => c.key)).toEqual(["x", "y", "b", "a"]);
    expect(g.grid()).toBe(". . F . / . . . .");
    expect(g.selection).toEqual([]);
  });
});

describe("multi-drags and the dock", () => {
  it("three selected icons fill consecutive cells from the drop cell", () => {
    const g = make("a b c . / d . . . ");
    g.selectionMode = true;
    g.selection = ["c", "a", "d"];
    g.grab("a", g.cell(0)).move(g.cell(5)).up();
    expect(g.grid()).toBe(". b . . / . a c d");
  });

  it("the empty dock takes an icon", () => {
    const g = make("a b . . / . . . .");
    g.grab("a", g.cell(0)).move(g.dockCell(0));
    expect(g.controller.state?.context).toBe("dock");
    g.up();
    expect(g.layout.dockKeys).toEqual(["a"]);
    expect(g.grid()).toBe(". b . . / . . . .");
  });

  it("dock icons change places", () => {
    const g = make("a . . . / . . . .", [], ["p", "q"]);
    const [qx, qy] = g.dockCell(1);
    g.grab("p", g.dockCell(0), "dock").move([qx + 30, qy]).up();
    expect(g.layout.dockKeys).toEqual(["q", "p"]);
  });

  it("an icon dropped well over a dock icon makes a folder there at once", () => {
    const g = make("a . . . / . . . .", [], ["p", "q"]);
    const [qx, qy] = g.dockCell(1);
    g.grab("a", g.cell(0)).move([qx + 10, qy]);
    expect(g.controller.state?.folderPreviewTargetId).toBe("q");
    g.up();
    const made = g.layout.items.find((i): i is FolderLauncherItem => i.kind === "folder")!;
    expect(made.children.map((c) => c.key)).toEqual(["q", "a"]);
    expect(g.layout.dockKeys).toEqual(["p", `folder:${made.id}`]);
    expect(g.grid()).toBe(". . . . / . . . .");
  });

  // The grid makes its folder behind the icon's flight, the dock at once; either way the new
  // folder shows its receiving state for one short transition before it settles.
  it.each([
    { place: "the grid", dock: [] as string[], target: (g: TestGrid) => g.cell(1), made: 330 },
    { place: "the dock", dock: ["p", "q"], target: (g: TestGrid) => g.dockCell(1), made: 0 },
  ])("a folder made by a drop in $place is marked just created for 34 ms", ({ dock, target, made }) => {
    const g = make(dock.length > 0 ? "a . . . / . . . ." : "a b . . / . . . .", [], dock);
    const [tx, ty] = target(g);
    g.grab("a", g.cell(0)).move([tx + 10, ty]);
    expect(g.controller.state?.folderPreviewTargetId).not.toBeNull();
    g.up();
    g.advance(made);
    const folderId = g.layout.items.find((i): i is FolderLauncherItem => i.kind === "folder")?.id;
    expect(folderId).toBeDefined();
    expect(g.controller.getSnapshot().folderCreateTransitionTargetId).toBe(`folder:${folderId}`);
    g.advance(33);
    expect(g.controller.getSnapshot().folderCreateTransitionTargetId).toBe(`folder:${folderId}`);
    g.advance(1);
    expect(g.controller.getSnapshot().folderCreateTransitionTargetId).toBeNull();
  });

  it("a point within 16 px around the dock counts as the dock", () => {
    const g = make("a b . . / . . . .");
    g.grab("a", g.cell(0)).move([DOCK.left + 40, DOCK.top - 15]);
    expect(g.controller.state?.context).toBe("dock");
    g.move([DOCK.left + 40, DOCK.top - 17]);
    expect(g.controller.state?.context).toBe("outer");
  });
});

describe("kit rules", () => {
  it.each([
    // now, dwell start, last evasion → wait
    [1000, 1000, null, 250],
    [1000, 900, null, 150],
    [1000, 500, null, 0],
    [1000, 500, 950, 150],
    [1000, 990, 950, 240],
  ])("at %i with dwell from %i and last evasion %s the wait is %i ms", (now, start, last, wait) => {
    expect(computeEvasionWait(now, start, last, 250, 200)).toBe(wait);
  });

  it.each([
    ["outer", ["lead", "g2", "d1", "f1", "f2"]],
    ["dock", ["lead", "d1", "f1", "f2", "g2"]],
    ["folder", ["lead", "f1", "f2", "d1", "g2"]],
  ] as const)("dragged ids from %s follow that context's order", (context, expected) => {
    expect(
      resolveDragIds({
        context,
        leadId: "lead",
        leadIsFolder: false,
        selectionMode: true,
        selected: new Set(["g2", "d1", "f1", "f2", "folder:Z"]),
        gridOrder: ["g1", "g2", "folder:Z", null],
        dockOrder: ["d1"],
        folders: [{ id: "Z", children: ["f1", "f2"] }],
        sourceFolderId: null,
        openFolderId: null,
      }),
    ).toEqual(expected);
  });
});
