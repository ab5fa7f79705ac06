// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { handleSearchKeyboard, type SearchKeyboardContext } from "./searchKeyboard";

function context(overrides: Partial<SearchKeyboardContext>) {
  const calls: string[] = [];
  const spy = (name: string) => vi.fn((arg?: number) => calls.push(arg === undefined ? name : `${name}(${arg})`));
  const ctx: SearchKeyboardContext = {
    source: "all",
    iconCount: 7,
    selectedIconIndex: -1,
    iconColumns: 3,
    fileCount: 5,
    selectedFileIndex: -1,
    openOnEnter: true,
    panelVisible: true,
    keyword: "ab",
    selectIcon: spy("selectIcon"),
    selectFile: spy("selectFile"),
    moveFile: spy("moveFile"),
    activateIcon: spy("activateIcon"),
    activateFile: spy("activateFile"),
    submit: spy("submit"),
    clearSearch: spy("clearSearch"),
    closePanel: spy("closePanel"),
    hideLaunchpad: spy("hideLaunchpad"),
    ...overrides,
  };
  return { ctx, calls };
}

// Seven icon hits in three columns (rows 0-2, 3-5, 6) above five file hits.
const CASES: Array<[string, string, Partial<SearchKeyboardContext>, string[] | null]> = [
  ["down with nothing selected enters the icons", "ArrowDown", {}, ["selectIcon(0)"]],
  ["down moves a row in the icon grid", "ArrowDown", { selectedIconIndex: 1 }, ["selectIcon(4)"]],
  ["down to a short last row stops at its last icon", "ArrowDown", { selectedIconIndex: 5 }, ["selectIcon(6)"]],
  ["down from the last icon row enters the file list", "ArrowDown", { selectedIconIndex: 6 }, ["selectFile(0)"]],
  ["down in the file list steps (the list loads more)", "ArrowDown", { selectedFileIndex: 2 }, ["moveFile(1)"]],
  ["up from the first file row goes back to the last icon row", "ArrowUp", { selectedFileIndex: 0 }, ["selectIcon(6)"]],
  ["up in the file list steps back", "ArrowUp", { selectedFileIndex: 3 }, ["moveFile(-1)"]],
  ["up in the first icon row stays", "ArrowUp", { selectedIconIndex: 2 }, []],
  ["up from a lower icon row", "ArrowUp", { selectedIconIndex: 4 }, ["selectIcon(1)"]],
  ["right steps in the grid", "ArrowRight", { selectedIconIndex: 2 }, ["selectIcon(3)"]],
  ["left stops at the first icon", "ArrowLeft", { selectedIconIndex: 0 }, ["selectIcon(0)"]],
  ["left and right leave the caret alone without an icon selection", "ArrowLeft", { selectedFileIndex: 1 }, null],
  ["down with no icons enters the files (everything)", "ArrowDown", { source: "everything" }, ["selectFile(0)"]],
  ["icons source ignores files: down from the last row stays", "ArrowDown", { source: "icons", selectedIconIndex: 6 }, []],
  ["nothing to move to", "ArrowDown", { iconCount: 0, fileCount: 0 }, null],
  ["Enter opens the selected icon", "Enter", { selectedIconIndex: 4 }, ["activateIcon(4)"]],
  ["Enter opens the selected file", "Enter", { selectedFileIndex: 0 }, ["activateFile(0)"]],
  ["Enter searches when opening on Enter is off", "Enter", { selectedFileIndex: 0, openOnEnter: false }, ["submit"]],
  ["Enter without a selection searches", "Enter", {}, ["submit"]],
  ["Escape with everything, panel shown and no keyword hides", "Escape", { source: "everything", keyword: "" }, ["hideLaunchpad"]],
  ["Escape with another source and a keyword clears", "Escape", { source: "icons" }, ["clearSearch"]],
  ["Escape with all and a keyword closes the panel first", "Escape", {}, ["closePanel"]],
  ["Escape with all, panel closed and a keyword clears", "Escape", { panelVisible: false }, ["clearSearch"]],
  ["Escape with nothing left hides", "Escape", { panelVisible: false, keyword: "" }, ["hideLaunchpad"]],
  ["other keys are not taken", "a", {}, null],
];

describe("handleSearchKeyboard", () => {
  it.each(CASES)("%s", (_name, key, overrides, expected) => {
    const { ctx, calls } = context(overrides);
    const preventDefault = vi.fn();
    const handled = handleSearchKeyboard({ key, preventDefault }, ctx);
    expect(handled).toBe(expected !== null);
    expect(preventDefault).toHaveBeenCalledTimes(expected === null ? 0 : 1);
    expect(calls).toEqual(expected ?? []);
  });

  it("leaves keys with modifiers and keys of an input method composition alone", () => {
    const { ctx, calls } = context({ selectedFileIndex: 0 });
    expect(handleSearchKeyboard({ key: "Enter", isComposing: true, preventDefault: () => {} }, ctx)).toBe(false);
    expect(handleSearchKeyboard({ key: "ArrowDown", ctrlKey: true, preventDefault: () => {} }, ctx)).toBe(false);
    expect(calls).toEqual([]);
  });
});
