import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { default: Settings, initialTab, isWindowDragTarget } = await import("./Settings");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");
const persistence = await import("./persistence");
const { loadIdentity, diagnosticText, FALLBACK_IDENTITY } = await import("./AboutTab");

function renderSettings(search: string) {
  return render(
    <I18nProvider>
      <ToastProvider>
        <Settings search={search} />
      </ToastProvider>
    </I18nProvider>,
  );
}

beforeEach(() => {
  persistence.resetPersistenceState();
  ipc.module.invoke.mockClear();
  ipc.handlers.set("close_settings_window", () => null);
  ipc.handlers.set("plugin:app|name", () => "Pinnacove");
  ipc.handlers.set("plugin:app|version", () => "1.0.9");
  ipc.handlers.set("plugin:app|identifier", () => "com.zorvik.pinnacove");
  ipc.handlers.set("plugin:app|framework_version", () => "1.0.0");
});
afterEach(cleanup);

const closeCalls = () => ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "close_settings_window");

describe("settings window", () => {
  it.each([
    ["?page=settings&tab=ai", "ai"],
    ["?page=settings&tab=iconManager", "iconManager"],
    ["?page=settings&tab=unknown", "settings"],
    ["?page=settings", "settings"],
  ])("%j opens the %s tab", (search, tab) => {
    expect(initialTab(search)).toBe(tab);
  });

  it("waits for a pending persistence save and returns to the launchpad when opened from it", async () => {
    let finishSave: () => void = () => {};
    persistence.setPendingPersistenceSave(new Promise<void>((resolve) => (finishSave = resolve)));
    renderSettings("?page=settings&tab=about&returnToMain=1");
    const close = await screen.findByRole("button", { name: "关闭" });
    fireEvent.click(close);
    fireEvent.doubleClick(close);
    fireEvent.click(close);
    await act(async () => {});
    expect(closeCalls()).toHaveLength(0);
    finishSave();
    await waitFor(() => expect(closeCalls()).toEqual([["close_settings_window", { returnToMain: true }]]));
    expect(screen.getByTestId("settings").dataset.windowExpanded).toBe("false");
    expect(ipc.windowApi.toggleMaximize).not.toHaveBeenCalled();
  });

  it("stays away from the launchpad after persistence was switched off, also for the system close", async () => {
    persistence.setPersistenceTurnedOff(true);
    persistence.setPendingPersistenceSave(Promise.reject(new Error("save failed")));
    renderSettings("?page=settings&tab=about&returnToMain=1");
    await screen.findByRole("button", { name: "关闭" });
    expect(ipc.requestClose()).toBe(true);
    await waitFor(() => expect(closeCalls()).toEqual([["close_settings_window", { returnToMain: false }]]));
  });

  it("lets the user try again after a failed close", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    ipc.handlers.set("close_settings_window", () => Promise.reject("Failed to destroy settings window: busy"));
    renderSettings("?page=settings&tab=about");
    const close = await screen.findByRole("button", { name: "关闭" });
    fireEvent.click(close);
    await waitFor(() => expect(error).toHaveBeenCalledWith("Failed to close settings window:", "Failed to destroy settings window: busy"));
    fireEvent.click(close);
    await waitFor(() => expect(closeCalls()).toHaveLength(2));
    expect(closeCalls()[0]![1]).toEqual({ returnToMain: false });
  });

  it("shows the title of the active tab and switches tabs", async () => {
    renderSettings("?page=settings&tab=about");
    expect((await screen.findByTestId("settings-title")).textContent).toBe("设置 / 关于");
    fireEvent.click(screen.getByRole("button", { name: "搜索" }));
    expect(screen.getByTestId("settings-title").textContent).toBe("设置 / 搜索");
    fireEvent.click(screen.getByRole("button", { name: "设置" }));
    expect(screen.getByTestId("settings-title").textContent).toBe("设置");
  });

  it("starts a window drag only outside controls", () => {
    document.body.innerHTML =
      '<header id="bar"><span id="text">t</span><input id="field"/><div data-no-window-drag="true"><i id="icon"></i></div><div role="button"><b id="b"></b></div></header>';
    const el = (id: string) => document.getElementById(id);
    expect(isWindowDragTarget(el("bar"))).toBe(true);
    expect(isWindowDragTarget(el("text"))).toBe(true);
    expect(isWindowDragTarget(el("field"))).toBe(false);
    expect(isWindowDragTarget(el("icon"))).toBe(false);
    expect(isWindowDragTarget(el("b"))).toBe(false);
  });
});

describe("about tab identity", () => {
  it("uses each answer or its fallback and reports a partial read", async () => {
    const answered = await loadIdentity({
      name: async () => "Pinnacove",
      version: async () => "1.0.9",
      identifier: async () => "com.zorvik.pinnacove",
      frameworkVersion: async () => Promise.reject("no"),
    });
    expect(answered).toEqual({ identity: { ...FALLBACK_IDENTITY, frameworkVersion: "2" }, partial: true });
  });

  it("writes the diagnostic lines in the interface language", async () => {
    const { t } = await import("../i18n");
    const identity = { name: "Pinnacove", version: "1.0.9", identifier: "com.zorvik.pinnacove", frameworkVersion: "1.0.0" };
    const zh = diagnosticText(identity, (text, params) => t(text, params, "zh")).split("\n");
    expect(zh).toEqual([
      "Pinnacove v1.0.9",
      "标识符：com.zorvik.pinnacove",
      "运行时：Pinnacove Framework 1.0.0",
      "搜索依赖：已安装 Everything",
      "更新通道：GitHub Releases latest.json",
    ]);
    expect(diagnosticText(identity, (text, params) => t(text, params, "en")).split("\n")[1]).toBe("Identifier: com.zorvik.pinnacove");
  });

  it("shows the reported identity", async () => {
    renderSettings("?page=settings&tab=about");
    await waitFor(() => expect(screen.getByTestId("about-framework-version").textContent).toBe("1.0.0"));
    expect(screen.getByTestId("about-name").textContent).toBe("Pinnacove");
    expect(screen.getByTestId("about-shortcut").textContent).toBe("全局快捷键 Ctrl + Space");
  });
});
