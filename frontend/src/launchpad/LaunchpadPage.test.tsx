import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { LaunchpadPage, layoutStatusText } = await import("./LaunchpadPage");
const { LAYOUT_KEY } = await import("./layout/layoutPayload");
const { errorText } = await import("../lib/errors");
const { I18nProvider } = await import("../i18n");
const { iconValuesOf } = await import("./launchpadSettings");

const settings = () => ipc.storeFor("settings.json").data;
const rootStyle = () => document.documentElement.style;

function renderPage() {
  render(
    <I18nProvider>
      <LaunchpadPage />
    </I18nProvider>,
  );
}

let layoutPayload: unknown = null;
beforeEach(() => {
  layoutPayload = null;
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  ipc.handlers.clear();
  ipc.handlers.set("get_layout_payload", () => {
    if (layoutPayload instanceof Error) throw layoutPayload.message;
    return layoutPayload;
  });
  ipc.handlers.set("set_window_mode", () => null);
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
    [null, "no stored layout"],
    ['{"v":9}', "stored layout: 7 bytes"],
    ["", "stored layout: 0 bytes"],
    ["é€", "stored layout: 5 bytes"], // counted as UTF-8, not UTF-16 units
  ])("asks for the stored layout and shows %j as %j", async (payload, status) => {
    layoutPayload = payload;
    renderPage();
    expect((await screen.findByTestId("layout-status")).textContent).toBe(status);
    expect(screen.getByTestId("launchpad").textContent).toContain("Pinnacove");
    expect(ipc.module.invoke).toHaveBeenCalledWith("get_layout_payload", { key: "pinnacove.launchpad.layout.v1" });
    expect(screen.queryByTestId("layout-error")).toBeNull();
  });

  it("shows the back end's error text and logs it", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    layoutPayload = new Error("Layout key cannot be empty");
    renderPage();
    expect((await screen.findByTestId("layout-error")).textContent).toBe("Layout key cannot be empty");
    expect(screen.queryByTestId("layout-status")).toBeNull();
    expect(error).toHaveBeenCalledWith("Failed to load layout:", "Layout key cannot be empty");
    error.mockRestore();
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
    expect(main.dataset).toMatchObject({ iconSize: "small", windowMode: "large", dock: "false", titleLines: "two" });
    expect(rootStyle().getPropertyValue("--launchpad-icon-corner-radius")).toBe("40%");
    expect(rootStyle().getPropertyValue("--launchpad-icon-opacity")).toBe("0.7");
    expect(rootStyle().getPropertyValue("--appearance-accent")).toBe("#be123c");
    expect(rootStyle().getPropertyValue("--launchpad-background-overlay")).toBe("0.3");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(ipc.module.invoke).toHaveBeenCalledWith("set_window_mode", { mode: "large" });
    const calls = ipc.module.invoke.mock.calls.map(([cmd]) => cmd);
    expect(calls.at(-1)).toBe("notify_main_window_ready");
  });

  it("still reports ready when applying the window mode fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    ipc.handlers.set("set_window_mode", () => {
      throw "no window";
    });
    await readyPage();
    expect(error).toHaveBeenCalledWith("Failed to apply window mode:", "no window");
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
    layoutPayload = '{"a":1}';
    await act(async () => ipc.deliver("launchpad:layout-reset", { placeNewIcons: true }));
    await waitFor(() => expect(main.dataset.iconSize).toBe("large"));
    expect((await screen.findByTestId("layout-status")).textContent).toBe("stored layout: 7 bytes");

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
    expect(screen.getByTestId("launchpad-search").getAttribute("placeholder")).toBe("Search files, folders, and apps...");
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

  it("renders bytes with UTF-8 length", () => {
    expect(layoutStatusText("a".repeat(1000))).toBe("stored layout: 1000 bytes");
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
