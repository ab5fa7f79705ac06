import { describe, expect, it } from "vitest";
import { SCROLL_GROUP_ICONS } from "../../layout/layoutPayload";
import { SCROLL_GROUP_PRESETS, suggestGroupName } from "./scrollGroupPresets";

const english: Record<string, string> = { 工作: "Work", 开发: "Development", 游戏: "Games" };
const zh = (text: string) => text;
const en = (text: string) => english[text] ?? text;

describe("group presets", () => {
  it("offer the 72 stored icon names with grid moved to the end", () => {
    expect(SCROLL_GROUP_PRESETS.map((p) => p.icon)).toEqual([...SCROLL_GROUP_ICONS.slice(1), "grid"]);
  });

  it.each([
    ["the previous icon's label is replaced", "工作", "briefcase", "code", zh, "开发"],
    ["a label with blanks around still counts as the previous label", " 工作 ", "briefcase", "code", zh, "开发"],
    ["an empty name takes the chosen label", "  ", "code", "gamepad", zh, "游戏"],
    ["a name of the user's own stays", "我的", "briefcase", "code", zh, "我的"],
    ["another icon's label is the user's own", "游戏", "briefcase", "code", zh, "游戏"],
    ["English labels are suggested in English", "Work", "briefcase", "code", en, "Development"],
  ])("%s", (_name, name, previous, next, translate, expected) => {
    expect(suggestGroupName(name, previous, next, translate)).toBe(expected);
  });
});
