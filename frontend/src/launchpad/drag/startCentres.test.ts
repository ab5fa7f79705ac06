import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DRAG_HOLE_KEY } from "../../layout/slots";
import type { FolderLauncherItem } from "../../layout/types";
import { SCROLL_DRAG_CONFIG } from "../scroll/scrollDragConfig";
import { PAGED_DRAG_CONFIG, type DragConfig } from "./dragConfig";
import type { CellGrid } from "./dragKit";
import { folder, icon, itemsOf, sketch } from "./gridSketch";
import { aroundFolder, besideGrid } from "./startCentres";
import { FOLDER_GRID, GRID, METRICS, TestGrid } from "./testGrid";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

const GAP = 8;
/** The centre of a cell of the shown page (the tile, not its icon image). */
const cellCentre = (local: number) => ({
  x: GRID.left + (local % 4) * (76 + GAP) + 38,
  y: GRID.top + Math.floor(local / 4) * (93 + GAP) + 46.5,
});
const panelCentre = (index: number) => ({
  x: FOLDER_GRID.left + (index % 3) * (76 + GAP) + 38,
  y: FOLDER_GRID.top + Math.floor(index / 3) * (93 + GAP) + 46.5,
});
const childKeys = (g: TestGrid, id: string) => (g.folder(id) as FolderLauncherItem).children.map((c) => c.key);

describe("start centres of a drag", () => {
  it("a drag in the grid knows every tile of the shown page, not only the dragged ones", () => {
    const g = new TestGrid(itemsOf("a b . c / . d . .", []), sketch("a b . c / . d . ."));
    g.grab("a", g.cell(0));
    expect(g.controller.state?.initialCenters).toEqual({ a: cellCentre(0), b: cellCentre(1), c: cellCentre(3), d: cellCentre(5) });
  });

  // Selected: b on the shown page, c two pages on, x inside the closed folder F, d in the dock.
  it("several dragged icons start from their tiles, beside the grid, around their folder and in the dock", () => {
    const F = folder("F", "1x1", ["w", "x"]) as FolderLauncherItem;
    const slots = sketch("a b F . / . . . . / . . . . / . . . . / . . . c / . . . .");
    const g = new TestGrid([...itemsOf("a b F . / . . . . / . . . c", [F]), icon("d")], slots, ["d"]);
    g.selectionMode = true;
    g.selection = ["b", "c", "x", "d"];
    g.grab("a", g.cell(0));
    const drag = g.controller.state!;
    expect(drag.draggingIds).toEqual(["a", "b", "c", "d", "x"]);
    // 48 px images: 12 px beyond the edge and 6 px more per further page; the first on a side sits 6 px up.
    expect(drag.initialCenters.c).toEqual({ x: GRID.left + GRID.width + 18, y: cellCentre(3).y - 6 });
    expect(drag.initialCenters.b).toEqual(cellCentre(1));
    expect(drag.initialCenters.x).toEqual({ x: cellCentre(2).x - 7, y: cellCentre(2).y - 3.5 });
    const [dx, dy] = g.dockCell(0);
    expect(drag.initialCenters.d).toEqual({ x: dx, y: dy });
  });

  it("entering the dock takes the dock's tiles; the lead starts at the pointer", () => {
    const g = new TestGrid([...itemsOf("a b . . / . . . .", []), icon("d"), icon("e")], sketch("a b . . / . . . ."), ["d", "e"]);
    g.grab("a", g.cell(0)).move(g.dockCell(1));
    const drag = g.controller.state!;
    expect(drag.context).toBe("dock");
    const [d0x, d0y] = g.dockCell(0);
    const [d1x, d1y] = g.dockCell(1);
    expect(drag.initialCenters).toEqual({ a: { x: d1x, y: d1y }, d: { x: d0x, y: d0y }, e: { x: d1x, y: d1y } });
  });

  it("a folder opened under the drag gives its panel's tiles", () => {
    const F = folder("F", "1x1", ["x", "y"]) as FolderLauncherItem;
    const g = new TestGrid(itemsOf("a F . . / . . . .", [F]), sketch("a F . . / . . . ."));
    const [fx, fy] = g.cell(1);
    g.grab("a", g.cell(0)).move([fx, fy]).advance(500);
    const drag = g.controller.state!;
    expect(drag.context).toBe("folder");
    expect(drag.initialCenters).toEqual({ x: panelCentre(0), y: panelCentre(1), a: { x: fx, y: fy } });
  });

  it("a folder opened under the drag before its panel is drawn gives the panel's tiles once it is", () => {
    const F = folder("F", "1x1", ["x", "y"]) as FolderLauncherItem;
    const g = new TestGrid(itemsOf("a F . . / . . . .", [F]), sketch("a F . . / . . . ."));
    g.panelDrawn = false;
    const [fx, fy] = g.cell(1);
    g.grab("a", g.cell(0)).move([fx, fy]).advance(500);
    expect(g.controller.state?.context).toBe("folder");
    g.panelDrawn = true;
    g.move(g.folderCell(2));
    expect(g.controller.state!.initialCenters).toEqual({ x: panelCentre(0), y: panelCentre(1), a: { x: fx, y: fy } });
  });
});

describe("the hole in the folder panel", () => {
  const panel = (config: DragConfig = PAGED_DRAG_CONFIG) => {
    const g = new TestGrid([folder("F", "1x1", ["x", "y", "z", "w"])], sketch("F . . . / . . . ."), [], config, { getActiveScrollGroupItemIds: () => ["folder:F"] });
    g.openFolderId = "F";
    return g;
  };

  it("a drop on the far side of the neighbour it moves toward lands in that neighbour's cell", () => {
    const g = panel();
    g.grab("x", g.folderCell(0), "folder", "F").move(g.folderCell(1, 30)).up();
    expect(childKeys(g, "F")).toEqual(["y", "x", "z", "w"]);
  });

  it.each([
    { view: "paged", config: PAGED_DRAG_CONFIG, cooldown: 200 },
    { view: "scroll", config: SCROLL_DRAG_CONFIG, cooldown: 120 },
  ])("$view view: a second move toward a neighbour waits $cooldown ms after the first", ({ config, cooldown }) => {
    const g = panel(config);
    g.grab("x", g.folderCell(0), "folder", "F").move(g.folderCell(1, 30));
    const holeAt = () => g.controller.state!.workingOrder.indexOf(DRAG_HOLE_KEY);
    expect(holeAt()).toBe(1);
    g.advance(cooldown - 1).move(g.folderCell(2, 30));
    expect(holeAt()).toBe(1);
    g.advance(1).move(g.folderCell(2, 31));
    expect(holeAt()).toBe(2);
  });
});

describe("start centre layouts", () => {
  const grid: CellGrid = { rect: GRID, columns: 4, rows: 2, itemWidth: 76, itemHeight: 93, gap: GAP, pageOffset: 8, orderLength: 40 };
  it.each([
    // index, side count, expected: page 0 is one page left of the shown page 1, page 3 two right.
    { index: 5, count: 0, x: GRID.left - 12, y: cellCentre(4).y - 6 },
    { index: 26, count: 1, x: GRID.left + GRID.width + 18, y: cellCentre(0).y },
    { index: 31, count: 2, x: GRID.left + GRID.width + 18, y: cellCentre(4).y + 6 },
    { index: 2, count: 3, x: GRID.left - 12, y: cellCentre(0).y - 6 },
  ])("beside the grid: cell $index with $count already on its side", ({ index, count, x, y }) => {
    expect(besideGrid(grid, index, 8, 1, count, METRICS.imageSize)).toEqual({ x, y });
  });

  it.each([
    { m: 0, imageSize: 48, x: -7, y: -3.5 },
    { m: 1, imageSize: 48, x: 7, y: -3.5 },
    { m: 2, imageSize: 48, x: -7, y: 3.5 },
    { m: 3, imageSize: 100, x: 10, y: 5 },
    { m: 0, imageSize: 16, x: -4, y: -2 },
  ])("around a closed folder: child $m at image size $imageSize", ({ m, imageSize, x, y }) => {
    expect(aroundFolder({ x: 0, y: 0 }, m, imageSize)).toEqual({ x, y });
  });
});
