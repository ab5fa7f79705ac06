// The icon entry dialog's data: the entry draft it is opened with and hands
// back, the form state derived from it, and the rules of saving.

import { pathDisplayName } from "../../lib/pathNames";
import { iconTextOf, type CornerRadii, type PaletteId } from "./iconImages";
import { normalizeWebsiteUrl, looksLikeWebsite, websiteHostname } from "./websiteAddress";

export type EntryKind = "app" | "website";
export type IconSource = "target" | "custom" | "text";

export interface EntryDraft {
  entryKind: EntryKind;
  displayName: string;
  targetPath: string;
  launchArguments: string;
  workingDirectory: string;
  customIconPath: string;
  websiteIconBase64: string;
  generatedIconBase64: string;
  iconSource: IconSource;
  iconColor: string;
  iconText: string;
}

/** What a caller may open the dialog with: any field may be missing. */
export type InitialDraft = Partial<EntryDraft>;

export interface CroppedImage {
  image: string;
  radii: CornerRadii;
  /** The side of the cropped image, in pixels. */
  side: number;
}

export interface EntryFormState {
  entryKind: EntryKind;
  displayName: string;
  targetPath: string;
  launchArguments: string;
  workingDirectory: string;
  customIconPath: string;
  iconSource: IconSource;
  iconColor: string;
  iconText: string;
  targetPreview: string;
  targetPreviewLoading: boolean;
  customPreview: string;
  customPreviewLoading: boolean;
  websiteCandidates: string[];
  websiteIcon: string;
  extractionFinished: boolean;
  /** The text icon as the crop editor left it; "" renders it from the text. */
  croppedTextIcon: string;
  croppedImages: CroppedImage[];
}

export const MAX_WEBSITE_CANDIDATES = 6;
export const MAX_DISPLAY_NAME = 64;

const text = (value: string | null | undefined) => value ?? "";

export function emptyEntryState(entryKind: EntryKind = "app"): EntryFormState {
  return {
    entryKind,
    displayName: "",
    targetPath: "",
    launchArguments: "",
    workingDirectory: "",
    customIconPath: "",
    iconSource: "text",
    iconColor: "ocean",
    iconText: "D",
    targetPreview: "",
    targetPreviewLoading: false,
    customPreview: "",
    customPreviewLoading: false,
    websiteCandidates: [],
    websiteIcon: "",
    extractionFinished: false,
    croppedTextIcon: "",
    croppedImages: [],
  };
}

export function initialEntryState(draft: InitialDraft | null | undefined): EntryFormState {
  if (draft === null || draft === undefined) return emptyEntryState();
  const targetPath = text(draft.targetPath);
  const generated = text(draft.generatedIconBase64);
  const customIconPath = text(draft.customIconPath);
  const entryKind: EntryKind = draft.entryKind ?? (looksLikeWebsite(targetPath) ? "website" : "app");
  const iconSource: IconSource =
    draft.iconSource ?? (generated !== "" ? "text" : customIconPath.trim() !== "" ? "custom" : "target");
  const websiteIcon = text(draft.websiteIconBase64);
  const targetPreview = entryKind === "app" && iconSource === "target" ? generated : "";
  const customPreview = iconSource === "custom" ? generated : "";
  return {
    ...emptyEntryState(entryKind),
    displayName: text(draft.displayName),
    targetPath,
    launchArguments: text(draft.launchArguments),
    workingDirectory: text(draft.workingDirectory),
    customIconPath,
    iconSource,
    iconColor: draft.iconColor || "none",
    iconText: text(draft.iconText),
    targetPreview,
    targetPreviewLoading: entryKind === "app" && targetPath.trim() !== "" && targetPreview === "",
    customPreview,
    customPreviewLoading: customIconPath.trim() !== "" && customPreview === "",
    websiteCandidates: websiteIcon !== "" ? [websiteIcon] : [],
    websiteIcon,
    extractionFinished: websiteIcon !== "",
    croppedTextIcon: iconSource === "text" ? generated : "",
  };
}

export function effectiveName(state: Pick<EntryFormState, "entryKind" | "displayName" | "targetPath">): string {
  const name = state.displayName.trim();
  if (name !== "") return name;
  if (state.entryKind === "website") return websiteHostname(state.targetPath);
  return state.targetPath.trim() === "" ? "" : pathDisplayName(state.targetPath);
}

/** The target as it is saved: the normalised address for a website. */
export function savedTarget(kind: EntryKind, target: string): string {
  return kind === "website" ? normalizeWebsiteUrl(target) : target.trim();
}

/** `icons` then `icon_base64`, empty ones left out, each once, at most six. */
export function websiteCandidatesOf(answer: { icons?: readonly string[] | null; icon_base64?: string | null }): string[] {
  const all = [...(answer.icons ?? []), answer.icon_base64 ?? ""].filter((icon) => typeof icon === "string" && icon !== "");
  return [...new Set(all)].slice(0, MAX_WEBSITE_CANDIDATES);
}

/** The image the chosen source stands for; the text icon is given by the caller. */
export function chosenImage(state: EntryFormState, textIcon: string): string {
  if (state.iconSource === "text") return textIcon;
  if (state.iconSource === "custom") return state.customPreview;
  return state.entryKind === "website" ? state.websiteIcon : state.targetPreview;
}

export function canSubmit(state: EntryFormState, textIcon: string, submitting: boolean): boolean {
  if (submitting) return false;
  if (effectiveName(state) === "" || savedTarget(state.entryKind, state.targetPath) === "") return false;
  if (state.iconSource === "custom" && (state.customPreview === "" || state.customPreviewLoading)) return false;
  if (state.iconSource === "text" && textIcon === "") return false;
  if (state.iconSource !== "text" && state.iconColor !== "none" && chosenImage(state, textIcon) === "") return false;
  return true;
}

export type GeneratedIconChoice =
  | { kind: "draft"; image: string }
  | { kind: "text"; image: string }
  | { kind: "composite"; image: string; colorId: string; cropped: CroppedImage | undefined }
  | { kind: "cropped"; image: string }
  | { kind: "none" };

/** Which generated icon a save sends; "composite" still has to be drawn. */
export function chooseGeneratedIcon(
  state: EntryFormState,
  draft: InitialDraft | null | undefined,
  textIcon: string,
): GeneratedIconChoice {
  const image = chosenImage(state, textIcon);
  const cropped = state.croppedImages.find((entry) => entry.image === image && image !== "");
  const draftGenerated = text(draft?.generatedIconBase64);
  if (draft !== null && draft !== undefined && draftGenerated !== "" && cropped === undefined) {
    const start = initialEntryState(draft);
    const unchanged =
      state.iconSource === start.iconSource &&
      state.iconColor === start.iconColor &&
      savedTarget(state.entryKind, state.targetPath) === savedTarget(start.entryKind, start.targetPath) &&
      (state.iconSource !== "custom" || state.customIconPath.trim() === start.customIconPath.trim()) &&
      (state.iconSource !== "text" || iconTextOf(state.iconText) === iconTextOf(start.iconText));
    if (unchanged) return { kind: "draft", image: draftGenerated };
  }
  if (state.iconSource === "text") return { kind: "text", image: textIcon };
  if (state.iconColor !== "none") return { kind: "composite", image, colorId: state.iconColor, cropped };
  if (cropped !== undefined && !(state.entryKind === "website" && state.iconSource === "target")) return { kind: "cropped", image };
  return { kind: "none" };
}

/** The draft handed on by a save, with the generated icon already drawn. */
export function buildEntryDraft(state: EntryFormState, generatedIconBase64: string): EntryDraft {
  const app = state.entryKind === "app";
  return {
    entryKind: state.entryKind,
    displayName: effectiveName(state),
    targetPath: savedTarget(state.entryKind, state.targetPath),
    launchArguments: app ? state.launchArguments.trim() : "",
    workingDirectory: app ? state.workingDirectory.trim() : "",
    customIconPath: state.iconSource === "custom" ? state.customIconPath.trim() : "",
    websiteIconBase64:
      !app && state.iconSource === "target" && state.iconColor === "none" ? state.websiteIcon : "",
    generatedIconBase64,
    iconSource: state.iconSource,
    iconColor: state.iconColor,
    iconText: state.iconSource === "text" ? iconTextOf(state.iconText) : "",
  };
}

/** Choosing a source: text fills an empty text from the name and trades "none" for a colour. */
export function selectIconSource(state: EntryFormState, source: IconSource, randomColor: () => PaletteId): EntryFormState {
  if (source !== "text") return { ...state, iconSource: source };
  return {
    ...state,
    iconSource: "text",
    iconText: state.iconText === "" ? iconTextOf(effectiveName(state)) : state.iconText,
    iconColor: state.iconColor === "none" ? randomColor() : state.iconColor,
  };
}

/** A new target drops every crop; a website starts its icon over, an app waits for a new preview. */
export function withTarget(state: EntryFormState, targetPath: string): EntryFormState {
  const next: EntryFormState = { ...state, targetPath, croppedImages: [] };
  if (state.entryKind === "website") {
    return { ...next, websiteCandidates: [], websiteIcon: "", extractionFinished: false, iconSource: "target", iconColor: "none" };
  }
  return { ...next, targetPreview: "", targetPreviewLoading: targetPath.trim() !== "" };
}
