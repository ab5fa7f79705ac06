import { describe, expect, it } from "vitest";
import type { ScrollGroup } from "./layoutPayload";
import { normalizeScrollGroups, uniqueScrollGroupId } from "./scrollGroups";

const g = (id: string, itemIds: string[], name = id): ScrollGroup => ({ id, name, icon: "grid", itemIds });
const defaultName = (i: number) => `Grid ${i + 1}`;

describe("normalizeScrollGroups", () => {
  it("makes the default group with every outer id when there are no groups", () => {
    expect(normalizeScrollGroups({ groups: undefined, outerItemIds: ["a", "b", "c"], hasExplicitItems: true, defaultName })).toEqual([
      { id: "scroll-group-migrated-1", name: "Grid 1", icon: "grid", itemIds: ["a", "b", "c"] },
    ]);
  });

  it("keeps ids unique and names groups without id or name by position", () => {
    const out = normalizeScrollGroups({
      groups: [g("x", []), g("x", []), { id: " ", name: "  ", icon: "code", itemIds: [] }],
      outerItemIds: [],
      hasExplicitItems: true,
      defaultName,
    });
    expect(out.map((x) => [x.id, x.name])).toEqual([
      ["x", "x"],
      ["x-2", "x"],
      ["scroll-group-migrated-3", "Grid 3"],
    ]);
  });

  it.each([
    ["an id in two groups stays in the first", [g("a", ["1", "2"]), g("b", ["2", "3"])], null, [["1", "2"], ["3"]]],
    ["an id listed nowhere joins the last group", [g("a", ["1"]), g("b", ["2"])], null, [["1"], ["2", "3"]]],
    ["an id listed nowhere joins the preferred group", [g("a", ["1"]), g("b", ["2"])], "a", [["1", "3"], ["2"]]],
    ["ids that are not outer are dropped", [g("a", ["1", "gone"]), g("b", ["2", "3"])], null, [["1"], ["2", "3"]]],
  ])("explicit membership: %s", (_name, groups, preferred, expected) => {
    const out = normalizeScrollGroups({ groups, outerItemIds: ["1", "2", "3"], hasExplicitItems: true, defaultName, preferredGroupId: preferred });
    expect(out.map((x) => x.itemIds)).toEqual(expected);
  });

  it("migrates pages of a legacy payload into groups; later pages join the last group", () => {
    const slots = Array.from({ length: 25 }, (_, i) => `i${i}`);
    slots[3] = null as never;
    const outer = [...slots.filter((s): s is string => s !== null), "stray"];
    const out = normalizeScrollGroups({
      groups: [g("a", ["i24"]), g("b", [])],
      outerItemIds: outer,
      legacySlots: slots,
      legacyPageSize: 20,
      hasExplicitItems: false,
      defaultName,
    });
    expect(out[0]!.itemIds).toEqual(slots.slice(0, 20).filter((s) => s !== null));
    expect(out[1]!.itemIds).toEqual(["i20", "i21", "i22", "i23", "i24", "stray"]);
  });
});

describe("uniqueScrollGroupId", () => {
  it("uniqueScrollGroupId counts up from 2 and takes the id", () => {
    const taken = new Set(["a", "a-2"]);
    expect(uniqueScrollGroupId("a", 0, taken)).toBe("a-3");
    expect(taken.has("a-3")).toBe(true);
    expect(uniqueScrollGroupId("", 4, taken)).toBe("scroll-group-migrated-5");
  });
});
