import { describe, expect, it } from "vitest";
import { buildOrganizedLayout, effectiveGroups } from "./organizeLayout";
import type { PersistedLayout } from "../layout/layoutPayload";
import type { IconListItem } from "../layout/types";

const icon = (id: string): IconListItem => ({ id, name: id.toUpperCase(), path: `C:\\Apps\\${id}.lnk` });
const ICONS = ["a", "b", "c", "d", "e", "f"].map(icon);

const keysOf = (items: ReturnType<typeof buildOrganizedLayout>["items"]) =>
  items.map((item) => (item.kind === "icon" ? item.key : `${item.name}(${item.children.map((c) => c.key).join(",")})`));

function ids() {
  let n = 0;
  return () => `n${++n}`;
}

describe("organised layout", () => {
  it("keeps only groups of two or more known icons, each icon in its first group", () => {
    const eligible = new Set(["a", "b", "c", "d"]);
    expect(
      effectiveGroups(
        [
          { folder_name: "一", icon_keys: ["a", "zz", "b"] },
          { folder_name: "二", icon_keys: ["b", "c"] },
          { folder_name: "三", icon_keys: ["c", "d", "c"] },
        ],
        eligible,
      ),
    ).toEqual([
      { folder_name: "一", icon_keys: ["a", "b"] },
      { folder_name: "三", icon_keys: ["c", "d"] },
    ]);
  });

  it("puts each folder where its first icon stood, follows old folders and leaves the dock alone", () => {
    const before: PersistedLayout = {
      items: [
        { type: "icon", key: "a" },
        { type: "icon", key: "b" },
        { type: "folder", id: "F", name: "旧", size: "1x1", children: ["c", "d"] },
        { type: "icon", key: "e" },
        { type: "icon", key: "f" },
      ],
      slots: ["a", "b", "folder:F", null, "e"],
      dockKeys: ["f"],
      pageSize: 20,
      columns: 5,
      geometryKey: "fullscreen:medium:dock",
    };
    const layout = buildOrganizedLayout({
      icons: ICONS,
      before,
      groups: [
        { folder_name: " 工具 ", icon_keys: ["b", "c", "f"] },
        { folder_name: "单个", icon_keys: ["e", "nope"] },
      ],
      viewMode: "paged",
      newId: ids(),
    });
    expect(keysOf(layout.items)).toEqual(["a", "工具(b,c)", "d", "e", "f"]);
    // The old folder lost c and collapsed into d, which takes its slot; the gap stays.
    expect(layout.slots).toEqual(["a", "folder:n1", "d", null, "e"]);
    expect(layout.dockKeys).toEqual(["f"]);
    expect(layout).toMatchObject({ pageSize: 20, columns: 5, geometryKey: "fullscreen:medium:dock", folderCount: 1 });
  });

  it("moves grouped icons into one folder per scroll group list and keeps every item in a group", () => {
    const before: PersistedLayout = {
      items: ["a", "b", "c", "d", "e"].map((key) => ({ type: "icon", key })),
      slots: null,
      dockKeys: [],
      scrollGroups: [
        { id: "g1", name: "工作", icon: "grid", itemIds: ["a", "b"] },
        { id: "g2", name: "游戏", icon: "grid", itemIds: ["c", "d"] },
      ],
      scrollGroupItemsExplicit: true,
    };
    const layout = buildOrganizedLayout({
      icons: ICONS,
      before,
      groups: [{ folder_name: "办公", icon_keys: ["d", "a"] }],
      viewMode: "scroll",
      newId: ids(),
    });
    expect(keysOf(layout.items)).toEqual(["办公(d,a)", "b", "c", "e", "f"]);
    expect(layout.scrollGroups).toEqual([
      { id: "g1", name: "工作", icon: "grid", itemIds: ["folder:n1", "b"] },
      // e and f were in no group and land in the last one.
      { id: "g2", name: "游戏", icon: "grid", itemIds: ["c", "e", "f"] },
    ]);
  });

  it("starts from the icon list when nothing is stored", () => {
    const layout = buildOrganizedLayout({
      icons: ICONS.slice(0, 3),
      before: null,
      groups: [{ folder_name: "", icon_keys: ["c", "b"] }],
      viewMode: "scroll",
      newId: ids(),
    });
    expect(keysOf(layout.items)).toEqual(["a", "新文件夹(c,b)"]);
    expect(layout.slots).toEqual(["a", "folder:n1"]);
    expect(layout.scrollGroups).toHaveLength(1);
    expect(layout.scrollGroups![0]!.itemIds).toEqual(["a", "folder:n1"]);
  });
});
