// The launchpad's import flow: drops from the native drop target and the
// window's own drag events, the confirmation of several dropped items,
// adding and editing icons through the icon entry dialog, new files from the
// background menu, and the placement requests with which the grid shows the
// icons that were added.

import { useCallback, useEffect, useRef, useState } from "react";
import { invoke, listen } from "../../ipc";
import { NATIVE_FILE_DRAG_EVENT } from "../../ipc/events";
import { useI18n } from "../../i18n";
import { errorText } from "../../lib/errors";
import { useToast } from "../../toast/ToastProvider";
import type { EntryDraft, InitialDraft } from "../../dialogs/addIcon/entryDraft";
import type { ImportPlacementRequest } from "../shared/useImportPlacement";
import { iconStore as pageIconStore, useIconStore, type IconStore } from "../iconStore";
import type { IconListItem } from "../../layout/types";
import { newIconKeys } from "../../layout/slots";
import {
  createInputOfDropped,
  droppedDraftOf,
  entryDraftOfDropped,
  itemsOfNativePayload,
  normalizeDropItems,
  pathsOfUriList,
  RepeatedDropFilter,
  type DropItemInput,
  type DroppedDraft,
} from "./dropItems";

export type NewFileKind = "folder" | "text" | "word" | "excel" | "powerpoint";

interface ImportStats {
  imported_count: number;
  duplicate_count: number;
  invalid_count: number;
}

interface NewFileResult {
  name: string;
  path: string;
}

export const DROP_PREVIEW_SIZE = 48;

export interface ImportControllerOptions {
  store?: IconStore;
  /** For tests: the clock of the repeated-drop filter. */
  now?: () => number;
}

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function dataUriOf(image: string | null | undefined): string {
  if (image === null || image === undefined || image === "") return "";
  return image.startsWith("data:") ? image : `data:image/png;base64,${image}`;
}

function previewOf(path: string): Promise<string> {
  return invoke<string | null>("get_drag_preview_icon", { path, iconSize: DROP_PREVIEW_SIZE }).then(
    (answer) => (typeof answer === "string" ? answer : ""),
    () => "",
  );
}

/** The edit draft of an icon; a website keeps its picture as the website icon. */
export function editDraftOf(icon: IconListItem, customName: string | undefined, editSource: string): InitialDraft {
  const iconSource = (icon.icon_source || (icon.custom_icon_path ? "custom" : "target")) as EntryDraft["iconSource"];
  const website = icon.item_type === "website";
  const websiteTarget = website && iconSource === "target";
  return {
    entryKind: website ? "website" : "app",
    displayName: customName !== undefined && customName !== "" ? customName : icon.name,
    targetPath: icon.target_path || icon.path,
    launchArguments: icon.launch_arguments ?? "",
    workingDirectory: icon.working_directory ?? "",
    customIconPath: icon.custom_icon_path ?? "",
    websiteIconBase64: websiteTarget ? editSource || dataUriOf(icon.icon_base64) : "",
    generatedIconBase64: websiteTarget ? "" : editSource,
    iconSource,
    iconColor: icon.icon_color || "none",
    iconText: icon.icon_text ?? "",
  };
}

export function useLaunchpadImportController(options: ImportControllerOptions = {}) {
  const store = options.store ?? pageIconStore;
  const { t } = useI18n();
  const toast = useToast();
  const editRequestedIcon = useIconStore((s) => s.editRequestedIcon, store);

  const [isExternalDragActive, setExternalDragActive] = useState(false);
  const [isImportingDrop, setImportingDrop] = useState(false);
  const [pendingDropDrafts, setPendingDropDraftsState] = useState<DroppedDraft[]>([]);
  const [editingDropIndex, setEditingDropIndex] = useState<number | null>(null);
  const [editingIcon, setEditingIcon] = useState<IconListItem | null>(null);
  const [addIconInitialDraft, setAddIconInitialDraft] = useState<InitialDraft | null>(null);
  const [addIconDialogOpen, setAddIconDialogOpen] = useState(false);
  const [importPlacementRequest, setImportPlacementRequest] = useState<ImportPlacementRequest | null>(null);

  const pending = useRef<DroppedDraft[]>([]);
  const busy = useRef(false);
  const heldDrop = useRef<DropItemInput[] | null>(null);
  const rememberedKeys = useRef<Set<string>>(new Set());
  const targetGroupId = useRef<string | null>(null);
  const dropGeneration = useRef(0);
  const editGeneration = useRef(0);
  // Per dropped item: an edit's preview outranks the drop's first one, whichever answers last.
  const previewVersions = useRef(new Map<string, number>());
  const placementToken = useRef(0);
  const editingDropRef = useRef<number | null>(null);
  const editingIconRef = useRef<IconListItem | null>(null);
  const mounted = useRef(true);
  const clock = options.now;
  const [repeatedDrops] = useState(() => new RepeatedDropFilter(clock));

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const setPending = useCallback((next: DroppedDraft[] | ((list: DroppedDraft[]) => DroppedDraft[])) => {
    const list = typeof next === "function" ? next(pending.current) : next;
    pending.current = list;
    setPendingDropDraftsState(list);
  }, []);

  const setBusy = (on: boolean) => {
    busy.current = on;
    setImportingDrop(on);
  };

  const currentKeys = () => new Set(store.getState().icons.map((icon) => icon.id));

  /** Reloads the icons; a failed load is an error here. */
  const reloadIcons = async (): Promise<IconListItem[]> => {
    await store.fetchIcons();
    const state = store.getState();
    if (state.error !== null) throw new Error(state.error);
    return state.icons;
  };

  const requestImportPlacement = useCallback((iconKeys: string[], groupId: string | null = null) => {
    if (iconKeys.length === 0) return;
    setImportPlacementRequest({ token: ++placementToken.current, iconKeys, targetGroupId: groupId });
  }, []);

  const openDialog = (start: InitialDraft | null) => {
    setAddIconInitialDraft(start);
    setAddIconDialogOpen(true);
  };

  const setEditMarkers = (dropIndex: number | null, icon: IconListItem | null) => {
    editingDropRef.current = dropIndex;
    editingIconRef.current = icon;
    setEditingDropIndex(dropIndex);
    setEditingIcon(icon);
  };

  // ---- Drops ----
  const processDrop = (items: Array<{ path: string; displayName: string }>) => {
    const generation = ++dropGeneration.current;
    setPending([]);
    const drafts = items.map(droppedDraftOf);
    if (drafts.length === 1) {
      rememberedKeys.current = currentKeys();
      targetGroupId.current = null;
      setEditMarkers(null, null);
      openDialog(entryDraftOfDropped(drafts[0]!));
      return;
    }
    setPending(drafts);
    previewVersions.current = new Map(drafts.map((draft) => [draft.key, 0]));
    void Promise.all(drafts.map((draft) => previewOf(draft.targetPath))).then((previews) => {
      if (!mounted.current || generation !== dropGeneration.current) return;
      const byKey = new Map(
        drafts.flatMap((draft, i) => (previewVersions.current.get(draft.key) === 0 ? [[draft.key, previews[i] ?? ""] as const] : [])),
      );
      setPending((list) => list.map((draft) => (byKey.has(draft.key) ? { ...draft, preview: byKey.get(draft.key)!, previewLoading: false } : draft)));
    });
  };

  const handleDrop = (raw: readonly DropItemInput[]) => {
    const items = normalizeDropItems(raw);
    if (items.length === 0) return;
    if (!repeatedDrops.accept(items.map((item) => item.path))) return;
    // A drop during an import waits for it; the import's end would otherwise replace the list it brought.
    if (busy.current) {
      heldDrop.current = items;
      return;
    }
    processDrop(items);
  };

  const finishBusy = () => {
    setBusy(false);
    const held = heldDrop.current;
    heldDrop.current = null;
    if (held !== null) processDrop(normalizeDropItems(held));
  };

  const onDragEvent = (type: "enter" | "over" | "drop" | "leave", items: readonly DropItemInput[]) => {
    if (type === "enter" || type === "over") setExternalDragActive(true);
    else if (type === "leave") {
      if (!busy.current) setExternalDragActive(false);
    } else {
      setExternalDragActive(false);
      handleDrop(items);
    }
  };
  const dragHandler = useRef(onDragEvent);
  dragHandler.current = onDragEvent;

  // The native drop target of the window.
  useEffect(() => {
    let active = true;
    let unlisten: (() => void) | null = null;
    listen<unknown>(NATIVE_FILE_DRAG_EVENT, (event) => {
      const payload = event.payload as { eventType?: unknown } | null;
      const type = payload?.eventType;
      if (type !== "enter" && type !== "drop" && type !== "leave") return;
      dragHandler.current(type, itemsOfNativePayload(payload));
    }).then(
      (fn) => {
        if (active) unlisten = fn;
        else fn();
      },
      (err: unknown) => console.error("Failed to listen for native file drags:", err),
    );
    return () => {
      active = false;
      unlisten?.();
    };
  }, []);

  // The window's own drag events: only drags that carry files count.
  useEffect(() => {
    const carriesFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).some((type) => type === "Files" || type === "text/uri-list");
    const onEnterOrOver = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      dragHandler.current(event.type === "dragenter" ? "enter" : "over", []);
    };
    const onLeave = (event: DragEvent) => {
      // Leaving a child element is no leave of the window.
      if (event.relatedTarget !== null) return;
      dragHandler.current("leave", []);
    };
    const onDrop = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      const paths = pathsOfUriList(event.dataTransfer?.getData("text/uri-list") ?? "");
      dragHandler.current("drop", paths.map((path) => ({ path })));
    };
    window.addEventListener("dragenter", onEnterOrOver);
    window.addEventListener("dragover", onEnterOrOver);
    window.addEventListener("dragleave", onLeave);
    window.addEventListener("drop", onDrop);
    return () => {
      window.removeEventListener("dragenter", onEnterOrOver);
      window.removeEventListener("dragover", onEnterOrOver);
      window.removeEventListener("dragleave", onLeave);
      window.removeEventListener("drop", onDrop);
    };
  }, []);

  const toggleDroppedDraft = useCallback(
    (index: number) => setPending((list) => list.map((draft, i) => (i === index ? { ...draft, selected: !draft.selected } : draft))),
    [setPending],
  );

  const dismissPendingDrop = useCallback(() => {
    if (busy.current) return;
    dropGeneration.current++;
    setPending([]);
  }, [setPending]);

  const handleEditDroppedDraft = (index: number) => {
    const draft = pending.current[index];
    if (draft === undefined) return;
    setEditMarkers(index, null);
    openDialog(entryDraftOfDropped(draft));
  };

  const handleSaveDroppedDraft = async (entry: EntryDraft) => {
    const index = editingDropRef.current;
    const draft = index === null ? undefined : pending.current[index];
    if (index === null || draft === undefined) return;
    const generation = dropGeneration.current;
    const merged: DroppedDraft = {
      ...draft,
      selected: true,
      displayName: entry.displayName,
      targetPath: entry.targetPath,
      launchArguments: entry.launchArguments,
      workingDirectory: entry.workingDirectory,
      customIconPath: entry.customIconPath,
      websiteIconBase64: entry.websiteIconBase64,
      generatedIconBase64: entry.generatedIconBase64,
      iconSource: entry.iconSource,
      iconColor: entry.iconColor,
      iconText: entry.iconText,
      preview: entry.generatedIconBase64,
      previewLoading: entry.generatedIconBase64 === "",
    };
    const version = (previewVersions.current.get(draft.key) ?? 0) + 1;
    previewVersions.current.set(draft.key, version);
    setPending((list) => list.map((d) => (d.key === draft.key ? merged : d)));
    if (entry.generatedIconBase64 !== "") return;
    const preview = await previewOf(entry.customIconPath.trim() !== "" ? entry.customIconPath : entry.targetPath);
    if (!mounted.current || generation !== dropGeneration.current || previewVersions.current.get(draft.key) !== version) return;
    setPending((list) => list.map((d) => (d.key === draft.key ? { ...d, preview, previewLoading: false } : d)));
  };

  const handleConfirmDroppedImport = async () => {
    const list = pending.current;
    const selected = list.filter((draft) => draft.selected);
    if (selected.length === 0 || busy.current) return;
    setBusy(true);
    const before = currentKeys();
    const totals = { imported: 0, duplicate: 0, invalid: 0 };
    const failed = new Set<string>();
    try {
      for (const draft of selected) {
        try {
          const stats = await invoke<ImportStats>("create_icon_entry", { input: createInputOfDropped(draft) });
          totals.imported += count(stats?.imported_count);
          totals.duplicate += count(stats?.duplicate_count);
          totals.invalid += count(stats?.invalid_count);
        } catch (err) {
          console.error("Failed to import dropped item:", err);
          failed.add(draft.key);
          totals.invalid += 1;
        }
      }
      const icons = await reloadIcons();
      if (totals.imported > 0) requestImportPlacement(newIconKeys(before, icons));
      const summary = t("导入完成：新增 {imported} 项，重复 {duplicate} 项，无效 {invalid} 项。", totals);
      const options = { key: "launchpad-import-drop", title: t("启动台") };
      if (totals.imported > 0) toast.success(summary, { ...options, duration: 3600 });
      else toast.info(summary, { ...options, duration: 3200 });
      if (failed.size > 0) {
        setPending((current) => current.filter((draft) => failed.has(draft.key)));
        toast.error(t("部分项目未能导入，未完成的项目已保留，请检查后重试。"), {
          key: "launchpad-import-drop-error",
          title: t("启动台"),
          duration: 8000,
        });
      } else {
        setPending([]);
      }
    } catch (err) {
      console.error("Failed to import dropped paths:", err);
      toast.error(t("导入失败，项目已保留。请检查文件是否可访问后重试。"), {
        key: "launchpad-import-drop",
        title: t("启动台"),
        duration: 8000,
      });
    } finally {
      if (mounted.current) finishBusy();
    }
  };

  // ---- Adding and editing ----
  const handleAddIcons = useCallback((groupId?: string | null) => {
    rememberedKeys.current = new Set(store.getState().icons.map((icon) => icon.id));
    targetGroupId.current = groupId ?? null;
    setEditMarkers(null, null);
    openDialog(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store]);

  const handleIconCreated = async () => {
    // The dialog closes right after this call, which forgets the group.
    const group = targetGroupId.current;
    const before = rememberedKeys.current;
    setBusy(true);
    try {
      const icons = await reloadIcons();
      requestImportPlacement(newIconKeys(before, icons), group);
    } catch (err) {
      console.error("Failed to reload icons after adding one:", err);
    } finally {
      targetGroupId.current = null;
      if (mounted.current) finishBusy();
    }
  };

  const handleAddIconDialogOpenChange = (open: boolean) => {
    if (!open) {
      targetGroupId.current = null;
      setAddIconInitialDraft(null);
      setEditMarkers(null, null);
    }
    setAddIconDialogOpen(open);
  };

  useEffect(() => {
    const icon = editRequestedIcon;
    if (icon === null) return;
    const generation = ++editGeneration.current;
    void invoke<string | null>("get_icon_edit_source", { id: icon.id })
      .then(
        (answer) => (typeof answer === "string" ? answer : ""),
        () => "",
      )
      .then((editSource) => {
        if (!mounted.current || generation !== editGeneration.current) return;
        const customName = store.getState().customNames[icon.path];
        rememberedKeys.current = currentKeys();
        targetGroupId.current = null;
        setEditMarkers(null, icon);
        openDialog(editDraftOf(icon, customName, editSource));
        store.clearIconEditRequest();
      });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editRequestedIcon]);

  /** Failures reach the dialog, which shows them and stays open. */
  const handleSaveIconEdit = async (entry: EntryDraft) => {
    const icon = editingIconRef.current;
    if (icon === null) return;
    await invoke<null>("update_icon_entry", {
      input: {
        id: icon.id,
        displayName: entry.displayName,
        targetPath: entry.targetPath,
        launchArguments: entry.launchArguments,
        workingDirectory: entry.workingDirectory,
        customIconPath: entry.customIconPath,
        websiteIconBase64: entry.websiteIconBase64 || "",
        generatedIconBase64: entry.generatedIconBase64 || "",
        iconSource: entry.iconSource || "target",
        iconColor: entry.iconColor || "none",
        iconText: entry.iconText ?? "",
      },
    });
    // Only a saved edit replaces the custom name.
    await store.clearCustomName(icon.path);
    await store.fetchIcons();
    toast.success(t("“{name}”已更新。", { name: entry.displayName }), { key: "edit-icon-dialog-submit", title: t("编辑图标信息") });
  };

  // ---- New files ----
  const handleCreateNewFile = async (kind: NewFileKind) => {
    if (busy.current) return;
    setBusy(true);
    const before = currentKeys();
    try {
      const file = await invoke<NewFileResult>("create_new_file", { kind });
      if (typeof file?.path !== "string" || file.path === "") throw new Error("The new file has no path");
      await invoke<ImportStats>("create_icon_entry", {
        input: { displayName: file.name ?? "", targetPath: file.path, iconSource: "target", origin: "new" },
      });
      const icons = await reloadIcons();
      requestImportPlacement(newIconKeys(before, icons), targetGroupId.current);
    } catch (err) {
      toast.error(t("新建文件失败：{error}", { error: errorText(err) }), { key: "launchpad-create-new-file", title: t("新建") });
    } finally {
      targetGroupId.current = null;
      if (mounted.current) finishBusy();
    }
  };

  return {
    addIconDialogOpen,
    addIconInitialDraft,
    dismissPendingDrop,
    editingDropIndex,
    editingIcon,
    handleAddIconDialogOpenChange,
    handleAddIcons,
    handleConfirmDroppedImport,
    handleEditDroppedDraft,
    handleCreateNewFile,
    handleIconCreated,
    handleSaveDroppedDraft,
    handleSaveIconEdit,
    importPlacementRequest,
    isExternalDragActive,
    isImportingDrop,
    pendingDropDrafts,
    requestImportPlacement,
    toggleDroppedDraft,
  };
}

export type LaunchpadImportController = ReturnType<typeof useLaunchpadImportController>;
