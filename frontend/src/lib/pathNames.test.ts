// @vitest-environment node
import { describe, expect, it } from "vitest";
import { isShellItemPath, pathDisplayName } from "./pathNames";

describe("path display names", () => {
  it.each([
    ["C:\\Tools\\tool.setup.exe", "tool.setup"],
    ["C:/Users/me/notes.txt", "notes"],
    ["C:\\Users\\me\\Projects\\", "Projects"],
    ["C:\\Users\\me\\My.Folder\\", "My.Folder"],
    ["D:\\repo\\.gitignore", ".gitignore"],
    ["README", "README"],
    ["C:\\", "C:"],
  ])("%j shows %j", (path, expected) => {
    expect(pathDisplayName(path)).toBe(expected);
  });

  it("recognises shell items", () => {
    expect(isShellItemPath(" ::{20D04FE0-3AEA-1069-A2D8-08002B30309D} ")).toBe(true);
    expect(isShellItemPath("::{20D04FE0}\\x")).toBe(false);
  });
});
