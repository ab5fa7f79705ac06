import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);

const { LaunchpadPage } = await import("./LaunchpadPage");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("./iconStore");
const { ToastProvider } = await import("../toast/ToastProvider");
const { I18nProvider } = await import("../i18n");
const { widenedLeft, widenForPane } = await import("./aiOrganizeWindow");

type Size = { width: number; height: number };
type Point = { x: number; y: number };

const MONITOR = {
  name: "one",
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } },
  scaleFactor: 1.5,
};

/** A window that takes the sizes it is given, up to `maxWidth`. */
function fakeWindow(start: { inner: Size; position: Point; maxWidth?: number }) {
  let inner = { ...start.inner };
  let position = { ...start.position };
  const calls: string[] = [];
  const win = {
    innerSize: vi.fn(async () => ({ ...inner })),
    outerSize: vi.fn(async () => ({ width: inner.width + 2, height: inner.height + 2 })),
    outerPosition: vi.fn(async () => ({ ...position })),
    currentMonitor: vi.fn(async () => MONITOR),
    scaleFactor: vi.fn(async () => 1.5),
    setSize: vi.fn(async (width: number, height: number, unit?: string) => {
      calls.push(`size ${width}x${height} ${unit}`);
      inner = { width: Math.min(width, start.maxWidth ?? Infinity), height };
    }),
    setPosition: vi.fn(async (x: number, y: number, unit?: string) => {
      calls.push(`position ${x},${y} ${unit}`);
      position = { x, y };
    }),
  };
  return { win, calls };
}

describe("widening the window for the assistant pane", () => {
  it.each([
    ["fits where it is", 100, 1000, 690, 100],
    ["at the right edge moves left", 900, 1000, 690, 230],
    ["wider than the work area keeps to its left edge", 500, 1800, 690, 0],
  ])("%s", (_name, left, outer, extra, expected) => {
    expect(widenedLeft(left, outer, extra, MONITOR)).toBe(expected);
  });

  it("asks for the pane's width in physical pixels and keeps what to restore", async () => {
    const { win, calls } = fakeWindow({ inner: { width: 1000, height: 700 }, position: { x: 900, y: 40 } });
    const widened = await widenForPane(win, 666.5);
    // 460 × 1.5 = 690 more; 900 + 1002 + 690 passes 1920, so the window moves to 1920 − 1002 − 690.
    expect(calls).toEqual(["size 1690x700 physical", "position 228,40 physical", "position 228,40 physical"]);
    expect(widened).toEqual({ mainWidth: 666.5, restoreSize: { width: 1000, height: 700 }, restorePosition: { x: 900, y: 40 } });
  });

  it("fails when the system keeps the window narrower than asked", async () => {
    const { win } = fakeWindow({ inner: { width: 1000, height: 700 }, position: { x: 0, y: 0 }, maxWidth: 1200 });
    await expect(widenForPane(win, null)).rejects.toThrow(
      "AI organize window resize was clamped at 1200px instead of 1690px",
    );
  });
});

describe("the launchpad's assistant mode", () => {
  let fake: ReturnType<typeof fakeWindow>;
  beforeEach(() => {
    iconStore.setState({ ...INITIAL_ICON_STORE_STATE });
    ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
    ipc.handlers.clear();
    // Each case waits for its own page's calls, not an earlier case's.
    ipc.module.invoke.mockClear();
    ipc.handlers.set("get_layout_payload", () => null);
    ipc.handlers.set("set_layout_payload", () => null);
    ipc.handlers.set("set_window_mode", () => null);
    ipc.handlers.set("get_main_window_always_on_top_enabled", () => false);
    ipc.handlers.set("get_icons", () => [
      { id: "a", name: "A", path: "C:\\a.lnk" },
      { id: "b", name: "B", path: "C:\\b.lnk" },
    ]);
    ipc.handlers.set("notify_main_window_ready", () => null);
    fake = fakeWindow({ inner: { width: 1600, height: 900 }, position: { x: 0, y: 0 } });
    Object.assign(ipc.windowApi, fake.win);
  });
  afterEach(cleanup);

  async function openMode() {
    render(
      <I18nProvider>
        <ToastProvider>
          <LaunchpadPage />
        </ToastProvider>
      </I18nProvider>,
    );
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("notify_main_window_ready"));
    const open = await screen.findByRole("button", { name: "打开 AI 整理" });
    await act(async () => open.click());
  }

  it("shows its toolbar, widens the window, then shows the pane; collapsing narrows it back; leaving ends the mode", async () => {
    await openMode();
    const toolbar = document.querySelector("[data-ai-organize-toolbar]")!;
    expect(toolbar.textContent).toContain("AI 整理模式");
    expect(toolbar.textContent).toContain("从右侧选择预设或输入要求开始整理。");
    expect(screen.queryByTestId("launchpad-search")).toBeNull();
    expect(within(toolbar as HTMLElement).getByRole("button", { name: "保存预览" }).hasAttribute("disabled")).toBe(true);
    // The pane is its own lazy chunk, whose first load takes a while on a busy machine.
    expect(await screen.findByTestId("ai-organize-panel", {}, { timeout: 5000 })).toBeTruthy();
    const pane = document.querySelector(".launchpad-ai-organize-pane") as HTMLElement;
    await waitFor(() => expect(pane.hidden).toBe(false));
    expect(fake.calls[0]).toBe("size 2290x900 physical");
    expect(screen.getByTestId("launchpad").classList.contains("launchpad-ai-organize-open")).toBe(true);
    expect(screen.getByRole("button", { name: "收起 AI 整理" })).toBeTruthy();

    const bar = within(toolbar as HTMLElement);
    await act(async () => bar.getByRole("button", { name: "收起侧栏" }).click());
    await waitFor(() => expect(fake.calls).toContain("size 1600x900 physical"));
    expect(pane.hidden).toBe(true);
    // The panel stays mounted, so a collapsed pane keeps its run.
    expect(screen.getByTestId("ai-organize-panel")).toBeTruthy();
    expect(bar.getByRole("button", { name: "展开侧栏" })).toBeTruthy();

    await act(async () => bar.getByRole("button", { name: "不保存退出" }).click());
    expect(document.querySelector("[data-ai-organize-toolbar]")).toBeNull();
    expect(screen.getByTestId("launchpad-search")).toBeTruthy();
    expect(screen.queryByTestId("ai-organize-panel")).toBeNull();
  });

  it("a window kept narrow leaves the pane closed and the mode on, with the resize toast", async () => {
    fake = fakeWindow({ inner: { width: 1600, height: 900 }, position: { x: 0, y: 0 }, maxWidth: 1700 });
    Object.assign(ipc.windowApi, fake.win);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await openMode();
    expect(await screen.findByText("无法展开 AI 整理面板，请重试。")).toBeTruthy();
    expect(error).toHaveBeenCalledWith("Failed to resize launchpad for AI organize panel:", expect.any(Error));
    expect(document.querySelector("[data-ai-organize-toolbar]")).not.toBeNull();
    expect(screen.getByRole("button", { name: "展开侧栏" })).toBeTruthy();
    expect((document.querySelector(".launchpad-ai-organize-pane") as HTMLElement).hidden).toBe(true);
    error.mockRestore();
  });
});
