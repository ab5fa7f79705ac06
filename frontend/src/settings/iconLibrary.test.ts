import { describe, expect, it, vi } from "vitest";
import { filterIconItems, itemDeletesSource, lastPathComponent, selectionDeletesSources, sourcesRecycledCount, undoPlan } from "./iconLibrary";
import type { IconManagerItem } from "../layout/types";
import { verifiedWrite } from "./AppearanceBlock";
import { snapToStep } from "../controls/controls";

const item = (id: string, extra: Partial<IconManagerItem> = {}): IconManagerItem => ({
  id,
  name: id,
  path: `C:\\Apps\\${id}.lnk`,
  target_path: null,
  hidden: false,
  origin: "import",
  ...extra,
});

describe("icon library rules", () => {
  const items = [
    item("Code", { target_path: "C:\\Program Files\\VS Code\\Code.exe" }),
    item("notes", { hidden: true, origin: "new" }),
    item("Paint", { hidden: true }),
  ];

  it.each([
    ["all", "", ["Code", "notes", "Paint"]],
    ["visible", "", ["Code"]],
    ["hidden", "", ["notes", "Paint"]],
    ["all", "vs code", ["Code"]],
    ["hidden", "APPS\\PAINT", ["Paint"]],
    ["visible", "paint", []],
  ] as const)("filter %s with %j shows %j", (filter, search, ids) => {
    expect(filterIconItems(items, filter, search).map((i) => i.id)).toEqual(ids);
  });

  it.each([
    [{ deleteIconSourceFile: false, deleteNewFileSource: true }, [false, true, false], false, 1],
    [{ deleteIconSourceFile: true, deleteNewFileSource: false }, [true, true, true], true, 3],
    [{ deleteIconSourceFile: false, deleteNewFileSource: false }, [false, false, false], false, 0],
  ])("with %j items delete sources %j", (settings, perItem, selection, recycled) => {
    expect(items.map((i) => itemDeletesSource(i, settings))).toEqual(perItem);
    expect(selectionDeletesSources(items, settings)).toBe(selection);
    expect(sourcesRecycledCount(items, settings)).toBe(recycled);
  });

  it("counts a selection of only new items as deleting its sources", () => {
    expect(selectionDeletesSources([items[1]!], { deleteIconSourceFile: false, deleteNewFileSource: true })).toBe(true);
  });

  it("undoes by restoring each item's previous visibility", () => {
    expect(undoPlan(items)).toEqual({ hide: ["notes", "Paint"], unhide: ["Code"] });
  });

  it.each([
    ["C:\\Users\\me\\Desktop\\a.txt", "a.txt"],
    ["/tmp/dir/", "dir"],
    ["", "-"],
  ])("last path component of %j is %j", (path, last) => {
    expect(lastPathComponent(path)).toBe(last);
  });
});

describe("verified setting writes", () => {
  it("succeeds once the value reads back", async () => {
    const stored: unknown[] = [];
    const write = vi.fn(async (_k: string, v: unknown) => void stored.push(v));
    const read = vi.fn().mockResolvedValueOnce("white").mockResolvedValueOnce("black");
    await verifiedWrite("launchpadLabelTone", "black", { write, read });
    expect(write).toHaveBeenCalledTimes(2);
  });

  it("fails after the third write when the value never sticks", async () => {
    const write = vi.fn(async () => {});
    await expect(verifiedWrite("launchpadLabelTone", "black", { write, read: async () => "white" })).rejects.toThrow(
      "设置 launchpadLabelTone 写入校验失败",
    );
    expect(write).toHaveBeenCalledTimes(3);
  });
});

describe("slider steps", () => {
  it.each([
    [12.4, 0, 50, 1, 12],
    [61, 0, 50, 1, 50],
    [0.37, 0, 1, 0.25, 0.25],
    [33, 30, 100, 5, 35],
  ])("%f in %i..%i by %f is %f", (value, min, max, step, expected) => {
    expect(snapToStep(value, min, max, step)).toBe(expected);
  });
});
