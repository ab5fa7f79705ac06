// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  buildEntryDraft,
  canSubmit,
  chooseGeneratedIcon,
  effectiveName,
  emptyEntryState,
  initialEntryState,
  selectIconSource,
  websiteCandidatesOf,
  withTarget,
  type EntryFormState,
  type InitialDraft,
} from "./entryDraft";

const PNG = "data:image/png;base64,AAAA";
const OTHER = "data:image/png;base64,BBBB";
const radii = { nw: 8, ne: 8, se: 8, sw: 8 };

describe("draft to form state", () => {
  it("starts a new entry as a blue D", () => {
    const state = initialEntryState(null);
    expect(state).toMatchObject({ entryKind: "app", iconSource: "text", iconColor: "ocean", iconText: "D", targetPath: "" });
    expect(canSubmit(state, "data:text-icon", false)).toBe(false);
  });

  it.each<[string, InitialDraft, Partial<EntryFormState>]>([
    ["a website address without a kind opens as a website", { targetPath: "example.com" }, { entryKind: "website", iconSource: "target", iconColor: "none" }],
    ["a drive path ending in .html stays an app", { targetPath: "C:\\site\\index.html" }, { entryKind: "app", targetPreviewLoading: true }],
    ["a network path stays an app", { targetPath: "\\\\srv\\share\\a.html" }, { entryKind: "app" }],
    ["a rooted path stays an app", { targetPath: "/srv/a.html" }, { entryKind: "app" }],
    ["a generated icon means text when no source is given", { targetPath: "C:\\a.exe", generatedIconBase64: PNG }, { iconSource: "text", croppedTextIcon: PNG, targetPreview: "" }],
    ["a custom path means custom", { targetPath: "C:\\a.exe", customIconPath: "C:\\a.ico" }, { iconSource: "custom", customPreviewLoading: true }],
    [
      "an app's generated target icon is its target preview",
      { entryKind: "app", targetPath: "C:\\a.exe", iconSource: "target", generatedIconBase64: PNG },
      { targetPreview: PNG, targetPreviewLoading: false },
    ],
    [
      "a custom source's generated icon is the custom preview",
      { targetPath: "C:\\a.exe", iconSource: "custom", customIconPath: "C:\\a.ico", generatedIconBase64: PNG },
      { customPreview: PNG, customPreviewLoading: false },
    ],
    [
      "a website icon is the one extracted candidate",
      { entryKind: "website", targetPath: "https://a.example/", iconSource: "target", websiteIconBase64: PNG },
      { websiteCandidates: [PNG], websiteIcon: PNG, extractionFinished: true, targetPreviewLoading: false },
    ],
  ])("%s", (_, draft, expected) => {
    expect(initialEntryState(draft)).toMatchObject(expected);
  });
});

describe("names and candidates", () => {
  it.each([
    [{ entryKind: "app", displayName: "  Code ", targetPath: "C:\\x.exe" }, "Code"],
    [{ entryKind: "app", displayName: "", targetPath: "C:\\Tools\\tool.setup.exe" }, "tool.setup"],
    [{ entryKind: "website", displayName: " ", targetPath: "www.Example.com/x" }, "example.com"],
    [{ entryKind: "app", displayName: "", targetPath: "  " }, ""],
  ] as const)("effectiveName(%j) = %j", (state, expected) => {
    expect(effectiveName(state)).toBe(expected);
  });

  it("keeps icons before icon_base64, each once, at most six", () => {
    expect(websiteCandidatesOf({ icons: ["a", "", "b", "a"], icon_base64: "c" })).toEqual(["a", "b", "c"]);
    expect(websiteCandidatesOf({ icons: ["1", "2", "3", "4", "5", "6", "7"], icon_base64: "0" })).toEqual(["1", "2", "3", "4", "5", "6"]);
    expect(websiteCandidatesOf({ icons: null, icon_base64: "b" })).toEqual(["b"]);
  });
});

describe("the save guard", () => {
  const app = (patch: Partial<EntryFormState>): EntryFormState => ({ ...emptyEntryState(), targetPath: "C:\\a.exe", ...patch });
  it.each<[string, EntryFormState, string, boolean]>([
    ["a target with its text icon", app({}), "icon", true],
    ["no target", app({ targetPath: "" }), "icon", false],
    ["an invalid website", { ...app({}), entryKind: "website", targetPath: "ftp://x" }, "icon", false],
    ["text without a text icon", app({}), "", false],
    ["custom while its preview loads", app({ iconSource: "custom", customPreview: PNG, customPreviewLoading: true }), "", false],
    ["custom without a preview", app({ iconSource: "custom" }), "", false],
    ["custom with a preview", app({ iconSource: "custom", customPreview: PNG }), "", true],
    ["a coloured target without a preview", app({ iconSource: "target", iconColor: "ocean" }), "", false],
    ["a colourless target without a preview", app({ iconSource: "target", iconColor: "none" }), "", true],
    ["a coloured website without an icon", { ...app({ iconSource: "target", iconColor: "amber" }), entryKind: "website", targetPath: "a.example" }, "", false],
  ])("%s: %s", (_, state, textIcon, expected) => {
    expect(canSubmit(state, textIcon, false)).toBe(expected);
  });

  it("never while submitting", () => {
    expect(canSubmit(app({}), "icon", true)).toBe(false);
  });
});

describe("save to draft", () => {
  const editDraft: InitialDraft = {
    entryKind: "app",
    displayName: "Code",
    targetPath: "C:\\code.exe",
    iconSource: "target",
    iconColor: "ocean",
    generatedIconBase64: PNG,
  };

  it.each<[string, InitialDraft | null, (s: EntryFormState) => EntryFormState, string, ReturnType<typeof chooseGeneratedIcon>["kind"]]>([
    ["an unchanged edit keeps its generated icon", editDraft, (s) => s, "", "draft"],
    ["a colour-only change draws the icon again", editDraft, (s) => ({ ...s, iconColor: "plum" }), "", "composite"],
    ["a changed target draws again", editDraft, (s) => ({ ...withTarget(s, "C:\\other.exe"), targetPreview: OTHER }), "", "composite"],
    [
      "an unchanged text edit keeps its icon",
      { ...editDraft, iconSource: "text", iconText: "Code" },
      (s) => s,
      PNG,
      "draft",
    ],
    [
      "a text edit with new text renders the text",
      { ...editDraft, iconSource: "text", iconText: "Code" },
      (s) => ({ ...s, iconText: "Cod", croppedTextIcon: "" }),
      OTHER,
      "text",
    ],
    [
      "a cropped image is never the draft's",
      editDraft,
      (s) => ({ ...s, iconColor: "none", targetPreview: OTHER, croppedImages: [{ image: OTHER, radii, side: 32 }] }),
      "",
      "cropped",
    ],
    ["a new colourless target leaves drawing to the back end", null, (s) => ({ ...s, targetPath: "C:\\a.exe", iconSource: "target", iconColor: "none", targetPreview: PNG }), "", "none"],
    [
      "a cropped website target icon goes as the website icon",
      null,
      (s) => ({ ...s, entryKind: "website", targetPath: "a.example", iconSource: "target", iconColor: "none", websiteIcon: OTHER, croppedImages: [{ image: OTHER, radii, side: 32 }] }),
      "",
      "none",
    ],
  ])("%s", (_, draft, change, textIcon, expected) => {
    const state = change(initialEntryState(draft));
    expect(chooseGeneratedIcon(state, draft, textIcon).kind).toBe(expected);
  });

  it("composites with the crop's radii when the image was cropped", () => {
    const state = { ...initialEntryState(editDraft), targetPreview: OTHER, croppedImages: [{ image: OTHER, radii, side: 32 }] };
    expect(chooseGeneratedIcon(state, editDraft, "")).toEqual({ kind: "composite", image: OTHER, colorId: "ocean", cropped: { image: OTHER, radii, side: 32 } });
  });

  it("fills the per-kind fields", () => {
    const app: EntryFormState = {
      ...emptyEntryState(),
      displayName: "",
      targetPath: "  C:\\Tools\\tool.exe ",
      launchArguments: " --a ",
      workingDirectory: " C:\\Tools ",
      customIconPath: " C:\\x.ico ",
      iconSource: "text",
      iconText: " abcdefgh",
    };
    expect(buildEntryDraft(app, PNG)).toEqual({
      entryKind: "app",
      displayName: "tool",
      targetPath: "C:\\Tools\\tool.exe",
      launchArguments: "--a",
      workingDirectory: "C:\\Tools",
      customIconPath: "",
      websiteIconBase64: "",
      generatedIconBase64: PNG,
      iconSource: "text",
      iconColor: "ocean",
      iconText: "abcdef",
    });
    const site: EntryFormState = {
      ...emptyEntryState("website"),
      targetPath: "example.com",
      launchArguments: "--ignored",
      iconSource: "target",
      iconColor: "none",
      websiteIcon: OTHER,
    };
    expect(buildEntryDraft(site, "")).toMatchObject({
      entryKind: "website",
      displayName: "example.com",
      targetPath: "https://example.com/",
      launchArguments: "",
      websiteIconBase64: OTHER,
      iconText: "",
    });
    expect(buildEntryDraft({ ...site, iconColor: "ocean" }, PNG).websiteIconBase64).toBe("");
    expect(buildEntryDraft({ ...app, iconSource: "custom" }, "").customIconPath).toBe("C:\\x.ico");
  });
});

describe("source and target changes", () => {
  it("choosing text fills the text from the name and trades none for a colour", () => {
    const state = { ...emptyEntryState(), iconText: "", iconColor: "none", displayName: "Photoshop Express", iconSource: "target" as const };
    expect(selectIconSource(state, "text", () => "amber")).toMatchObject({ iconSource: "text", iconText: "Photos", iconColor: "amber" });
    expect(selectIconSource({ ...state, iconText: "X", iconColor: "cyan" }, "text", () => "amber")).toMatchObject({ iconText: "X", iconColor: "cyan" });
    expect(selectIconSource(state, "custom", () => "amber")).toMatchObject({ iconSource: "custom", iconText: "", iconColor: "none" });
  });

  it("a new website target starts its icon over", () => {
    const site = { ...emptyEntryState("website"), websiteCandidates: [PNG], websiteIcon: PNG, extractionFinished: true, iconSource: "text" as const, iconColor: "ocean", croppedImages: [{ image: PNG, radii, side: 1 }] };
    expect(withTarget(site, "b.example")).toMatchObject({ websiteCandidates: [], websiteIcon: "", extractionFinished: false, iconSource: "target", iconColor: "none", croppedImages: [] });
    expect(withTarget({ ...emptyEntryState(), targetPreview: PNG }, " C:\\a ")).toMatchObject({ targetPreview: "", targetPreviewLoading: true });
    expect(withTarget({ ...emptyEntryState(), targetPreview: PNG }, "  ")).toMatchObject({ targetPreview: "", targetPreviewLoading: false });
  });
});
