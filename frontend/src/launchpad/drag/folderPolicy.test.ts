// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { FolderLauncherItem, LauncherItem } from "../../layout/types";
import { collapseFolderInLayout, createFolderFromDrop, dissolveFolder, pullDraggedOutOfFolders, renameFolder, resizeFolderInSlots, resizeFolderOnPages, setFolderChildren } from "./folderPolicy";
import { draw, folder, icon, itemsOf, sketch } from "./gridSketch";

const F = (keys: string[]) => folder("F", "1x1", keys) as FolderLauncherItem;
const names = (items: LauncherItem[]) => items.map((i) => (i.kind === "icon" ? i.key : `F(${i.children.map((c) => c.key).join(",")})`));

describe("folder membership", () => {
  it.each([
    [["x", "y"], true, ["a", "F(x,y)"]],
    [["x"], true, ["a", "x"]],
    [["x"], false, ["a", "F(x)"]],
    [[], true, ["a"]],
  ])("children %j (collapse %s) give %j", (children, collapse, expected) => {
    const items = [icon("a"), F(["p", "q"])];
    expect(names(setFolderChildren(items, "F", children.map(icon), { collapseSingleChild: collapse }))).toEqual(expected);
  });

  it.each([
    ["one child left takes the folder's slot and dock place", ["x"], "a x / . .", ["x"]],
    ["none left empties its slot and leaves the dock", [], "a . / . .", []],
    ["two left keep the folder", ["x", "y"], "a F / . .", ["folder:F"]],
  ])("%s", (_name, children, slots, dock) => {
    const layout = { items: [icon("a"), F(children)], outerSlots: sketch("a F / . ."), dockKeys: ["folder:F"] };
    const out = collapseFolderInLayout(layout, "F");
    expect(draw(out.outerSlots, 2, 4)).toBe(slots);
    expect(out.dockKeys).toEqual(dock);
  });

  it("a folder made by a drop holds the target first and takes its slot", () => {
    const layout = { items: itemsOf("a b c"), outerSlots: sketch("a b / c ."), dockKeys: [] };
    const out = createFolderFromDrop(layout, "c", "a", "新文件夹", "N")!;
    expect(out.outerSlots).toEqual([null, "b", "folder:N", null]);
    expect(out.items.find((i) => i.kind === "folder")).toMatchObject({ name: "新文件夹", size: "1x1", children: [{ key: "c" }, { key: "a" }] });
    expect(names(out.items)).toEqual(["b", "F(c,a)"]);
  });
});

describe("dissolving", () => {
  it("in the dock: the first icon stays in the dock, the others take the first free grid cells from the top", () => {
    const layout = { items: [...itemsOf("a b"), F(["x", "y", "z"])], outerSlots: sketch("a . / b ."), dockKeys: ["folder:F"] };
    const out = dissolveFolder(layout, "F", { columns: 2, pageSize: 4 })!;
    expect(out.dockKeys).toEqual(["x"]);
    expect(draw(out.outerSlots, 2, 4)).toBe("a y / b z");
  });

  it("in the grid: the first icon takes its slot, the others follow and wrap, then a new page", () => {
    const layout = { items: [...itemsOf("a b"), F(["x", "y", "z"])], outerSlots: sketch(". a / F b"), dockKeys: [] };
    const out = dissolveFolder(layout, "F", { columns: 2, pageSize: 4 })!;
    expect(draw(out.outerSlots, 2, 4)).toBe("y a / x b | z . / . .");
  });

  it("an unknown folder gives null", () => {
    expect(dissolveFolder({ items: [], outerSlots: [], dockKeys: [] }, "F", { columns: 2, pageSize: 4 })).toBeNull();
  });
});

describe("renaming", () => {
  it.each([
    ["  Tools  ", "Tools"],
    ["   ", "F"],
    ["x".repeat(70), "x".repeat(64)],
  ])("%j becomes %j", (draft, expected) => {
    const [renamed] = renameFolder([F(["a", "b"])], "F", draft);
    expect((renamed as FolderLauncherItem).name).toBe(expected);
  });
});

describe("resizing", () => {
  const resize = (page: string, size: "1x1" | "1x2" | "2x1" | "2x2", columns: number, pageSize: number) => {
    const G = folder("G", "1x1");
    const out = resizeFolderInSlots(sketch(page), itemsOf(page, [G]), "G", size, columns, pageSize)!;
    return draw(out.slots, columns, pageSize);
  };
  it.each([
    ["a 2x2 in the last column moves left so that the block fits", "a b . G / c d . . / . . . .", "2x2", "a b G # / c d # # / . . . ."],
    ["the icons in the new block move on to the next free cells after their own", "G a b . / c d e . / . . . .", "2x2", "G # b a / # # e c / d . . ."],
    ["a 2x1 keeps its anchor when the cell beside is free", ". G . . / . . . . / . . . .", "2x1", ". G # . / . . . . / . . . ."],
  ] as const)("%s", (_name, page, size, expected) => {
    expect(resize(page, size, 4, 12).replace(/#/g, ".")).toBe(expected.replace(/#/g, "."));
  });

  it("a page is inserted after the folder's page when the displaced icons do not fit the next page", () => {
    // 2 × 2 pages; G grows to the whole page, the next page is full.
    const out = resize("G a / b c | d e / f g", "2x2", 2, 4);
    expect(out).toBe("G . / . . | a b / c . | d e / f g");
  });

  it("a folder grown past one-column pages first moves the slots onto two-column pages, then finds its anchor there", () => {
    // Pages of one column and three rows: a 2 × 1 folder needs two columns.
    const page = "a / G / b | c / . / .";
    const out = resizeFolderOnPages(sketch(page), itemsOf(page, [folder("G", "1x1")]), "G", "2x1", { columns: 1, pageSize: 3 })!;
    // At least two columns; the page size stays, as the pages' minimum dimensions give it.
    expect(out.dims).toEqual({ columns: 2, pageSize: 3 });
    const anchor = out.slots.indexOf("folder:G");
    // The whole 2 × 1 block lies on the first row of a page, and every icon kept a cell.
    expect(anchor % 3).toBe(0);
    expect(out.slots[anchor + 1]).toBeNull();
    expect(out.slots.filter((key) => key !== null).sort()).toEqual(["a", "b", "c", "folder:G"]);
  });

  it("the same size or an unknown folder does nothing", () => {
    expect(resizeFolderInSlots(sketch("G ."), [folder("G", "1x1")], "G", "1x1", 2, 2)).toBeNull();
    expect(resizeFolderInSlots(sketch("G ."), [folder("G", "1x1")], "H", "2x2", 2, 2)).toBeNull();
  });
});

describe("items during a drag", () => {
  it("dragged icons leave their folders' pictures and stand as items; a folder left with none is not shown", () => {
    const items = [icon("a"), folder("F", "1x1", ["f1", "f2", "f3"]), folder("G", "2x2", ["g1"])];
    const shown = pullDraggedOutOfFolders(items, ["f2", "g1", "a"]);
    expect(shown.map((i) => (i.kind === "icon" ? i.key : `${i.id}:${i.children.map((c) => c.key).join(",")}`))).toEqual(["a", "F:f1,f3", "f2", "g1"]);
    expect(pullDraggedOutOfFolders(items, ["a"])).toEqual(items);
  });
});
