import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createFakeIpc } from "../testing/fakeIpc";
import type { IconManagerItem } from "../layout/types";

const ipc = createFakeIpc();
vi.mock("../ipc", () => ipc.module);
// The page's animation engine needs a real browser; the bar's contents are what matter here.
vi.mock("motion/react", () => ({
  AnimatePresence: ({ children }: { children: unknown }) => children,
  motion: { div: ({ children, className }: { children: unknown; className?: string }) => <div className={className}>{children as never}</div> },
  useReducedMotion: () => true,
}));

const { IconLibraryTab } = await import("./IconLibraryTab");
const { I18nProvider } = await import("../i18n");
const { ToastProvider } = await import("../toast/ToastProvider");

let library: IconManagerItem[] = [];
const setHidden = (hidden: boolean) => (args: Record<string, unknown>) => {
  const ids = (args.targets as Array<{ id: string }>).map((t) => t.id);
  let changed = 0;
  library = library.map((item) => {
    if (!ids.includes(item.id) || item.hidden === hidden) return item;
    changed++;
    return { ...item, hidden };
  });
  return changed;
};

function renderTab() {
  render(
    <I18nProvider>
      <ToastProvider>
        <IconLibraryTab />
      </ToastProvider>
    </I18nProvider>,
  );
}

beforeEach(() => {
  library = [
    { id: "a", name: "Alpha", path: "C:\\a.lnk", hidden: true, origin: "import" },
    { id: "b", name: "Beta", path: "C:\\b.lnk", hidden: false, origin: "new" },
    { id: "c", name: "Gamma", path: "C:\\c.lnk", hidden: false, origin: "import" },
  ];
  ipc.storeFor("settings.json").data = { settingsVersion: 15, deleteNewFileSource: true };
  ipc.handlers.set("get_icon_manager_items", () => library.map((item) => ({ ...item })));
  ipc.handlers.set("hide_icons", setHidden(true));
  ipc.handlers.set("unhide_icons", setHidden(false));
  ipc.handlers.set("delete_icons", (args) => (args.targets as unknown[]).length);
  ipc.handlers.set("plugin:window|get_all_windows", () => ["main", "settings"]);
  ipc.emitted.length = 0;
  ipc.module.invoke.mockClear();
});
afterEach(cleanup);

describe("icon library tab", () => {
  it("opens the organising dialog for the launchpad's view mode with the visible icons, and not for an empty library", async () => {
    ipc.storeFor("settings.json").data = { settingsVersion: 15, launchpadGridViewMode: "scroll" };
    ipc.storeFor("aiConfig.json").data = { config: { base_url: "https://api.test/v1", api_key: "k", model: "m" } };
    const agent = vi.fn(() => new Promise(() => {}));
    ipc.handlers.set("ai_organize_icons_agent", agent);
    ipc.handlers.set("get_layout_payload", () => null);
    renderTab();
    await screen.findByText("Alpha");
    fireEvent.click(screen.getByRole("button", { name: "AI 整理" }));
    // The dialog's chunk loads on first use.
    fireEvent.click(await screen.findByText("开始 AI 整理", {}, { timeout: 5000 }));
    await waitFor(() => expect(agent).toHaveBeenCalled());
    expect(ipc.module.invoke).toHaveBeenCalledWith("get_layout_payload", { key: "pinnacove.launchpad.layout.scroll.v1" });
    const sent = (agent.mock.calls[0] as unknown as [{ icons: Array<{ key: string }> }])[0];
    expect(sent.icons.map((icon) => icon.key)).toEqual(["b", "c"]);
    cleanup();

    library = [];
    renderTab();
    await screen.findByText("图标库还是空的");
    expect((screen.getByRole("button", { name: "AI 整理" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("hides a selection and undoes it item by item", async () => {
    renderTab();
    await screen.findByText("Alpha");
    fireEvent.click(screen.getByLabelText("全选"));
    fireEvent.click(await screen.findByRole("button", { name: /隐藏所选（3）/ }));
    const toast = await screen.findByRole("status");
    expect(toast.textContent).toContain("隐藏完成，影响 2 项。");
    expect(library.every((item) => item.hidden)).toBe(true);
    expect(ipc.emitted).toContainEqual({ event: "launchpad:layout-reset", payload: undefined });

    fireEvent.click(within(toast).getByRole("button", { name: "撤销" }));
    await waitFor(() => expect(library.map((item) => item.hidden)).toEqual([true, false, false]));
    expect(ipc.module.invoke).toHaveBeenCalledWith("hide_icons", { targets: [{ id: "a" }] });
    expect(ipc.module.invoke).toHaveBeenCalledWith("unhide_icons", { targets: [{ id: "b" }, { id: "c" }] });
  });

  it("marks only new items as deleting their source and says so before a bulk delete", async () => {
    const confirm = vi.fn(() => false);
    Object.defineProperty(window, "confirm", { value: confirm, configurable: true });
    renderTab();
    await screen.findByText("Alpha");
    expect(screen.getAllByRole("button", { name: "删除（同时删除源文件）" })).toHaveLength(1);
    fireEvent.click(screen.getByLabelText("全选"));
    fireEvent.click(await screen.findByRole("button", { name: /删除所选（3）/ }));
    expect(confirm).toHaveBeenCalledWith("确定将选中的 3 项移出图标库吗？其中 1 项的源文件将被移入回收站。");
    expect(ipc.module.invoke).not.toHaveBeenCalledWith("delete_icons", expect.anything());
  });

  it("counts only selected items under the filter", async () => {
    renderTab();
    await screen.findByText("Alpha");
    fireEvent.click(screen.getByLabelText("全选"));
    fireEvent.click(within(screen.getByRole("radiogroup", { name: "显示状态" })).getByRole("radio", { name: "隐藏" }));
    expect(await screen.findByText("已选择：1")).toBeTruthy();
  });
});
