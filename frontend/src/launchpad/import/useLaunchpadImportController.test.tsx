import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";
import type { IconListItem } from "../../layout/types";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { useLaunchpadImportController, editDraftOf } = await import("./useLaunchpadImportController");
const { createIconStore } = await import("../iconStore");
const { I18nProvider } = await import("../../i18n");
const { ToastProvider } = await import("../../toast/ToastProvider");

type Controller = ReturnType<typeof useLaunchpadImportController>;

const NATIVE = "pinnacove://native-file-drag";
const icon = (id: string, extra: Partial<IconListItem> = {}): IconListItem => ({ id, name: id, path: `C:\\entries\\${id}.lnk`, ...extra });

let library: IconListItem[];
let now: number;
let store: ReturnType<typeof createIconStore>;
let controller: Controller;

function Harness() {
  controller = useLaunchpadImportController({ store, now: () => now });
  return null;
}

function mount() {
  render(
    <I18nProvider>
      <ToastProvider>
        <Harness />
      </ToastProvider>
    </I18nProvider>,
  );
}

const calls = (cmd: string) => ipc.module.invoke.mock.calls.filter(([c]) => c === cmd).map(([, args]) => args as Record<string, unknown>);
const toast = (key: string) => document.querySelector(`[data-toast-key="${key}"]`);
const drop = (paths: string[], items?: Array<{ path: string; displayName?: string }>) =>
  act(() => ipc.deliver(NATIVE, { eventType: "drop", items: items ?? [], paths }));

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(async () => {
  now = 10_000;
  library = [icon("old")];
  ipc.handlers.clear();
  ipc.storeFor("settings.json").data = { settingsVersion: 15 };
  ipc.storeFor("customNames.json").data = {};
  ipc.handlers.set("get_icons", () => library);
  ipc.handlers.set("get_drag_preview_icon", ({ path }) => `data:preview,${String(path)}`);
  ipc.module.invoke.mockClear();
  ipc.module.listen.mockClear();
  store = createIconStore();
  await store.fetchIcons();
  mount();
  await waitFor(() => expect(ipc.module.listen).toHaveBeenCalledWith(NATIVE, expect.any(Function)));
});

afterEach(() => cleanup());

describe("drops", () => {
  it("opens the entry dialog directly for one dropped item, with the shell item's name", async () => {
    drop([], [{ path: " ::{20D04FE0-3AEA-1069-A2D8-08002B30309D} ", displayName: "This PC" }]);
    expect(controller.addIconDialogOpen).toBe(true);
    expect(controller.pendingDropDrafts).toEqual([]);
    expect(controller.addIconInitialDraft).toMatchObject({ entryKind: "app", displayName: "This PC", targetPath: "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}" });
    expect(controller.editingDropIndex).toBeNull();
  });

  it("lists several dropped items and asks all their previews at once, a failure leaving it empty", async () => {
    ipc.handlers.set("get_drag_preview_icon", ({ path }) => {
      if (path === "C:\\b.txt") throw "unreadable";
      return `data:preview,${String(path)}`;
    });
    drop(["C:\\a.exe", "C:\\b.txt", "C:\\a.exe", "  "]);
    expect(controller.addIconDialogOpen).toBe(false);
    expect(controller.pendingDropDrafts.map((d) => [d.key, d.displayName, d.previewLoading])).toEqual([
      ["C:\\a.exe", "a", true],
      ["C:\\b.txt", "b", true],
    ]);
    await waitFor(() => expect(controller.pendingDropDrafts.every((d) => !d.previewLoading)).toBe(true));
    expect(controller.pendingDropDrafts.map((d) => d.preview)).toEqual(["data:preview,C:\\a.exe", ""]);
    expect(calls("get_drag_preview_icon")).toEqual([
      { path: "C:\\a.exe", iconSize: 48 },
      { path: "C:\\b.txt", iconSize: 48 },
    ]);
  });

  it("handles one drop once when both sources report it, and the same paths again after a second", async () => {
    drop(["C:\\a.exe"]);
    act(() => controller.handleAddIconDialogOpenChange(false));
    now += 400;
    const event = new Event("drop", { cancelable: true }) as DragEvent;
    Object.defineProperty(event, "dataTransfer", {
      value: { types: ["Files", "text/uri-list"], getData: () => "file:///C:/a.exe" },
    });
    act(() => void window.dispatchEvent(event));
    expect(controller.addIconDialogOpen).toBe(false);
    now += 1_000;
    drop(["C:\\a.exe"]);
    expect(controller.addIconDialogOpen).toBe(true);
  });

  it("keeps the overlay while an import runs when the drag leaves", async () => {
    act(() => ipc.deliver(NATIVE, { eventType: "enter", items: [], paths: ["C:\\x"] }));
    expect(controller.isExternalDragActive).toBe(true);
    act(() => ipc.deliver(NATIVE, { eventType: "leave", items: [], paths: [] }));
    expect(controller.isExternalDragActive).toBe(false);

    drop(["C:\\a.exe", "C:\\b.exe"]);
    const gate = deferred<unknown>();
    ipc.handlers.set("create_icon_entry", () => gate.promise);
    let confirming!: Promise<void>;
    act(() => void (confirming = controller.handleConfirmDroppedImport()));
    act(() => ipc.deliver(NATIVE, { eventType: "enter", items: [], paths: [] }));
    act(() => ipc.deliver(NATIVE, { eventType: "leave", items: [], paths: [] }));
    expect(controller.isExternalDragActive).toBe(true);
    gate.resolve({ imported_count: 0, duplicate_count: 1, invalid_count: 0 });
    await act(() => confirming);
  });
});

describe("confirming dropped items", () => {
  it("creates the selected items one at a time, keeps only the failed one and places the new icons", async () => {
    drop(["C:\\one.exe", "C:\\two.exe", "C:\\three.exe", "C:\\skip.exe"]);
    act(() => controller.toggleDroppedDraft(3));
    ipc.handlers.set("create_icon_entry", ({ input }) => {
      const { targetPath } = input as { targetPath: string };
      if (targetPath === "C:\\two.exe") throw "Target does not exist";
      const id = targetPath === "C:\\one.exe" ? "n1" : "n3";
      library = [...library, icon(id)];
      return { imported_count: 1, duplicate_count: 0, invalid_count: 0 };
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await act(() => controller.handleConfirmDroppedImport());

    expect(calls("create_icon_entry").map((a) => (a.input as { targetPath: string }).targetPath)).toEqual(["C:\\one.exe", "C:\\two.exe", "C:\\three.exe"]);
    expect(calls("create_icon_entry")[0]!.input).toMatchObject({ displayName: "one", iconSource: "target", iconColor: "none", iconText: "" });
    expect(error).toHaveBeenCalledWith("Failed to import dropped item:", "Target does not exist");
    expect(controller.pendingDropDrafts.map((d) => d.key)).toEqual(["C:\\two.exe"]);
    expect(controller.importPlacementRequest).toMatchObject({ iconKeys: ["n1", "n3"], targetGroupId: null });
    expect(toast("launchpad-import-drop")?.textContent).toContain("导入完成：新增 2 项，重复 0 项，无效 1 项。");
    expect(toast("launchpad-import-drop")?.getAttribute("data-toast-tone")).toBe("success");
    expect(toast("launchpad-import-drop-error")?.textContent).toContain("部分项目未能导入，未完成的项目已保留，请检查后重试。");
    expect(controller.isImportingDrop).toBe(false);
  });

  it("reports an import of only duplicates as information and asks for no placement", async () => {
    drop(["C:\\a.exe", "C:\\b.exe"]);
    ipc.handlers.set("create_icon_entry", () => ({ imported_count: 0, duplicate_count: 1, invalid_count: 0 }));
    await act(() => controller.handleConfirmDroppedImport());
    expect(toast("launchpad-import-drop")?.getAttribute("data-toast-tone")).toBe("info");
    expect(toast("launchpad-import-drop")?.textContent).toContain("新增 0 项，重复 2 项");
    expect(controller.importPlacementRequest).toBeNull();
    expect(controller.pendingDropDrafts).toEqual([]);
  });

  it("holds a drop that arrives during the import and handles it when the import ends", async () => {
    drop(["C:\\a.exe", "C:\\b.exe"]);
    const gate = deferred<unknown>();
    ipc.handlers.set("create_icon_entry", () => gate.promise);
    let confirming!: Promise<void>;
    act(() => void (confirming = controller.handleConfirmDroppedImport()));
    drop(["C:\\c.exe", "C:\\d.exe"]);
    expect(controller.pendingDropDrafts.map((d) => d.key)).toEqual(["C:\\a.exe", "C:\\b.exe"]);
    gate.resolve({ imported_count: 1, duplicate_count: 0, invalid_count: 0 });
    await act(() => confirming);
    expect(controller.pendingDropDrafts.map((d) => d.key)).toEqual(["C:\\c.exe", "C:\\d.exe"]);
  });

  it("merges an edited dropped item and previews its custom icon", async () => {
    drop(["C:\\a.exe", "C:\\b.exe"]);
    act(() => controller.toggleDroppedDraft(1));
    act(() => controller.handleEditDroppedDraft(1));
    expect(controller.editingDropIndex).toBe(1);
    expect(controller.addIconInitialDraft).toMatchObject({ targetPath: "C:\\b.exe", displayName: "b" });
    await act(() =>
      controller.handleSaveDroppedDraft({
        entryKind: "app",
        displayName: "Bee",
        targetPath: "C:\\b.exe",
        launchArguments: "--x",
        workingDirectory: "",
        customIconPath: "C:\\b.ico",
        websiteIconBase64: "",
        generatedIconBase64: "",
        iconSource: "custom",
        iconColor: "none",
        iconText: "",
      }),
    );
    expect(controller.pendingDropDrafts[1]).toMatchObject({ selected: true, displayName: "Bee", launchArguments: "--x", iconSource: "custom", preview: "data:preview,C:\\b.ico", previewLoading: false });
  });
});

describe("adding, editing and new files", () => {
  it("places a hand-added icon in the group it was added from", async () => {
    act(() => controller.handleAddIcons("group-7"));
    expect(controller.addIconDialogOpen).toBe(true);
    expect(controller.addIconInitialDraft).toBeNull();
    library = [...library, icon("added")];
    let created!: Promise<void>;
    act(() => {
      created = controller.handleIconCreated();
      controller.handleAddIconDialogOpenChange(false);
    });
    await act(() => created);
    expect(controller.importPlacementRequest).toMatchObject({ iconKeys: ["added"], targetGroupId: "group-7" });
  });

  it("creates a new file, then its entry with origin new, and places it", async () => {
    ipc.handlers.set("create_new_file", () => ({ name: "新建 Microsoft Word 文档.docx", path: "C:\\Desktop\\新建 Microsoft Word 文档.docx" }));
    ipc.handlers.set("create_icon_entry", () => {
      library = [...library, icon("doc")];
      return { imported_count: 1, duplicate_count: 0, invalid_count: 0 };
    });
    await act(() => controller.handleCreateNewFile("word"));
    expect(calls("create_new_file")).toEqual([{ kind: "word" }]);
    expect(calls("create_icon_entry")).toEqual([
      { input: { displayName: "新建 Microsoft Word 文档.docx", targetPath: "C:\\Desktop\\新建 Microsoft Word 文档.docx", iconSource: "target", origin: "new" } },
    ]);
    const first = controller.importPlacementRequest!;
    expect(first.iconKeys).toEqual(["doc"]);
    library = [...library, icon("txt")];
    await act(() => controller.handleCreateNewFile("text"));
    expect(controller.importPlacementRequest!.token).toBeGreaterThan(first.token);
  });

  it("creates nothing when the file cannot be created and names the error", async () => {
    await act(() => controller.handleCreateNewFile("word"));
    expect(calls("create_icon_entry")).toEqual([]);
    expect(toast("launchpad-create-new-file")?.textContent).toContain("新建文件失败：Command create_new_file not found");
    expect(controller.isImportingDrop).toBe(false);
  });

  it("opens an edit with the newest edit source only and clears the request", async () => {
    const slow = deferred<string>();
    const answers = new Map<string, Promise<string> | string>([
      ["first", slow.promise],
      ["second", "data:edit,second"],
    ]);
    ipc.handlers.set("get_icon_edit_source", ({ id }) => answers.get(String(id)));
    act(() => store.requestIconEdit(icon("first")));
    act(() => store.requestIconEdit(icon("second", { icon_color: "plum" })));
    await waitFor(() => expect(controller.addIconDialogOpen).toBe(true));
    slow.resolve("data:edit,first");
    await act(() => slow.promise);
    expect(controller.editingIcon?.id).toBe("second");
    expect(controller.addIconInitialDraft).toMatchObject({ generatedIconBase64: "data:edit,second", iconColor: "plum", iconSource: "target" });
    expect(store.getState().editRequestedIcon).toBeNull();
  });

  it("drops the custom name only after the edit was saved", async () => {
    const edited = icon("e", { target_path: "C:\\app.exe" });
    await store.setCustomName(edited.path, "Mine");
    ipc.handlers.set("get_icon_edit_source", () => "");
    act(() => store.requestIconEdit(edited));
    await waitFor(() => expect(controller.editingIcon?.id).toBe("e"));
    expect(controller.addIconInitialDraft).toMatchObject({ displayName: "Mine", targetPath: "C:\\app.exe" });
    const draft = { ...controller.addIconInitialDraft!, displayName: "Renamed" } as Parameters<Controller["handleSaveIconEdit"]>[0];

    ipc.handlers.set("update_icon_entry", () => {
      throw "An icon with the same target and launch options already exists";
    });
    await expect(controller.handleSaveIconEdit(draft)).rejects.toBe("An icon with the same target and launch options already exists");
    expect(store.getState().customNames).toEqual({ [edited.path]: "Mine" });

    ipc.handlers.set("update_icon_entry", () => null);
    await act(() => controller.handleSaveIconEdit(draft));
    expect(calls("update_icon_entry").at(-1)).toEqual({
      input: expect.objectContaining({ id: "e", displayName: "Renamed", targetPath: "C:\\app.exe", iconSource: "target", iconColor: "none", iconText: "" }),
    });
    expect(store.getState().customNames).toEqual({});
    expect(toast("edit-icon-dialog-submit")?.textContent).toContain("“Renamed”已更新。");
  });
});

describe("edit drafts", () => {
  it.each<[string, Partial<IconListItem>, string, Record<string, unknown>]>([
    ["an app keeps its picture as the generated icon", { icon_source: "text", icon_text: "AB", icon_color: "coral" }, "data:src", { entryKind: "app", iconSource: "text", generatedIconBase64: "data:src", websiteIconBase64: "", iconText: "AB", iconColor: "coral" }],
    ["a custom path means custom", { custom_icon_path: "C:\\x.ico" }, "data:src", { iconSource: "custom", customIconPath: "C:\\x.ico", generatedIconBase64: "data:src" }],
    ["a website's picture is its website icon", { item_type: "website", target_path: "https://a.example/" }, "data:src", { entryKind: "website", websiteIconBase64: "data:src", generatedIconBase64: "", targetPath: "https://a.example/" }],
    ["without an edit source a website takes its current image", { item_type: "website", icon_base64: "QUJD" }, "", { websiteIconBase64: "data:image/png;base64,QUJD" }],
    ["a website with a text icon keeps it as generated", { item_type: "website", icon_source: "text" }, "data:src", { websiteIconBase64: "", generatedIconBase64: "data:src" }],
  ])("%s", (_, fields, source, expected) => {
    expect(editDraftOf(icon("x", fields), undefined, source)).toMatchObject(expected);
  });
});
