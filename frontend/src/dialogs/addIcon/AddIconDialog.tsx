// The icon entry dialog: one form for adding an app, file, folder or website,
// for editing an icon and for refining a dropped item. It creates the entry
// itself, or, in edit mode, hands the finished draft to its caller.

import { Check, ChevronDown, ChevronUp, FolderOpen, Image as ImageIcon, Loader2, Plus, TriangleAlert, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { invoke, openDialog } from "../../ipc";
import { useI18n } from "../../i18n";
import { errorText } from "../../lib/errors";
import { useToast } from "../../toast/ToastProvider";
import { useModalFocus } from "../../controls/useModalFocus";
import {
  buildEntryDraft,
  canSubmit,
  chooseGeneratedIcon,
  effectiveName,
  emptyEntryState,
  initialEntryState,
  MAX_DISPLAY_NAME,
  selectIconSource,
  websiteCandidatesOf,
  withTarget,
  type EntryDraft,
  type EntryFormState,
  type EntryKind,
  type IconSource,
  type InitialDraft,
} from "./entryDraft";
import { IconCropEditor } from "./IconCropEditor";
import {
  compositeIconOnPaletteColor,
  FINAL_ICON_SIDE,
  ICON_PALETTE,
  iconTextOf,
  paletteEntry,
  radiiAtSide,
  randomPaletteColor,
  renderTextIcon,
  type CornerRadii,
} from "./iconImages";
import { normalizeWebsiteUrl } from "./websiteAddress";

export type { EntryDraft, InitialDraft } from "./entryDraft";

export interface AddIconDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated?: (entry: { displayName: string; targetPath: string }) => void;
  initialDraft?: InitialDraft | null;
  /** Edit mode: saving hands the draft here instead of creating an entry. */
  onSubmitDraft?: (draft: EntryDraft) => Promise<void>;
}

interface ImportStats {
  imported_count: number;
  duplicate_count: number;
  invalid_count: number;
}

interface WebsiteIconResult {
  url?: string;
  title?: string;
  icon_base64?: string;
  icons?: string[];
}

type CropRequest =
  | { kind: "target"; image: string }
  | { kind: "website"; index: number; image: string }
  | { kind: "custom"; image: string }
  | { kind: "text"; image: string };

export const PREVIEW_DELAY_MS = 280;
export const PREVIEW_ICON_SIZE = 256;
export const CUSTOM_ICON_EXTENSIONS = ["ico", "png", "jpg", "jpeg", "bmp", "webp", "exe", "dll"];

// Each draft object opens its own session of the form.
const draftSessions = new WeakMap<object, number>();
let nextSession = 1;
function sessionOf(draft: InitialDraft | null | undefined): number {
  if (draft === null || draft === undefined) return 0;
  let id = draftSessions.get(draft);
  if (id === undefined) draftSessions.set(draft, (id = nextSession++));
  return id;
}

export function AddIconDialog(props: AddIconDialogProps) {
  if (!props.open) return null;
  return <AddIconDialogBody key={sessionOf(props.initialDraft)} {...props} />;
}

export default AddIconDialog;

const FIELD =
  "h-9 w-full rounded-lg border border-black/10 bg-white px-3 text-sm text-zinc-900 outline-none placeholder:text-zinc-400 focus:ring-2 focus:ring-[var(--ring,#087eb0)] disabled:opacity-60 dark:border-white/15 dark:bg-zinc-800 dark:text-zinc-100 dark:placeholder:text-zinc-500";
const BUTTON =
  "inline-flex h-9 shrink-0 items-center whitespace-nowrap justify-center gap-1.5 rounded-lg border border-black/10 bg-white px-3 text-sm text-zinc-800 hover:bg-zinc-50 focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)] focus-visible:outline-none disabled:opacity-50 dark:border-white/15 dark:bg-zinc-800 dark:text-zinc-100 dark:hover:bg-zinc-700";
const PRIMARY =
  "inline-flex h-9 items-center justify-center gap-1.5 rounded-lg bg-[var(--primary,#087eb0)] px-4 text-sm font-medium text-white hover:brightness-110 focus-visible:ring-2 focus-visible:ring-[var(--ring,#087eb0)] focus-visible:ring-offset-2 focus-visible:outline-none disabled:opacity-50";

function AddIconDialogBody({ onOpenChange, onCreated, initialDraft, onSubmitDraft }: AddIconDialogProps) {
  const { t } = useI18n();
  const toast = useToast();
  const editMode = onSubmitDraft !== undefined;
  const draft = initialDraft ?? null;
  const start = useMemo(() => initialEntryState(draft), [draft]);
  const [state, setState] = useState<EntryFormState>(start);
  const [targetMenuOpen, setTargetMenuOpen] = useState(false);
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const [extracting, setExtracting] = useState(false);
  const [extractionError, setExtractionError] = useState("");
  const [crop, setCrop] = useState<CropRequest | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [customPickToken, setCustomPickToken] = useState(0);

  const dialogRef = useRef<HTMLDivElement>(null);
  const targetFieldRef = useRef<HTMLInputElement>(null);
  const targetMenuRef = useRef<HTMLDivElement>(null);
  const mounted = useRef(true);
  const targetGeneration = useRef(0);
  const customGeneration = useRef(0);
  const extractGeneration = useRef(0);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const close = useCallback(() => {
    if (!submitting) onOpenChange(false);
  }, [onOpenChange, submitting]);

  useModalFocus(dialogRef, {
    initialFocus: targetFieldRef,
    active: crop === null,
    onEscape: () => {
      if (targetMenuOpen) setTargetMenuOpen(false);
      else close();
    },
  });

  const update = (patch: Partial<EntryFormState> | ((s: EntryFormState) => EntryFormState)) =>
    setState((s) => (typeof patch === "function" ? patch(s) : { ...s, ...patch }));

  // ---- Target preview (apps) ----
  const draftGenerated = draft?.generatedIconBase64 ?? "";
  useEffect(() => {
    const generation = ++targetGeneration.current;
    if (state.entryKind !== "app") return;
    const target = state.targetPath.trim();
    if (target === "") return;
    const keepsDraftIcon =
      draft !== null && start.entryKind === "app" && start.iconSource === "target" && draftGenerated !== "" && target === start.targetPath.trim();
    if (keepsDraftIcon) return;
    const timer = setTimeout(() => {
      invoke<string | null>("get_drag_preview_icon", { path: target, iconSize: PREVIEW_ICON_SIZE })
        .then((answer) => (typeof answer === "string" ? answer : ""))
        .catch(() => "")
        .then((preview) => {
          if (!mounted.current || generation !== targetGeneration.current) return;
          update({ targetPreview: preview, targetPreviewLoading: false });
        });
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.entryKind, state.targetPath]);

  // ---- Custom icon preview ----
  useEffect(() => {
    const generation = ++customGeneration.current;
    const path = state.customIconPath.trim();
    if (path === "") return;
    const keepsDraftIcon =
      draft !== null && start.iconSource === "custom" && draftGenerated !== "" && path === start.customIconPath.trim() && customPickToken === 0;
    if (keepsDraftIcon) return;
    const timer = setTimeout(() => {
      invoke<string | null>("get_custom_icon_source", { path })
        .then((answer) => (typeof answer === "string" ? answer : ""))
        .catch(() => "")
        .then((preview) => {
          if (!mounted.current || generation !== customGeneration.current) return;
          update({ customPreview: preview, customPreviewLoading: false });
        });
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.customIconPath, customPickToken]);

  const name = effectiveName(state);
  const textIcon = useMemo(
    () => state.croppedTextIcon || renderTextIcon(iconTextOf(state.iconText), state.iconColor),
    [state.croppedTextIcon, state.iconText, state.iconColor],
  );
  const submittable = canSubmit(state, textIcon, submitting);
  const website = state.entryKind === "website";
  const normalizedAddress = website ? normalizeWebsiteUrl(state.targetPath) : "";

  // ---- Changes ----
  const changeKind = (kind: EntryKind) => {
    if (submitting || kind === state.entryKind) return;
    targetGeneration.current++;
    customGeneration.current++;
    extractGeneration.current++;
    setExtracting(false);
    setExtractionError("");
    setCrop(null);
    setState(emptyEntryState(kind));
    targetFieldRef.current?.focus();
  };

  const changeTarget = (value: string) => {
    setCrop(null);
    if (website) {
      extractGeneration.current++;
      setExtracting(false);
      setExtractionError("");
    }
    update((s) => withTarget(s, value));
  };

  const chooseSource = (source: IconSource) => update((s) => selectIconSource(s, source, () => randomPaletteColor()));

  const chooseColor = (colorId: string) => update({ iconColor: colorId, croppedTextIcon: "" });

  const typeIconText = (value: string) => update({ iconText: iconTextOf(value), iconSource: "text", croppedTextIcon: "" });

  // ---- Website extraction ----
  const extract = async () => {
    const address = normalizeWebsiteUrl(state.targetPath);
    if (address === "" || extracting) return;
    const generation = ++extractGeneration.current;
    setExtracting(true);
    setExtractionError("");
    update((s) => ({ ...s, targetPath: address, websiteCandidates: [], websiteIcon: "", extractionFinished: false, iconSource: "target" }));
    try {
      const answer = await invoke<WebsiteIconResult>("extract_website_icon", { url: address });
      if (!mounted.current || generation !== extractGeneration.current) return;
      const candidates = websiteCandidatesOf(answer ?? {});
      update((s) => {
        const url = typeof answer?.url === "string" && answer.url !== "" ? answer.url : s.targetPath;
        const title = typeof answer?.title === "string" ? answer.title.trim() : "";
        const next = { ...s, targetPath: url, websiteCandidates: candidates, websiteIcon: candidates[0] ?? "", extractionFinished: true };
        if (s.displayName.trim() === "") next.displayName = title !== "" ? title : effectiveName({ ...next, displayName: "" });
        return next;
      });
    } catch (err) {
      if (!mounted.current || generation !== extractGeneration.current) return;
      setExtractionError(errorText(err));
    } finally {
      if (mounted.current && generation === extractGeneration.current) setExtracting(false);
    }
  };

  // ---- File pickers ----
  const toastOptions = (key: string) => ({ key, title: t("添加图标") });
  const pickTarget = async (directory: boolean) => {
    setTargetMenuOpen(false);
    const title = directory ? t("选择文件夹") : t("选择文件");
    try {
      const picked = await openDialog({ title, directory, multiple: false });
      if (typeof picked === "string" && picked !== "" && mounted.current) changeTarget(picked);
    } catch (err) {
      toast.error(t("选择目标失败：{error}", { error: errorText(err) }), toastOptions("add-icon-dialog-target"));
    }
  };
  const pickWorkingDirectory = async () => {
    try {
      const picked = await openDialog({ title: t("选择工作目录"), directory: true, multiple: false });
      if (typeof picked === "string" && picked !== "" && mounted.current) update({ workingDirectory: picked });
    } catch (err) {
      toast.error(t("选择工作目录失败：{error}", { error: errorText(err) }), toastOptions("add-icon-dialog-working-directory"));
    }
  };
  const pickCustomIcon = async () => {
    try {
      const picked = await openDialog({
        title: t("选择自定义图标"),
        multiple: false,
        filters: [{ name: t("图标文件"), extensions: CUSTOM_ICON_EXTENSIONS }],
      });
      if (typeof picked !== "string" || picked === "" || !mounted.current) return;
      setCustomPickToken((n) => n + 1);
      update((s) => ({ ...s, customIconPath: picked, customPreview: "", customPreviewLoading: true, iconSource: "custom", croppedImages: [] }));
    } catch (err) {
      toast.error(t("选择自定义图标失败：{error}", { error: errorText(err) }), toastOptions("add-icon-dialog-custom-icon"));
    }
  };

  // A press outside the target menu closes it.
  useEffect(() => {
    if (!targetMenuOpen) return;
    const onDown = (event: PointerEvent) => {
      if (targetMenuRef.current !== null && event.target instanceof Node && targetMenuRef.current.contains(event.target)) return;
      setTargetMenuOpen(false);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [targetMenuOpen]);

  // ---- Cropping ----
  const openCrop = (request: CropRequest) => {
    if (submitting || request.image === "") return;
    setCrop(request);
  };
  const applyCrop = (image: string, colorId: string, radii: CornerRadii, side: number) => {
    const request = crop;
    setCrop(null);
    if (request === null) return;
    update((s) => {
      const croppedImages = [...s.croppedImages, { image, radii, side }];
      const base = { ...s, iconColor: colorId, croppedImages };
      switch (request.kind) {
        case "target":
          return { ...base, targetPreview: image, iconSource: "target" };
        case "website": {
          const candidates = s.websiteCandidates.map((c, i) => (i === request.index ? image : c));
          return { ...base, websiteCandidates: candidates, websiteIcon: image, iconSource: "target" };
        }
        case "custom":
          return { ...base, customPreview: image, iconSource: "custom" };
        case "text":
          return { ...base, croppedTextIcon: image, iconSource: "text" };
      }
    });
  };

  // ---- Saving ----
  const submit = async () => {
    if (!canSubmit(state, textIcon, submitting)) return;
    setSubmitting(true);
    try {
      const choice = chooseGeneratedIcon(state, draft, textIcon);
      let generated = "";
      if (choice.kind === "composite") {
        const radii = choice.cropped === undefined ? undefined : radiiAtSide(choice.cropped.radii, choice.cropped.side, FINAL_ICON_SIDE);
        generated = await compositeIconOnPaletteColor(choice.image, choice.colorId, FINAL_ICON_SIDE, radii);
      } else if (choice.kind !== "none") {
        generated = choice.image;
      }
      const entry = buildEntryDraft(state, generated);
      if (onSubmitDraft !== undefined) {
        await onSubmitDraft(entry);
        onOpenChange(false);
        return;
      }
      const stats = await invoke<ImportStats>("create_icon_entry", { input: entry });
      if ((stats?.duplicate_count ?? 0) > 0) {
        toast.info(t("图标库中已经存在相同目标。"), toastOptions("add-icon-dialog-submit"));
        return;
      }
      onCreated?.({ displayName: entry.displayName, targetPath: entry.targetPath });
      toast.success(t("“{name}”已添加到图标库。", { name: entry.displayName }), toastOptions("add-icon-dialog-submit"));
      onOpenChange(false);
    } catch (err) {
      const error = errorText(err);
      if (editMode) toast.error(t("保存图标失败：{error}", { error }), { key: "add-icon-dialog-submit", title: t("编辑图标信息") });
      else toast.error(t("图标导入失败：{error}", { error }), toastOptions("add-icon-dialog-submit"));
    } finally {
      if (mounted.current) setSubmitting(false);
    }
  };

  const onFormKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Enter" && event.ctrlKey) {
      event.preventDefault();
      void submit();
    }
  };

  // ---- Rendering ----
  const colour = paletteEntry(state.iconColor);
  const targetStatus = (() => {
    if (website || state.targetPath.trim() === "") return null;
    if (state.targetPreviewLoading) return { tone: "muted", text: t("正在读取目标并提取图标...") } as const;
    if (state.targetPreview === "") return { tone: "warn", text: t("未能识别该路径或提取图标，仍可尝试添加。") } as const;
    return { tone: "ok", text: t("已识别目标并生成图标预览。") } as const;
  })();
  const websiteStatus = (() => {
    if (!website) return null;
    if (state.targetPath.trim() !== "" && normalizedAddress === "") return { tone: "warn", text: t("请输入有效的 HTTP 或 HTTPS 网页地址。") } as const;
    if (extracting) return { tone: "muted", text: t("正在读取网页并提取站点图标...") } as const;
    if (extractionError !== "") return { tone: "warn", text: t("网页图标提取失败：{error}", { error: extractionError }) } as const;
    if (state.websiteCandidates.length > 0) return { tone: "ok", text: t("已提取 {count} 个网页图标。", { count: state.websiteCandidates.length }) } as const;
    if (state.extractionFinished) return { tone: "muted", text: t("网页未提供可用图标，仍可继续添加。") } as const;
    return null;
  })();

  const tiles: ReactNode[] = [];
  if (website && state.websiteCandidates.length > 0) {
    state.websiteCandidates.forEach((candidate, index) => {
      const label = `${t("网页图标")} ${index + 1}`;
      tiles.push(
        <IconTileButton
          key={`site-${index}`}
          label={label}
          image={candidate}
          fill={colour.fill}
          chosen={state.iconSource === "target" && state.websiteIcon === candidate}
          disabled={submitting}
          onClick={() => {
            update({ websiteIcon: candidate, iconSource: "target" });
            openCrop({ kind: "website", index, image: candidate });
          }}
        />,
      );
    });
  } else {
    const image = website ? state.websiteIcon : state.targetPreview;
    tiles.push(
      <IconTileButton
        key="auto"
        label={website ? t("网页图标") : t("自动提取")}
        image={image}
        loading={!website && state.targetPreviewLoading}
        fill={colour.fill}
        chosen={state.iconSource === "target"}
        disabled={submitting}
        onClick={() => {
          chooseSource("target");
          if (image !== "") openCrop({ kind: "target", image });
        }}
      />,
    );
  }
  tiles.push(
    <IconTileButton
      key="text"
      label={t("文字图标")}
      image={textIcon}
      fill={state.croppedTextIcon !== "" ? colour.fill : null}
      chosen={state.iconSource === "text"}
      disabled={submitting}
      onClick={() => {
        chooseSource("text");
        if (textIcon !== "") openCrop({ kind: "text", image: textIcon });
      }}
    />,
  );
  if (state.customIconPath.trim() !== "") {
    const failed = !state.customPreviewLoading && state.customPreview === "";
    tiles.push(
      <IconTileButton
        key="custom"
        label={t("自定义图标")}
        image={state.customPreview}
        loading={state.customPreviewLoading}
        failed={failed}
        fill={colour.fill}
        chosen={state.iconSource === "custom"}
        disabled={submitting}
        onClick={() => {
          if (failed) {
            void pickCustomIcon();
            return;
          }
          chooseSource("custom");
          openCrop({ kind: "custom", image: state.customPreview });
        }}
      />,
    );
  } else {
    tiles.push(
      <button
        key="add-custom"
        type="button"
        aria-label={t("添加自定义图标")}
        disabled={submitting}
        onClick={() => void pickCustomIcon()}
        className="flex w-[4.5rem] flex-col items-center gap-1 text-xs text-zinc-600 disabled:opacity-50 dark:text-zinc-300"
      >
        <span className="flex size-16 items-center justify-center rounded-2xl border-2 border-dashed border-black/15 dark:border-white/20">
          <Plus className="size-5" aria-hidden />
        </span>
        <span className="w-full truncate text-center">{t("添加图标")}</span>
      </button>,
    );
  }

  const title = editMode ? t("编辑图标信息") : t("添加图标");
  const customFailed = state.customIconPath.trim() !== "" && !state.customPreviewLoading && state.customPreview === "";

  return (
    <>
      <div
        className="fixed inset-0 z-[200] flex items-center justify-center bg-black/45 p-4 backdrop-blur-[2px]"
        data-add-icon-dialog-backdrop=""
        onPointerDown={(event) => {
          if (event.target === event.currentTarget) close();
        }}
        onContextMenu={(event) => event.stopPropagation()}
      >
        <div
          ref={dialogRef}
          role="dialog"
          aria-modal="true"
          aria-labelledby="add-icon-dialog-title"
          aria-describedby="add-icon-dialog-description"
          data-testid="add-icon-dialog"
          data-entry-kind={state.entryKind}
          onKeyDown={onFormKeyDown}
          onPointerDown={(event) => event.stopPropagation()}
          className="flex max-h-[calc(100vh-2rem)] w-full max-w-2xl flex-col overflow-hidden rounded-2xl border border-black/10 bg-white text-zinc-900 shadow-2xl dark:border-white/10 dark:bg-zinc-900 dark:text-zinc-100"
        >
          <header className="flex items-start gap-3 border-b border-black/5 px-5 py-4 dark:border-white/10">
            <div className="min-w-0 flex-1">
              <h2 id="add-icon-dialog-title" className="text-base font-semibold">
                {title}
              </h2>
              <p id="add-icon-dialog-description" className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">
                {website ? t("输入网页地址并提取站点图标。") : t("选择目标后会自动生成名称和图标；需要时可继续配置高级启动选项。")}
              </p>
            </div>
            <button type="button" aria-label={t("关闭")} title={t("关闭")} disabled={submitting} onClick={close} className="rounded-lg p-1.5 opacity-70 hover:bg-black/5 hover:opacity-100 disabled:opacity-40 dark:hover:bg-white/10">
              <X className="size-4" aria-hidden />
            </button>
          </header>

          <form
            className="flex min-h-0 flex-1 flex-col"
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-5 py-4">
              <Row label={t("图标类型")}>
                <div role="tablist" aria-label={t("图标类型")} className="inline-flex rounded-lg bg-zinc-100 p-0.5 dark:bg-zinc-800">
                  {(["app", "website"] as const).map((kind) => (
                    <button
                      key={kind}
                      type="button"
                      role="tab"
                      aria-selected={state.entryKind === kind}
                      disabled={submitting}
                      onClick={() => changeKind(kind)}
                      className={`rounded-md px-4 py-1 text-sm ${state.entryKind === kind ? "bg-white font-medium shadow-sm dark:bg-zinc-700" : "text-zinc-600 dark:text-zinc-300"}`}
                    >
                      {kind === "app" ? t("应用") : t("网页")}
                    </button>
                  ))}
                </div>
              </Row>

              {website ? (
                <Row label={t("网页地址")} htmlFor="add-icon-target">
                  <div className="flex gap-2">
                    <input
                      id="add-icon-target"
                      ref={targetFieldRef}
                      className={FIELD}
                      value={state.targetPath}
                      disabled={extracting}
                      placeholder={`${t("例如：")}https://www.example.com`}
                      onChange={(event) => changeTarget(event.target.value)}
                      onBlur={() => {
                        if (!state.extractionFinished) void extract();
                      }}
                    />
                    <button type="button" className={BUTTON} disabled={normalizedAddress === "" || extracting || submitting} onClick={() => void extract()}>
                      {extracting && <Loader2 className="size-4 animate-spin" aria-hidden />}
                      {extracting ? t("正在提取...") : t("提取图标")}
                    </button>
                  </div>
                  {websiteStatus !== null && <StatusLine tone={websiteStatus.tone}>{websiteStatus.text}</StatusLine>}
                </Row>
              ) : (
                <Row label={t("选择目标")} htmlFor="add-icon-target">
                  <div className="flex gap-2">
                    <input
                      id="add-icon-target"
                      ref={targetFieldRef}
                      className={FIELD}
                      value={state.targetPath}
                      placeholder={t("输入程序、快捷方式、文件或文件夹路径")}
                      onChange={(event) => changeTarget(event.target.value)}
                    />
                    <div ref={targetMenuRef} className="relative">
                      <button
                        type="button"
                        className={BUTTON}
                        aria-haspopup="menu"
                        aria-expanded={targetMenuOpen}
                        disabled={submitting}
                        onClick={() => setTargetMenuOpen((v) => !v)}
                      >
                        <FolderOpen className="size-4" aria-hidden />
                        {t("选择目标")}
                        <ChevronDown className="size-3.5" aria-hidden />
                      </button>
                      {targetMenuOpen && (
                        <div role="menu" className="absolute right-0 z-10 mt-1 w-40 rounded-lg border border-black/10 bg-white p-1 shadow-lg dark:border-white/10 dark:bg-zinc-800">
                          <button type="button" role="menuitem" className="block w-full rounded-md px-3 py-1.5 text-left text-sm hover:bg-black/5 dark:hover:bg-white/10" onClick={() => void pickTarget(false)}>
                            {t("选择文件")}
                          </button>
                          <button type="button" role="menuitem" className="block w-full rounded-md px-3 py-1.5 text-left text-sm hover:bg-black/5 dark:hover:bg-white/10" onClick={() => void pickTarget(true)}>
                            {t("选择文件夹")}
                          </button>
                        </div>
                      )}
                    </div>
                  </div>
                  {targetStatus !== null && <StatusLine tone={targetStatus.tone}>{targetStatus.text}</StatusLine>}
                </Row>
              )}

              <Row label={t("图标颜色")}>
                <div className="flex flex-wrap items-center gap-2">
                  <div role="radiogroup" aria-label={t("图标颜色")} className="flex flex-wrap gap-1.5">
                    {ICON_PALETTE.map((entry) => (
                      <button
                        key={entry.id}
                        type="button"
                        role="radio"
                        aria-checked={state.iconColor === entry.id}
                        aria-label={t(entry.name)}
                        title={t(entry.name)}
                        data-palette-id={entry.id}
                        disabled={submitting}
                        onClick={() => chooseColor(entry.id)}
                        className={`size-6 rounded-full border border-black/15 dark:border-white/20 ${state.iconColor === entry.id ? "ring-2 ring-[var(--ring,#087eb0)] ring-offset-2 ring-offset-white dark:ring-offset-zinc-900" : ""}`}
                        style={entry.fill === null ? CHECKERBOARD : { background: entry.fill }}
                      />
                    ))}
                  </div>
                  <span className="text-sm text-zinc-600 dark:text-zinc-300">{t(colour.name)}</span>
                </div>
              </Row>

              <Row label={t("图标文字")} htmlFor="add-icon-text">
                <input
                  id="add-icon-text"
                  className={FIELD}
                  value={state.iconText}
                  placeholder={t("输入最多六个字符")}
                  disabled={submitting}
                  onChange={(event) => typeIconText(event.target.value)}
                />
                <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{t("最多使用六个字符生成图标，内容较长时会自动缩小并保持单行。")}</p>
              </Row>

              <Row label={t("图标预览")}>
                <div className="flex flex-wrap gap-3" data-testid="add-icon-tiles">
                  {tiles}
                </div>
                {customFailed && (
                  <StatusLine tone="warn">{t("未能从自定义文件提取图标，请重新选择。")}</StatusLine>
                )}
              </Row>

              <Row label={t("显示名称")} htmlFor="add-icon-name">
                <input
                  id="add-icon-name"
                  className={FIELD}
                  value={state.displayName}
                  maxLength={MAX_DISPLAY_NAME}
                  disabled={submitting}
                  placeholder={name !== "" ? t("留空则使用：{name}", { name }) : t("选择目标后自动生成")}
                  onChange={(event) => update({ displayName: event.target.value })}
                />
              </Row>

              {!website && (
                <Row label={t("高级启动选项")}>
                  <button type="button" className="inline-flex items-center gap-1 text-sm text-[var(--primary,#087eb0)]" aria-expanded={advancedOpen} onClick={() => setAdvancedOpen((v) => !v)}>
                    {advancedOpen ? <ChevronUp className="size-4" aria-hidden /> : <ChevronDown className="size-4" aria-hidden />}
                    {advancedOpen ? t("收起选项") : t("展开选项")}
                  </button>
                  {advancedOpen && (
                    <div className="mt-3 flex flex-col gap-3">
                      <label className="flex flex-col gap-1 text-sm">
                        <span>{t("启动参数")}</span>
                        <input
                          className={FIELD}
                          value={state.launchArguments}
                          disabled={submitting}
                          placeholder={t("例如：--profile work --new-window")}
                          onChange={(event) => update({ launchArguments: event.target.value })}
                        />
                        <span className="text-xs text-zinc-500 dark:text-zinc-400">{t("参数会原样写入快捷方式，不会修改目标路径。")}</span>
                      </label>
                      <div className="flex flex-col gap-1 text-sm">
                        <label htmlFor="add-icon-working-directory">{t("工作目录")}</label>
                        <div className="flex gap-2">
                          <input
                            id="add-icon-working-directory"
                            className={FIELD}
                            value={state.workingDirectory}
                            disabled={submitting}
                            placeholder={t("留空则使用目标文件所在目录")}
                            onChange={(event) => update({ workingDirectory: event.target.value })}
                          />
                          <button type="button" className={BUTTON} disabled={submitting} onClick={() => void pickWorkingDirectory()}>
                            {t("选择目录")}
                          </button>
                        </div>
                      </div>
                    </div>
                  )}
                </Row>
              )}
            </div>

            <footer className="flex justify-end gap-2 border-t border-black/5 px-5 py-3 dark:border-white/10">
              <button type="button" className={BUTTON} disabled={submitting} onClick={close}>
                {t("取消")}
              </button>
              <button type="submit" className={PRIMARY} disabled={!submittable} data-testid="add-icon-submit">
                {submitting && <Loader2 className="size-4 animate-spin" aria-hidden />}
                {submitting ? (editMode ? t("正在保存...") : t("正在添加...")) : editMode ? t("保存修改") : t("确认添加")}
              </button>
            </footer>
          </form>
        </div>
      </div>
      {crop !== null &&
        createPortal(
          <IconCropEditor key={crop.image} source={crop.image} initialColor={state.iconColor} onCancel={() => setCrop(null)} onApply={applyCrop} />,
          document.body,
        )}
    </>
  );
}

export const CHECKERBOARD: React.CSSProperties = {
  backgroundColor: "#ffffff",
  backgroundImage:
    "linear-gradient(45deg, #d4d4d8 25%, transparent 25%), linear-gradient(-45deg, #d4d4d8 25%, transparent 25%), linear-gradient(45deg, transparent 75%, #d4d4d8 75%), linear-gradient(-45deg, transparent 75%, #d4d4d8 75%)",
  backgroundSize: "10px 10px",
  backgroundPosition: "0 0, 0 5px, 5px -5px, -5px 0",
};

function Row({ label, htmlFor, children }: { label: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="grid gap-1.5 sm:grid-cols-[8rem_1fr] sm:gap-4">
      {htmlFor !== undefined ? (
        <label htmlFor={htmlFor} className="pt-2 text-sm font-medium text-zinc-700 dark:text-zinc-300">
          {label}
        </label>
      ) : (
        <span className="pt-2 text-sm font-medium text-zinc-700 dark:text-zinc-300">{label}</span>
      )}
      <div className="min-w-0">{children}</div>
    </div>
  );
}

function StatusLine({ tone, children }: { tone: "muted" | "warn" | "ok"; children: ReactNode }) {
  const colour = tone === "warn" ? "text-amber-600 dark:text-amber-400" : tone === "ok" ? "text-emerald-600 dark:text-emerald-400" : "text-zinc-500 dark:text-zinc-400";
  return (
    <p role="status" className={`mt-1.5 flex items-center gap-1.5 text-xs ${colour}`}>
      {tone === "warn" && <TriangleAlert className="size-3.5 shrink-0" aria-hidden />}
      {children}
    </p>
  );
}

function IconTileButton(props: {
  label: string;
  image: string;
  fill: string | null;
  chosen: boolean;
  disabled: boolean;
  loading?: boolean;
  failed?: boolean;
  onClick: () => void;
}) {
  const { t } = useI18n();
  const hasImage = props.image !== "";
  return (
    <button
      type="button"
      aria-label={hasImage ? t("编辑 {name}", { name: props.label }) : props.label}
      aria-pressed={props.chosen}
      title={hasImage ? t("裁剪图标") : undefined}
      disabled={props.disabled}
      onClick={props.onClick}
      data-icon-tile={props.label}
      className="flex w-[4.5rem] flex-col items-center gap-1 text-xs text-zinc-600 disabled:opacity-50 dark:text-zinc-300"
    >
      <span
        className={`relative flex size-16 items-center justify-center overflow-hidden rounded-2xl border ${props.chosen ? "border-[var(--primary,#087eb0)] ring-2 ring-[var(--primary,#087eb0)]" : "border-black/10 dark:border-white/15"}`}
        style={props.fill !== null && hasImage ? { background: props.fill } : undefined}
      >
        {props.loading ? (
          <Loader2 className="size-5 animate-spin" aria-hidden />
        ) : hasImage ? (
          <img src={props.image} alt="" className="size-12 object-contain" draggable={false} />
        ) : props.failed ? (
          <TriangleAlert className="size-5 text-amber-500" aria-hidden />
        ) : (
          <ImageIcon className="size-5 opacity-50" aria-hidden />
        )}
        {props.chosen && (
          <span className="absolute top-0.5 right-0.5 flex size-4 items-center justify-center rounded-full bg-[var(--primary,#087eb0)] text-white">
            <Check className="size-3" aria-hidden />
          </span>
        )}
      </span>
      <span className="w-full truncate text-center">{props.label}</span>
    </button>
  );
}
