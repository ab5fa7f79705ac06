import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { GeneralTab } = await import("./GeneralTab");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");
const persistence = await import("./persistence");

function renderTab() {
  render(
    <I18nProvider>
      <ToastProvider>
        <GeneralTab />
      </ToastProvider>
    </I18nProvider>,
  );
}

const settings = () => ipc.storeFor("settings.json").data;

beforeEach(() => {
  persistence.resetPersistenceState();
  ipc.storeFor("settings.json").data = { settingsVersion: 15, launchOnStartup: true, windowPersistent: true };
  ipc.handlers.set("get_launch_on_startup_enabled", () => false);
  ipc.handlers.set("sync_window_persistent_state", (args) => args.enabled);
  ipc.handlers.set("plugin:window|get_all_windows", () => ["main", "settings"]);
  ipc.handlers.set("plugin:window|close", () => null);
  ipc.module.invoke.mockClear();
  ipc.windowApi.show.mockClear();
});
afterEach(cleanup);

describe("general tab", () => {
  it("takes the system's launch-at-logon state over and shows the window", async () => {
    renderTab();
    const toggle = await screen.findByRole("switch", { name: "开机自启" });
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    await waitFor(() => expect(settings().launchOnStartup).toBe(false));
    expect(ipc.windowApi.show).toHaveBeenCalledOnce();
  });

  it("falls back to the stored state with a notice when the system state cannot be read", async () => {
    ipc.handlers.set("get_launch_on_startup_enabled", () => Promise.reject("Command get_launch_on_startup_enabled not found"));
    renderTab();
    expect((await screen.findByRole("switch", { name: "开机自启" })).getAttribute("aria-checked")).toBe("true");
    expect((await screen.findByRole("alert")).textContent).toContain("读取系统开机自启状态失败，已回退到本地设置。");
  });

  it("rolls window persistence back when the back end refuses it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    ipc.handlers.set("sync_window_persistent_state", () => Promise.reject("Window `main` not found"));
    renderTab();
    const toggle = await screen.findByRole("switch", { name: "窗口常驻" });
    fireEvent.click(toggle);
    expect(persistence.persistenceTurnedOff()).toBe(true);
    await persistence.waitForPendingPersistenceSave();
    await waitFor(() => expect(toggle.getAttribute("aria-checked")).toBe("true"));
    expect(persistence.persistenceTurnedOff()).toBe(false);
    expect(settings().windowPersistent).toBe(true);
    expect((await screen.findByRole("alert")).textContent).toContain("保存窗口常驻失败：Window `main` not found");
  });

  it("closes the launchpad after the window size changed and tells it about slider changes", async () => {
    renderTab();
    fireEvent.click(await screen.findByRole("radio", { name: "全屏" }));
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("plugin:window|close", { label: "main" }));
    expect(settings().windowMode).toBe("fullscreen");

    const slider = screen.getByRole("slider", { name: "图标圆角" });
    fireEvent.keyDown(slider, { key: "End" });
    await waitFor(() =>
      expect(ipc.emitted).toContainEqual({ event: "pinnacove://main-window-appearance-sync", payload: { iconCornerRadius: 50 } }),
    );
    expect(settings().iconCornerRadius).toBe(50);
  });
});

describe("general tab sections", () => {
  it("puts window persistence and launch at logon under start-up behaviour, in English too", async () => {
    ipc.storeFor("settings.json").data = { ...settings(), language: "en" };
    renderTab();
    const startup = await screen.findByRole("switch", { name: "Launch on startup" });
    const card = startup.closest("section")!;
    expect(card.querySelector("h2")?.textContent).toBe("Startup behavior");
    expect(within(card).getByRole("switch", { name: "Keep window open" })).toBeTruthy();
    expect(card.textContent).not.toMatch(/[\u4e00-\u9fff]/);
  });
});

describe("general tab when reading fails", () => {
  it("shows the read error with a retry that loads the tab", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const store = ipc.storeFor("settings.json");
    const get = store.get.bind(store);
    let failing = true;
    const spy = vi.spyOn(store, "get").mockImplementation(async (key: string) => {
      if (failing && key === "iconSize") throw new Error("settings.json is locked");
      return get(key);
    });
    renderTab();
    const retry = await screen.findByRole("button", { name: "重试" });
    expect(screen.queryByText("加载中...")).toBeNull();
    expect(screen.getAllByText("加载设置失败：settings.json is locked").length).toBeGreaterThan(0);
    expect(ipc.windowApi.show).toHaveBeenCalledOnce();
    failing = false;
    fireEvent.click(retry);
    expect(await screen.findByRole("switch", { name: "开机自启" })).toBeTruthy();
    expect(ipc.windowApi.show).toHaveBeenCalledOnce();
    spy.mockRestore();
  });
});

describe("re-framing a custom background", () => {
  // A 1x1 PNG; the page's connect-src refuses fetch on data: addresses.
  const PNG =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

  it("keeps the stored picture as the original without fetching its data address", async () => {
    const fetchSpy = vi.fn(async (input: unknown) => {
      throw new TypeError(`Refused to connect to '${String(input).slice(0, 20)}' (connect-src)`);
    });
    vi.stubGlobal("fetch", fetchSpy);
    try {
      ipc.storeFor("settings.json").data = { ...settings(), launchpadBackgroundImage: PNG, launchpadBackgroundSource: "custom" };
      ipc.handlers.set("load_background_original", () => null);
      const saved: unknown[] = [];
      ipc.handlers.set("save_background_original", (args) => {
        saved.push(args.dataUri);
        return null;
      });
      renderTab();
      fireEvent.click(await screen.findByRole("button", { name: "调整取景" }));
      await waitFor(() => expect(saved).toEqual([PNG]));
      expect(fetchSpy.mock.calls.filter(([url]) => String(url).startsWith("data:"))).toEqual([]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
