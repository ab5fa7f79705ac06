// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  createInputOfDropped,
  dropDisplayName,
  droppedDraftOf,
  itemsOfNativePayload,
  normalizeDropItems,
  pathsOfUriList,
  RepeatedDropFilter,
} from "./dropItems";

describe("dropped paths", () => {
  it("trims, skips empty paths and keeps the last item of a path at its first place", () => {
    expect(
      normalizeDropItems([
        { path: " C:\\a.exe ", displayName: "first" },
        { path: "   " },
        { path: "C:\\b.txt" },
        { path: "C:\\a.exe", displayName: " last " },
      ]),
    ).toEqual([
      { path: "C:\\a.exe", displayName: "last" },
      { path: "C:\\b.txt", displayName: "" },
    ]);
  });

  it.each([
    ["::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "This PC", "This PC"],
    ["::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"],
    ["C:\\Tools\\tool.setup.exe", "Ignored", "tool.setup"],
    ["C:\\Users\\me\\Projects\\", undefined, "Projects"],
    ["C:\\Users\\me\\.profile", undefined, ".profile"],
  ])("%j with display name %j shows %j", (path, displayName, expected) => {
    expect(dropDisplayName(path, displayName)).toBe(expected);
  });

  it("reads a native payload's items, else its paths", () => {
    expect(itemsOfNativePayload({ eventType: "drop", items: [{ path: "a", displayName: "A" }, { nope: 1 }], paths: ["x"] })).toEqual([{ path: "a", displayName: "A" }]);
    expect(itemsOfNativePayload({ eventType: "drop", items: [], paths: ["x", 3] })).toEqual([{ path: "x" }]);
    expect(itemsOfNativePayload(null)).toEqual([]);
  });

  it("reads local paths from a browser drop's address list", () => {
    expect(pathsOfUriList("file:///C:/My%20Apps/a.exe\r\n# comment\r\nhttps://example.com\nfile://server/share/b.txt")).toEqual([
      "C:\\My Apps\\a.exe",
      "\\\\server\\share\\b.txt",
    ]);
  });

  it("gives a plain drop the defaults of an import", () => {
    expect(createInputOfDropped(droppedDraftOf({ path: "C:\\a.exe" }))).toEqual({
      displayName: "a",
      targetPath: "C:\\a.exe",
      launchArguments: "",
      workingDirectory: "",
      customIconPath: "",
      websiteIconBase64: "",
      generatedIconBase64: "",
      iconSource: "target",
      iconColor: "none",
      iconText: "",
    });
  });

  it("ignores the same path list again within a second, and only then", () => {
    let now = 0;
    const filter = new RepeatedDropFilter(() => now);
    expect(filter.accept(["a", "b"])).toBe(true);
    now = 999;
    expect(filter.accept(["a", "b"])).toBe(false);
    expect(filter.accept(["b", "a"])).toBe(true);
    now = 1500;
    expect(filter.accept(["b", "a"])).toBe(false);
    now = 2600;
    expect(filter.accept(["b", "a"])).toBe(true);
  });
});
