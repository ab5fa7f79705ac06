import { describe, expect, it } from "vitest";
import { placeAddedIcons, readAdditions, type AddedIcon } from "./websiteAdditions";
import type { PersistedLayout } from "../layout/layoutPayload";

const STORED: PersistedLayout = {
  items: [
    { type: "icon", key: "a" },
    { type: "folder", id: "f1", name: "常用网站", size: "1x1", children: ["b", "c"] },
  ],
  slots: ["a", null, "folder:f1"],
  dockKeys: ["d"],
  pageSize: 35,
  columns: 7,
};

const ids = () => {
  let n = 0;
  return () => `new-${++n}`;
};

describe("placing the chat's website icons", () => {
  it.each<[string, PersistedLayout | null, AddedIcon[], Partial<PersistedLayout>]>([
    [
      "grid: after the last entry",
      STORED,
      [{ key: "w", placement: "grid" }],
      { items: [...STORED.items, { type: "icon", key: "w" }], slots: ["a", null, "folder:f1", "w"], dockKeys: ["d"] },
    ],
    [
      "dock: at the dock's end, not on the grid",
      STORED,
      [{ key: "w", placement: "dock", folderName: "常用网站" }],
      { items: [...STORED.items, { type: "icon", key: "w" }], slots: ["a", null, "folder:f1"], dockKeys: ["d", "w"] },
    ],
    [
      "folder: into the folder of that name",
      STORED,
      [{ key: "w", placement: "folder", folderName: " 常用网站 " }],
      {
        items: [{ type: "icon", key: "a" }, { type: "folder", id: "f1", name: "常用网站", size: "1x1", children: ["b", "c", "w"] }],
        slots: ["a", null, "folder:f1"],
      },
    ],
    [
      "folder: a new folder when none has the name; a second icon joins it",
      STORED,
      [
        { key: "w", placement: "folder", folderName: "工作" },
        { key: "x", placement: "folder", folderName: "工作" },
      ],
      {
        items: [...STORED.items, { type: "folder", id: "new-1", name: "工作", size: "1x1", children: ["w", "x"] }],
        slots: ["a", null, "folder:f1", "folder:new-1"],
      },
    ],
    [
      "a layout never stored is made of the library's icons first",
      null,
      [{ key: "w", placement: "dock" }],
      {
        items: [{ type: "icon", key: "a" }, { type: "icon", key: "b" }, { type: "icon", key: "x" }, { type: "icon", key: "w" }],
        slots: ["a", "b", "x"],
        dockKeys: ["w"],
      },
    ],
    [
      "an icon the layout already holds stays where it is",
      STORED,
      [{ key: "c", placement: "dock" }],
      { items: STORED.items, slots: STORED.slots, dockKeys: ["d"] },
    ],
  ])("%s", (_name, before, added, expected) => {
    const placed = placeAddedIcons(before, ["a", "b", "w", "x"], added, ids());
    expect(placed).toMatchObject(expected);
    // The layout it started from is not changed.
    if (before !== null) expect(before).toEqual(STORED);
  });

  it("puts a grid icon or a new folder into the last scroll group", () => {
    const scroll: PersistedLayout = {
      ...STORED,
      scrollGroups: [
        { id: "g1", name: "网格 1", icon: "grid", itemIds: ["a"] },
        { id: "g2", name: "网格 2", icon: "grid", itemIds: ["folder:f1"] },
      ],
    };
    const placed = placeAddedIcons(scroll, [], [{ key: "w", placement: "grid" }, { key: "x", placement: "folder", folderName: "新" }], ids());
    expect(placed.scrollGroups!.map((g) => g.itemIds)).toEqual([["a"], ["folder:f1", "w", "folder:new-1"]]);
    expect(scroll.scrollGroups![1]!.itemIds).toEqual(["folder:f1"]);
  });

  it("reads only well-formed additions", () => {
    expect(
      readAdditions([
        { url: "https://a.example/", display_name: "A", placement: "grid" },
        { url: "", display_name: "B", placement: "grid" },
        { url: "https://c.example/", placement: "dock" },
        "https://d.example/",
      ]),
    ).toEqual([{ url: "https://a.example/", display_name: "A", placement: "grid" }]);
    expect(readAdditions(undefined)).toEqual([]);
  });
});
