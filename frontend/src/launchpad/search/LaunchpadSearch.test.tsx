import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../../testing/fakeIpc";

const ipc = createFakeIpc();
vi.mock("../../ipc", () => ipc.module);

const { LaunchpadPage } = await import("../LaunchpadPage");
const { iconStore, INITIAL_ICON_STORE_STATE } = await import("../iconStore");
const { ToastProvider } = await import("../../toast/ToastProvider");
const { I18nProvider } = await import("../../i18n");

// The search bar and panel on the launchpad page, with a fake back end: results and their
// icons, opening a file hit, an icon hit, the runtime's failure states with retry, both languages.

function item(path: string) {
  const name = path.split("\\").pop()!;
  return { path, name, parent: "C:\\data", isFile: true, isFolder: false, iconBase64: "", highlightedName: name, highlightedPath: path, runCount: 0 };
}

let searchAnswer: (query: { keyword: string; offset: number; limit: number }) => unknown;
const calls = () => ipc.module.invoke.mock.calls.map(([command]) => command as string);

beforeEach(() => {
  iconStore.setState({ ...INITIAL_ICON_STORE_STATE });
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language: "zh" };
  ipc.handlers.clear();
  const layout = new Map<string, string>();
  ipc.handlers.set("get_layout_payload", (args) => layout.get(args.key as string) ?? null);
  ipc.handlers.set("set_layout_payload", (args) => {
    layout.set(args.key as string, args.payload as string);
    return null;
  });
  ipc.handlers.set("set_window_mode", () => null);
  ipc.handlers.set("get_main_window_always_on_top_enabled", () => false);
  ipc.handlers.set("get_icons", () => [{ id: "np", name: "Notepad", path: "C:\\Apps\\Notepad.lnk" }]);
  ipc.handlers.set("notify_main_window_ready", () => null);
  ipc.handlers.set("get_launcher_catalog", () => ({ roots: [], entries: [], truncated: false }));
  ipc.handlers.set("start_search_runtime", () => ({ state: "installed_ready", provider: "installed", message: null }));
  ipc.handlers.set("get_search_result_icons", (args) =>
    (args.requests as Array<{ path: string }>).map((r) => ({ path: r.path, iconBase64: "data:image/png;base64,AAAA" })),
  );
  ipc.handlers.set("get_search_preview", (args) => ({
    path: args.path, name: "a.txt", extension: "txt", kind: "text", isDirectory: false, size: 2048, modifiedAt: 0,
    mimeType: "text/plain; charset=utf-8", imageDataUrl: null, textSnippet: "hello", textTruncated: true,
  }));
  ipc.handlers.set("toggle_window", () => null);
  ipc.handlers.set("launch_app", () => null);
  ipc.handlers.set("record_search_result_run", () => null);
  searchAnswer = (query) => {
    const items = query.offset === 0 ? [item("C:\\data\\a.txt"), item("C:\\data\\b.txt")] : [];
    return { items, offset: query.offset, limit: query.limit, totalResults: 2, hasMore: false, provider: "installed", runtimeState: "installed_ready", tookMs: 1 };
  };
  ipc.handlers.set("search_files", (args) => searchAnswer(args.query as { keyword: string; offset: number; limit: number }));
  ipc.module.invoke.mockClear();
});
afterEach(cleanup);

async function openPage(language: "zh" | "en" = "zh") {
  ipc.storeFor("settings.json").data = { settingsVersion: 15, language };
  render(
    <I18nProvider>
      <ToastProvider>
        <LaunchpadPage />
      </ToastProvider>
    </I18nProvider>,
  );
  await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("notify_main_window_ready"));
  const input = screen.getByTestId("launchpad-search") as HTMLInputElement;
  return input;
}

describe("launchpad search", () => {
  it("shows a keyword's results with one icon batch, opens the selected file on Enter and counts its run", async () => {
    const input = await openPage();
    // The engine is started when search is first used, not with the page.
    expect(calls()).not.toContain("start_search_runtime");
    fireEvent.focus(input);
    await waitFor(() => expect(calls()).toContain("start_search_runtime"));
    fireEvent.change(input, { target: { value: "a" } });
    const panel = await screen.findByTestId("search-panel");
    await waitFor(() => expect(within(panel).getAllByTestId("search-result")[0]!.getAttribute("aria-selected")).toBe("true"));
    expect(within(panel).getAllByTestId("search-result").map((row) => row.getAttribute("data-path"))).toEqual(["C:\\data\\a.txt", "C:\\data\\b.txt"]);
    await waitFor(() => expect(calls().filter((c) => c === "get_search_result_icons")).toHaveLength(1));
    await waitFor(() => expect(within(panel).getByTestId("search-preview").textContent).toContain("为保证加载速度，预览内容已截断。"));
    expect(within(panel).getByTestId("search-total").textContent).toBe("2 项");

    ipc.module.invoke.mockClear();
    fireEvent.keyDown(input, { key: "Enter" });
    await waitFor(() => expect(calls()).toContain("record_search_result_run"));
    const launchOrder = calls().filter((c) => ["toggle_window", "launch_app", "record_search_result_run"].includes(c));
    expect(launchOrder).toEqual(["toggle_window", "launch_app", "record_search_result_run"]);
    expect(ipc.module.invoke).toHaveBeenCalledWith("launch_app", { path: "C:\\data\\a.txt" });
    expect(input.value).toBe("");
    // The search went into the recent searches.
    await waitFor(() => expect(screen.getAllByTestId("search-history-entry")[0]!.textContent).toContain("a"));
    fireEvent.click(screen.getByRole("button", { name: "清空" }));
    expect(await screen.findByTestId("search-history-empty")).toBeTruthy();
  });

  it("a failed launch reactivates the window, does not count a run and shows the launch toast", async () => {
    ipc.handlers.set("launch_app", () => {
      throw "Failed to open: gone";
    });
    ipc.handlers.set("activate_main_window", () => null);
    const input = await openPage();
    fireEvent.change(input, { target: { value: "a" } });
    await screen.findAllByTestId("search-result");
    await waitFor(() => expect(screen.getAllByTestId("search-result")[0]!.getAttribute("aria-selected")).toBe("true"));
    fireEvent.keyDown(input, { key: "Enter" });
    expect(await screen.findByText("无法打开所选项目，请检查目标是否仍然可用。")).toBeTruthy();
    expect(calls()).toContain("activate_main_window");
    expect(calls()).not.toContain("record_search_result_run");
  });

  it.each([
    ["zh", "未找到已安装的 Everything。请通过 Pinnacove 安装程序完成安装。"],
    ["en", "No installed Everything was found. Install it with the Pinnacove installer."],
  ] as const)("shows the not-installed text in %s, and retry searches again once the engine is there", async (language, text) => {
    let installed = false;
    ipc.handlers.set("start_search_runtime", () => {
      if (!installed) throw "EverythingNotFound: Installed Everything was not found";
      return { state: "installed_ready", provider: "installed", message: null };
    });
    const fallback = searchAnswer;
    searchAnswer = (query) => {
      if (!installed) throw "EverythingNotFound: Installed Everything was not found";
      return fallback(query);
    };
    const input = await openPage(language);
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "report" } });
    const error = await screen.findByTestId("search-error");
    await waitFor(() => expect(error.textContent).toContain(text));
    installed = true;
    fireEvent.click(within(error).getByTestId("search-retry"));
    await waitFor(() => expect(screen.getAllByTestId("search-result")).toHaveLength(2));
  });

  it("the icons source finds launchpad icons without the engine and Enter launches the icon", async () => {
    ipc.handlers.delete("start_search_runtime");
    ipc.handlers.delete("search_files");
    const input = await openPage();
    fireEvent.focus(input);
    const panel = await screen.findByTestId("search-panel");
    fireEvent.click(within(panel).getByTestId("search-source-icons"));
    expect(input.placeholder).toBe("搜索快捷入口...");
    expect(screen.queryByTestId("search-filter-button")).toBeNull();
    fireEvent.change(input, { target: { value: "note" } });
    const hit = await within(panel).findByTestId("search-icon-hit");
    await waitFor(() => expect(hit.getAttribute("aria-selected")).toBe("true"));
    fireEvent.keyDown(input, { key: "Enter" });
    await waitFor(() => expect(ipc.module.invoke).toHaveBeenCalledWith("launch_app", { path: "C:\\Apps\\Notepad.lnk" }));
    await waitFor(() => expect(JSON.stringify(ipc.storeFor("search-shortcut-usage.json").data)).toContain('"np"'));
    expect(calls()).not.toContain("search_files");
    expect(calls()).not.toContain("record_search_result_run");
  });

  it("the filter menu sets the filter, which the next search sends as its prefix", async () => {
    const input = await openPage();
    const button = screen.getByTestId("search-filter-button");
    expect(button.textContent).toBe("文件 · 全部");
    fireEvent.click(button);
    const menu = await screen.findByTestId("search-filter-menu");
    expect(menu.getAttribute("data-search-floating-menu")).toBe("true");
    // Escape closes the menu and leaves the panel open.
    fireEvent.focus(input);
    fireEvent.keyDown(button, { key: "Escape" });
    expect(screen.queryByTestId("search-filter-menu")).toBeNull();
    expect(screen.getByTestId("search-panel")).toBeTruthy();
    fireEvent.click(button);
    fireEvent.click(within(await screen.findByTestId("search-filter-menu")).getByRole("menuitemradio", { name: "图片" }));
    expect(screen.queryByTestId("search-filter-menu")).toBeNull();
    expect(button.textContent).toBe("文件 · 图片");
    fireEvent.change(input, { target: { value: "cat" } });
    await waitFor(() =>
      expect(ipc.module.invoke).toHaveBeenCalledWith("search_files", { query: expect.objectContaining({ keyword: "pic:cat", offset: 0 }) }),
    );
  });

  it("a press inside the panel keeps it open; a press on the background closes it", async () => {
    const input = await openPage();
    fireEvent.focus(input);
    const panel = await screen.findByTestId("search-panel");
    fireEvent.pointerDown(within(panel).getByTestId("search-source-everything"), { button: 0 });
    fireEvent.click(within(panel).getByTestId("search-source-everything"));
    expect(screen.getByTestId("search-panel").getAttribute("data-search-source")).toBe("everything");
    expect(input.placeholder).toBe("搜索文件和文件夹...");
    fireEvent.pointerDown(screen.getByTestId("launchpad"), { button: 0 });
    await waitFor(() => expect(screen.queryByTestId("search-panel")).toBeNull());
  });

  it("Escape closes the visible panel first, then clears the keyword", async () => {
    const input = await openPage();
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "a" } });
    await screen.findByTestId("search-panel");
    fireEvent.keyDown(input, { key: "Escape" });
    await waitFor(() => expect(screen.queryByTestId("search-panel")).toBeNull());
    expect(input.value).toBe("a");
    fireEvent.keyDown(input, { key: "Escape" });
    expect(input.value).toBe("");
    await act(async () => {});
  });
});
