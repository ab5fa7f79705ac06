import { beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { createIconStore, ICON_SIZE_METRICS } = await import("./iconStore");
import type { IconListItem } from "../layout/types";

const icon = (id: string, origin = "import"): IconListItem => ({ id, name: id, path: `C:\\${id}.lnk`, origin });

let list: IconListItem[];
let store: ReturnType<typeof createIconStore>;
beforeEach(() => {
  list = [icon("a"), icon("b"), icon("c")];
  ipc.handlers.clear();
  // The page keeps one handle per store file: reset the data, not the stores.
  ipc.storeFor("settings.json").data = { settingsVersion: 15 };
  ipc.storeFor("customNames.json").data = {};
  ipc.handlers.set("get_icons", () => list);
  ipc.handlers.set("hide_icons", () => null);
  ipc.handlers.set("delete_icons", () => null);
  ipc.handlers.set("toggle_window", () => null);
  ipc.handlers.set("activate_main_window", () => null);
  ipc.handlers.set("set_window_mode", () => null);
  ipc.module.invoke.mockClear();
  store = createIconStore();
});

const calls = (cmd: string) => ipc.module.invoke.mock.calls.filter(([c]) => c === cmd).map(([, args]) => args);

describe("loading icons", () => {
  it("asks for the image side of the icon size and shows loading only while the list is empty", async () => {
    const seen: boolean[] = [];
    store.subscribe(() => seen.push(store.getState().loading));
    await store.fetchIcons();
    expect(calls("get_icons")).toEqual([{ iconSize: 48 }]);
    expect(seen).toEqual([true, false]);
    seen.length = 0;
    await store.fetchIcons();
    expect(seen).not.toContain(true);
  });

  it("a reload with fewer icons drops their selection but keeps selection mode", async () => {
    await store.fetchIcons();
    store.enterSelectionMode("a");
    store.toggleSelectIcon("c");
    list = [icon("a")];
    await store.fetchIcons();
    expect(store.getState()).toMatchObject({ selectionMode: true, selectedIconKeys: ["a"] });
  });

  it("a failed load keeps the old list and records the error", async () => {
    await store.fetchIcons();
    ipc.handlers.set("get_icons", () => {
      throw "Failed to read icon library: denied";
    });
    await store.fetchIcons();
    expect(store.getState()).toMatchObject({ icons: list, error: "Failed to read icon library: denied", loading: false });
  });

  it("an older answer that arrives after a newer one is dropped", async () => {
    let release: (v: IconListItem[]) => void = () => {};
    ipc.handlers.set("get_icons", () => new Promise<IconListItem[]>((r) => (release = r)));
    const first = store.fetchIcons();
    const firstRelease = release;
    const second = store.fetchIcons();
    release([icon("new")]);
    await second;
    firstRelease([icon("old")]);
    await first;
    expect(store.getState().icons.map((i) => i.id)).toEqual(["new"]);
  });
});

describe("settings", () => {
  it.each([
    ["setIconCornerRadius", 60, "iconCornerRadius", 50],
    ["setIconCornerRadius", -2, "iconCornerRadius", 0],
    ["setIconOpacity", 12.4, "iconOpacity", 30],
    ["setIconOpacity", 55.5, "iconOpacity", 56],
  ] as const)("%s(%s) stores %s = %s", async (action, value, key, expected) => {
    store[action](value);
    expect(store.getState()[key]).toBe(expected);
    await vi.waitFor(() => expect(ipc.storeFor("settings.json").data[key]).toBe(expected));
  });

  it("the icon size leaves selection mode, persists and reloads at the new side", async () => {
    await store.fetchIcons();
    store.enterSelectionMode("a");
    store.setIconSize("small");
    expect(store.getState()).toMatchObject({ iconSize: "small", selectionMode: false, selectedIconKeys: [] });
    await vi.waitFor(() => expect(calls("get_icons").at(-1)).toEqual({ iconSize: ICON_SIZE_METRICS.small.imageSize }));
  });

  it.each([
    ["fullscreen", { mode: "fullscreen" }],
    ["large", { mode: "large", width: 1600, height: 900 }],
    ["medium", { mode: "medium", width: 1280, height: 720 }],
  ] as const)("window mode %s sends %j", async (mode, args) => {
    await store.applyWindowMode(mode);
    expect(calls("set_window_mode")).toEqual([args]);
  });

  it("hydrateSettings takes stored values and custom names", async () => {
    ipc.storeFor("settings.json").data = { settingsVersion: 15, iconSize: "large", dockEnabled: false };
    ipc.storeFor("customNames.json").data = { customNames: { "C:\\a.lnk": "Alpha" } };
    await store.hydrateSettings();
    expect(store.getState()).toMatchObject({ iconSize: "large", dockEnabled: false, customNames: { "C:\\a.lnk": "Alpha" } });
  });
});

describe("selection", () => {
  beforeEach(async () => {
    await store.fetchIcons();
  });

  it("toggleSelectIcon outside selection mode changes nothing", () => {
    const before = store.getState();
    store.toggleSelectIcon("a");
    expect(store.getState()).toBe(before);
  });

  it("setSelectedIconKeys keeps present keys once and skips an equal selection", () => {
    store.enterSelectionMode();
    store.setSelectedIconKeys(["b", "zzz", "a", "b"]);
    expect(store.getState().selectedIconKeys).toEqual(["b", "a"]);
    const before = store.getState();
    store.setSelectedIconKeys(["b", "a"]);
    expect(store.getState()).toBe(before);
  });

  it("the selection actions send the selected icons, leave selection mode and reload", async () => {
    store.enterSelectionMode("a");
    store.toggleSelectIcon("c");
    await store.deleteSelectedIcons();
    expect(calls("delete_icons")).toEqual([{ targets: [{ id: "a" }, { id: "c" }] }]);
    expect(store.getState()).toMatchObject({ selectionMode: false, selectedIconKeys: [] });
    expect(calls("get_icons")).toHaveLength(2);
  });

  it("a failed hide keeps selection and list", async () => {
    ipc.handlers.set("hide_icons", () => {
      throw "denied";
    });
    store.enterSelectionMode("b");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await store.hideSelectedIcons();
    expect(error).toHaveBeenCalledWith("Failed to hide icons:", "denied");
    expect(store.getState()).toMatchObject({ selectionMode: true, selectedIconKeys: ["b"] });
    expect(calls("get_icons")).toHaveLength(1);
    error.mockRestore();
  });

  it("hideIcon sends one target and unselects it", async () => {
    store.enterSelectionMode("a");
    await store.hideIcon(icon("a"));
    expect(calls("hide_icons")).toEqual([{ targets: [{ id: "a" }] }]);
    expect(store.getState().selectedIconKeys).toEqual([]);
  });
});

describe("launching and the shell menu", () => {
  it("a failed launch brings the launchpad back and passes the failure on", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(store.launchApp("C:\\a.lnk")).rejects.toBe("Command launch_app not found");
    expect(ipc.module.invoke.mock.calls.map(([c]) => c)).toEqual(["toggle_window", "launch_app", "activate_main_window"]);
    expect(error).toHaveBeenCalledWith("Failed to launch app:", "Command launch_app not found");
    error.mockRestore();
  });

  it.each([
    ["Properties", false, null],
    [" copy ", false, null],
    ["delete", true, null],
    ["", true, null],
    ["Rename", false, "C:\\a.lnk"],
  ])("verb %j reloads %s and sets the rename trigger to %j", async (verb, reloads, trigger) => {
    ipc.handlers.set("show_shell_context_menu", () => verb);
    await store.showShellContextMenu(icon("a"));
    expect(calls("get_icons")).toHaveLength(reloads ? 1 : 0);
    expect(store.getState().renameTriggerPath).toBe(trigger);
  });

  it("a dismissed menu does nothing; a failure is written", async () => {
    ipc.handlers.set("show_shell_context_menu", () => null);
    await store.showShellContextMenu(icon("a"));
    ipc.handlers.delete("show_shell_context_menu");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await store.showShellContextMenu(icon("a"));
    expect(error).toHaveBeenCalledWith("显示 Windows Shell 右键菜单失败：", "Command show_shell_context_menu not found");
    expect(calls("get_icons")).toHaveLength(0);
    error.mockRestore();
  });
});

describe("custom names", () => {
  it("a name of blanks removes the entry and the map is saved whole", async () => {
    await store.setCustomName("C:\\a.lnk", "  Alpha ");
    expect(store.getState().customNames).toEqual({ "C:\\a.lnk": "Alpha" });
    await store.setCustomName("C:\\a.lnk", "   ");
    expect(store.getState().customNames).toEqual({});
    expect(ipc.storeFor("customNames.json").data.customNames).toEqual({});
  });
});
