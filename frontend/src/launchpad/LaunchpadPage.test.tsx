import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { LaunchpadPage, selectionDeleteQuestion } = await import("./LaunchpadPage");
const { LAYOUT_KEY } = await import("../layout/layoutPayload");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("./iconStore");
const { t } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");
const { errorText } = await import("../lib/errors");
const { I18nProvider } = await import("../i18n");
const { iconValuesOf } = await import("./launchpadSettings");

const settings = () => ipc.storeFor("settings.json").data;
const rootStyle = () => document.documentElement.style;

function renderPage() {
  render(
    <I18nProvider>
      <ToastProvider>
        <LaunchpadPage />
      </ToastProvider>
    </I18nProvider>,
  );
}

let layoutPayload: unknown = null;
let icons: unknown = [];
beforeEach(() => {
  layoutPayload = null;
  icons = [];
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE });
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  ipc.handlers.clear();
  ipc.handlers.set("get_layout_payload", () => {
    if (layoutPayload instanceof Error) throw layoutPayload.message;
    return layoutPayload;
  });
  ipc.handlers.set("set_window_mode", () => null);
  ipc.handlers.set("set_layout_payload", () => null);
  ipc.handlers.set("get_main_window_always_on_top_enabled", () => false);
  ipc.handlers.set("get_icons", () => {
    if (icons instanceof Error) throw icons.message;
    return icons;
  });
  ipc.handlers.set("notify_main_window_ready", () => null);
  ipc.module.invoke.mockClear();
  document.documentElement.removeAttribute("style");
  document.documentElement.className = "";
  delete document.documentElement.dataset.launchpadBackground;
});
afterEach(cleanup);

async function readyPage() {
  renderPage();
  await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("notify_main_window_ready"));
  return screen.getByTestId("launchpad");
}

describe("LaunchpadPage", () => {
  it.each([
    ["a failed icon load", () => (icons = new Error("Failed to read icon library: denied")), "icons-error"],
    ["an empty library", () => (icons = []), "launchpad-empty"],
  ])("shows %s", async (_name, arrange, testId) => {
    arrange();
    renderPage();
    const state = await screen.findByTestId(testId);
    if (testId === "icons-error") {
      expect(state.textContent).toContain("图标库加载失败，请重试。");
      expect(screen.getByTitle("Failed to read icon library: denied").textContent).toBe("现有布局不会被修改。");
      icons = [{ id: "a", name: "A", path: "C:\\a.lnk" }];
      await act(async () => screen.getByRole("button", { name: "重试" }).click());
      await waitFor(() => expect(screen.queryByTestId("icons-error")).toBeNull());
    } else {
      expect(state.textContent).toContain("启动台还是空的");
    }
    // Let the page finish starting up, so that no step of it lands in the next test's calls.
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("notify_main_window_ready"));
  });

  it("keeps the empty launchpad's quick import from starting a second time while one is open", async () => {
    icons = [];
    renderPage();
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("notify_main_window_ready"));
    const quick = () => screen.getByTestId("launchpad-empty-quick-import") as HTMLButtonElement;
    expect(quick().disabled).toBe(false);
    await act(async () => quick().click());
    await waitFor(() => expect(quick().disabled).toBe(true));
  });

  it("reads the search settings again when the launchpad re-syncs", async () => {
    icons = [{ id: "a", name: "A", path: "C:\\a.lnk" }];
    renderPage();
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("notify_main_window_ready"));
    const debounceReads = () => ipc.module.invoke.mock.calls.filter(([cmd, args]) => cmd === "get_layout_payload" && (args as { key?: string })?.key === "search.debounceMs").length;
    await waitFor(() => expect(debounceReads()).toBe(1));
    await act(async () => ipc.deliverFocus(true));
    await waitFor(() => expect(debounceReads()).toBe(2));
  });

  it("applies the stored settings and appearance before reporting ready", async () => {
    Object.assign(settings(), {
      iconSize: "small",
      iconCornerRadius: 40,
      iconOpacity: 70,
      windowMode: "large",
      dockEnabled: false,
      themeMode: "dark",
      themeAccentColor: "#BE123C",
      launchpadBackgroundOverlay: 30,
    });
    const main = await readyPage();
    expect(main.dataset).toMatchObject({ iconSize: "small", windowMode: "large", dockEnabled: "false", titleLines: "two" });
    expect(rootStyle().getPropertyValue("--launchpad-icon-corner-radius")).toBe("40%");
    expect(rootStyle().getPropertyValue("--launchpad-icon-opacity")).toBe("0.7");
    expect(rootStyle().getPropertyValue("--appearance-accent")).toBe("#be123c");
    expect(rootStyle().getPropertyValue("--launchpad-background-overlay")).toBe("0.3");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(ipc.module.invoke).toHaveBeenCalledWith("set_window_mode", { mode: "large", width: 1600, height: 900 });
    // Readiness follows every start-up step (a page left over from an
    // earlier test may still be finishing its own, so compare positions).
    const calls = ipc.module.invoke.mock.calls.map(([cmd]) => cmd);
    const ready = calls.lastIndexOf("notify_main_window_ready");
    for (const step of ["set_window_mode", "get_icons", "get_main_window_always_on_top_enabled"]) {
      expect(calls.indexOf(step)).toBeGreaterThanOrEqual(0);
      expect(calls.indexOf(step)).toBeLessThan(ready);
    }
  });

  it("still reports ready when applying the window mode fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    ipc.handlers.set("set_window_mode", () => {
      throw "no window";
    });
    await readyPage();
    expect(error).toHaveBeenCalledWith("Failed to set window mode:", "no window");
    error.mockRestore();
  });

  it("takes the icon values of an appearance notice and re-reads the appearance", async () => {
    await readyPage();
    settings().themeAccentColor = "#0f766e";
    await act(async () => {
      ipc.deliver("pinnacove://main-window-appearance-sync", { iconCornerRadius: 12, iconOpacity: "80" });
    });
    await waitFor(() => expect(rootStyle().getPropertyValue("--appearance-accent")).toBe("#0f766e"));
    expect(rootStyle().getPropertyValue("--launchpad-icon-corner-radius")).toBe("12%");
    // A value that is not a number is ignored.
    expect(rootStyle().getPropertyValue("--launchpad-icon-opacity")).toBe("1");
  });

  it("reads the settings and the layout again after a layout reset and on focus", async () => {
    const main = await readyPage();
    settings().iconSize = "large";
    const before = ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "get_icons").length;
    await act(async () => ipc.deliver("launchpad:layout-reset", { placeNewIcons: true }));
    await waitFor(() => expect(main.dataset.iconSize).toBe("large"));
    await waitFor(() => expect(ipc.module.invoke.mock.calls.filter(([cmd]) => cmd === "get_icons").length).toBe(before + 1));
    expect(ipc.module.invoke).toHaveBeenCalledWith("get_icons", { iconSize: 72 });

    settings().titleLineCount = "one";
    // Losing focus changes nothing; gaining it re-reads.
    await act(async () => ipc.deliverFocus(false));
    expect(main.dataset.titleLines).toBe("two");
    await act(async () => ipc.deliverFocus(true));
    await waitFor(() => expect(main.dataset.titleLines).toBe("one"));
  });

  it("follows the language and the window persistence events", async () => {
    const main = await readyPage();
    expect(screen.getByTestId("launchpad-title").textContent).toBe("启动台");
    await act(async () => ipc.deliver("pinnacove://language-changed", { language: "en" }));
    expect(screen.getByTestId("launchpad-title").textContent).toBe("Launchpad");
    expect(screen.getByTestId("launchpad-search").getAttribute("placeholder")).toBe("Search apps, shortcuts, files, and folders...");
    await act(async () => ipc.deliver("pinnacove://window-persistent-changed", { enabled: false }));
    expect(main.dataset.windowPersistent).toBe("false");
    await act(async () => ipc.deliver("pinnacove://window-persistent-changed", { enabled: "no" }));
    expect(main.dataset.windowPersistent).toBe("false");
  });
});

describe("status and error text", () => {
  it("uses the storage key the back end keeps the layout under", () => {
    expect(LAYOUT_KEY).toBe("pinnacove.launchpad.layout.v1");
  });

  it.each([
    [3, 0, "确定要删除已选中的 3 个图标吗？此操作无法撤销。"],
    [3, 2, "确定要删除已选中的 3 个图标吗？其中 2 个图标的源文件将被移入回收站。"],
  ])("the selection delete question for %i icons, %i recycled", (count, recycled, text) => {
    expect(selectionDeleteQuestion((s, p) => t(s, p, "zh"), count, recycled)).toBe(text);
  });

  it.each([
    ["plain", "plain"],
    [new Error("wrapped"), "wrapped"],
    [{ code: 1 }, '{"code":1}'],
    [undefined, "undefined"],
  ])("errorText(%j) is %j", (input, text) => {
    expect(errorText(input)).toBe(text);
  });

  it.each([
    [{ iconCornerRadius: 10, iconOpacity: 55 }, { iconCornerRadius: 10, iconOpacity: 55 }],
    [{ iconCornerRadius: Number.NaN, iconOpacity: null }, {}],
    [{}, {}],
    [null, {}],
    ["x", {}],
  ])("takes %j from an appearance notice as %j", (payload, values) => {
    expect(iconValuesOf(payload)).toEqual(values);
  });
});
